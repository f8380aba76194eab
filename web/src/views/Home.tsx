// The caster overview: the drawing of the caster (computed by the program from its geometry),
// the steel table, the zone table and the cross-section.
import { useEffect, useState } from 'preact/hooks';
import { get } from '../api';
import { t } from '../i18n';
import { go } from '../router';
import { HomeQuality } from './QualityLights';
import { CoolingModeLine } from './CoolingControl';

interface Mark {
  label: string;
  s: number;
  x: number;
  y: number;
  /// Unit normal towards the outside of the bow.
  nx: number;
  ny: number;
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
  width: number;
  thickness: number;
}

function Drawing({ d }: { d: Overview['drawing'] }) {
  const xs = d.line.x;
  const ys = d.line.y;
  if (xs.length === 0) return null;
  const minX = Math.min(...xs), maxX = Math.max(...xs);
  const minY = Math.min(...ys), maxY = Math.max(...ys);
  const size = Math.max(maxX - minX, maxY - minY, 1);
  // Room for the labels beside the strand (the segment labels stand left of the vertical part).
  const pad = size * 0.12;
  const band = Math.max(d.thickness, size / 70);
  const font = size / 45;
  const points = xs.map((x, i) => `${x},${ys[i]}`).join(' ');
  const mouldEnd = d.mould.y;
  // A mark on the strand with its label beside it, outside the bow (side 1) or inside (−1).
  const mark = (m: Mark, colour: string, side: number, dot = true) => {
    const lx = m.x + side * m.nx * band * 2.5;
    const ly = m.y + side * m.ny * band * 2.5;
    return (
      <g key={m.label + m.s} class="mark">
        {dot ? (
          <circle cx={m.x} cy={m.y} r={band * 0.9} fill={colour} />
        ) : (
          <line x1={m.x - m.nx * band} y1={m.y - m.ny * band} x2={m.x + m.nx * band} y2={m.y + m.ny * band} stroke={colour} stroke-width={band * 0.4} />
        )}
        <text x={lx} y={ly} font-size={font} fill={colour} text-anchor={side * m.nx >= 0 ? 'start' : 'end'} dominant-baseline="middle">
          {m.label}
        </text>
      </g>
    );
  };
  return (
    <svg class="caster-drawing" viewBox={`${minX - pad} ${minY - pad} ${maxX - minX + 2 * pad} ${maxY - minY + 2 * pad}`} data-hint={t('Caster scheme')}>
      <polyline points={points} fill="none" stroke="#c0392b" stroke-width={band} stroke-linecap="butt" />
      <polyline points={points} fill="none" stroke="#f5b041" stroke-width={band * 0.4} />
      <rect x={-band * 2} y={0} width={band * 4} height={mouldEnd} fill="none" stroke="#1f5f8b" stroke-width={band * 0.6} />
      <text x={band * 3} y={mouldEnd / 2} font-size={font} fill="#1f5f8b">
        {t('Mold')}
      </text>
      {d.segments.map((m) => mark(m, '#117a65', 1, false))}
      {d.pyrometers.map((m) => mark(m, '#8e44ad', -1))}
      {mark({ ...d.unbending, label: t('Radius End') }, '#2471a3', -1)}
      {mark({ ...d.endCage, label: t('Cage End') }, '#2471a3', -1)}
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
      <section class="cross-section" data-hint={t('Dimension of slab')} onClick={() => go('slab')}>
        <h3>{t('Cross section')}</h3>
        <div class="slab-box" style={{ aspectRatio: `${overview.width} / ${overview.thickness}` }} />
        <div class="slab-caption">{overview.crossSection}</div>
      </section>
      <HomeQuality />
      <CoolingModeLine />
    </div>
  );
}
