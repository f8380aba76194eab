// The caster overview: the drawing of the caster (computed by the program from its geometry),
// the steel table, the zone table and the cross-section.
import { useEffect, useState } from 'preact/hooks';
import { get } from '../api';
import { t } from '../i18n';

interface Mark {
  label: string;
  s: number;
  x: number;
  y: number;
}

interface Row {
  caption: string;
  cells: string[];
}

interface Overview {
  caster: string;
  drawing: {
    line: { x: number[]; y: number[] };
    thickness: number;
    length: number;
    mould: Mark;
    segments: Mark[];
    pyrometers: Mark[];
    unbending: Mark;
    endCage: Mark;
  };
  steel: Row[];
  zoneColumns: string[];
  zones: Row[];
  crossSection: string;
}

function Drawing({ d }: { d: Overview['drawing'] }) {
  const xs = d.line.x;
  const ys = d.line.y;
  if (xs.length === 0) return null;
  const minX = Math.min(...xs), maxX = Math.max(...xs);
  const minY = Math.min(...ys), maxY = Math.max(...ys);
  const size = Math.max(maxX - minX, maxY - minY, 1);
  const pad = size * 0.08;
  const band = Math.max(d.thickness, size / 70);
  const font = size / 45;
  const points = xs.map((x, i) => `${x},${ys[i]}`).join(' ');
  const mouldEnd = d.mould.y;
  const mark = (m: Mark, colour: string, above: boolean) => (
    <g key={m.label + m.s} class="mark">
      <circle cx={m.x} cy={m.y} r={band * 0.9} fill={colour} />
      <text x={m.x + band * 1.5} y={m.y + (above ? -band * 1.5 : band * 3)} font-size={font} fill={colour}>
        {m.label}
      </text>
    </g>
  );
  return (
    <svg class="caster-drawing" viewBox={`${minX - pad} ${minY - pad} ${maxX - minX + 2 * pad} ${maxY - minY + 2 * pad}`} data-hint={t('Caster scheme')}>
      <polyline points={points} fill="none" stroke="#c0392b" stroke-width={band} stroke-linecap="butt" />
      <polyline points={points} fill="none" stroke="#f5b041" stroke-width={band * 0.4} />
      <rect x={-band * 2} y={0} width={band * 4} height={mouldEnd} fill="none" stroke="#1f5f8b" stroke-width={band * 0.6} />
      <text x={band * 3} y={mouldEnd / 2} font-size={font} fill="#1f5f8b">
        {t('Mold')}
      </text>
      {d.segments.map((m, i) => (
        <g key={'s' + i} class="segment">
          <line x1={m.x - band} y1={m.y - band} x2={m.x + band} y2={m.y + band} stroke="#117a65" stroke-width={band * 0.4} />
          {i % 2 === 0 && (
            <text x={m.x - band * 2} y={m.y + band * 4} font-size={font * 0.8} fill="#117a65" text-anchor="end">
              {m.label}
            </text>
          )}
        </g>
      ))}
      {d.pyrometers.map((m) => mark(m, '#8e44ad', true))}
      {mark({ ...d.unbending, label: t('Radius End') }, '#2471a3', true)}
      {mark({ ...d.endCage, label: t('Cage End') }, '#2471a3', false)}
    </svg>
  );
}

function Table({ rows, columns }: { rows: Row[]; columns?: string[] }) {
  return (
    <table class="grid">
      {columns && (
        <thead>
          <tr>
            <th />
            {columns.map((c) => (
              <th key={c}>{c}</th>
            ))}
          </tr>
        </thead>
      )}
      <tbody>
        {rows.map((r) => (
          <tr key={r.caption}>
            <th>{r.caption}</th>
            {r.cells.map((c, i) => (
              <td key={i}>{c}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function Home() {
  const [overview, setOverview] = useState<Overview | null>(null);
  useEffect(() => {
    get<Overview>('/api/overview').then(setOverview).catch(() => undefined);
  }, []);
  if (!overview) return <div class="home" />;
  return (
    <div class="home">
      <section class="drawing-panel">
        <h3>{overview.caster}</h3>
        <Drawing d={overview.drawing} />
      </section>
      <section class="steel-panel">
        <h3>{t('Steel')}</h3>
        <Table rows={overview.steel} />
      </section>
      <section class="zone-panel">
        <h3>{t('Secondary cooling')}</h3>
        <Table rows={overview.zones} columns={overview.zoneColumns} />
      </section>
      {/* The mesh view is opened from here once it exists. */}
      <section class="cross-section" data-hint={t('Dimension of slab')}>
        <h3>{t('Cross section')}</h3>
        <div class="slab-box">{overview.crossSection}</div>
      </section>
    </div>
  );
}
