// The soft-reduction window: the strand from the meniscus to the machine end with its segments
// and the window where the centre line's solid fraction lies between the two settings' values,
// the solid fraction along the strand, and what each segment should do.
import { useMemo } from 'preact/hooks';
import { t } from '../i18n';
import type { ViewProps } from './registry';
import { Plot, ViewFrame } from './ResultChart';
import { mm, useQuality, type QualityData, type SegmentPlan } from './qualityData';

const PLACE_COLOUR: Record<SegmentPlan['place'], string> = { inside: '#1e8449', partly: '#d4ac0d', outside: '#aab7b8' };

/// The strand as a band: segments as blocks (a soft-reduction segment outlined), the window over
/// them, the unbending, the torch and the machine end marked.
function StrandDiagram({ q }: { q: QualityData }) {
  const length = Math.max(q.plant.casterLength, 1);
  const w = q.softReduction.window;
  const x = (p: number) => (p / length) * 1000;
  const marks: [string, number][] = [
    [t('Mould'), q.plant.mouldHeight],
    [t('Radius End'), q.plant.endRadius],
    [t('Cage End'), q.plant.endCage],
  ];
  return (
    <svg class="strand-diagram" viewBox="-10 -30 1020 110" preserveAspectRatio="none">
      <rect x={0} y={10} width={1000} height={30} fill="#f5cba7" />
      {q.softReduction.segments.map((s) => (
        <g key={s.slot} class="segment" data-place={s.place} data-can-reduce={String(s.canReduce)}>
          <rect x={x(s.start)} y={12} width={Math.max(x(s.end) - x(s.start) - 1, 1)} height={26} fill={PLACE_COLOUR[s.place]} stroke={s.canReduce ? '#1f3a93' : 'none'} stroke-width={s.canReduce ? 2 : 0} opacity={0.85}>
            <title>{`${s.name}: ${mm(s.start)} – ${mm(s.end)}, ${t(s.place)}${s.note ? ', ' + s.note : ''}`}</title>
          </rect>
          <text x={(x(s.start) + x(s.end)) / 2} y={52} font-size={7} text-anchor="middle">
            {s.name}
          </text>
        </g>
      ))}
      {w.start !== null && (
        <g>
          <rect class="sr-window" x={x(w.start)} y={7} width={Math.max(x(w.end ?? length) - x(w.start), 1)} height={36} fill="rgba(192,57,43,0.08)" stroke="#c0392b" stroke-width={2} stroke-dasharray={w.end === null ? '6 3' : undefined} />
          <text x={x(w.start)} y={66} font-size={8} fill="#c0392b">
            {t('Window')} fs {w.fsStart}–{w.fsEnd}
          </text>
        </g>
      )}
      {marks.map(([label, p]) => (
        <g key={label}>
          <line x1={x(p)} x2={x(p)} y1={0} y2={50} stroke="#2471a3" stroke-width={1} />
          <text x={x(p)} y={-4} font-size={7} text-anchor="middle" fill="#2471a3">
            {label}
          </text>
        </g>
      ))}
    </svg>
  );
}

function SegmentTable({ segments }: { segments: SegmentPlan[] }) {
  const n = (v: number | null, d = 1) => (v === null || v === undefined ? '–' : v.toFixed(d));
  return (
    <table class="grid segment-table">
      <thead>
        <tr>
          {['Segment', 'Start [mm]', 'End [mm]', 'Window', 'In window [mm]', 'Soft reduction', 'Reduction [mm]', 'Opening in [mm]', 'Opening out [mm]', 'Note'].map((h) => (
            <th key={h}>{t(h)}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {segments.map((s) => (
          <tr key={s.slot} data-place={s.place} class={s.outOfRange ? 'crossed' : undefined}>
            <th>{s.name}</th>
            <td>{n(s.start, 0)}</td>
            <td>{n(s.end, 0)}</td>
            <td>{t(s.place)}</td>
            <td>{n(s.inWindow, 0)}</td>
            <td>{s.canReduce ? t('yes') : t('no')}</td>
            <td>{s.canReduce ? n(s.reduction, 2) : ''}</td>
            <td>{s.canReduce ? n(s.openingStart, 2) : ''}</td>
            <td>{s.canReduce ? n(s.openingEnd, 2) : ''}</td>
            <td class="note">{s.note}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function SoftReduction({ refresh }: ViewProps) {
  const q = useQuality(refresh);
  const plot = useMemo(() => {
    if (!q || !q.evaluated) return null;
    const sr = q.softReduction;
    const w = sr.window;
    const shapes: Record<string, unknown>[] = [];
    if (w.start !== null)
      shapes.push({ type: 'rect', xref: 'x', yref: 'paper', x0: w.start, x1: w.end ?? q.plant.casterLength, y0: 0, y1: 1, fillcolor: 'rgba(192,57,43,0.12)', line: { width: 0 } });
    for (const f of [w.fsStart, w.fsEnd]) shapes.push({ type: 'line', xref: 'paper', x0: 0, x1: 1, y0: f, y1: f, line: { dash: 'dot', color: '#c0392b', width: 1 } });
    return {
      data: [
        { type: 'scatter', mode: 'lines', name: t('Solid fraction, centre line'), x: sr.profile.x, y: sr.profile.centre, line: { color: '#c0392b' } },
        { type: 'scatter', mode: 'lines', name: t('Solid fraction, cross-section'), x: sr.profile.x, y: sr.profile.section, line: { color: '#2471a3', dash: 'dash' } },
      ],
      layout: {
        title: { text: t('Soft-reduction window'), font: { size: 14 } },
        xaxis: { title: { text: t('Length') + ' [mm]' }, range: [0, q.plant.casterLength] },
        yaxis: { title: { text: t('Solid fraction') }, range: [0, 1.02] },
        shapes,
        legend: { orientation: 'h', y: -0.2 },
      },
      points: sr.profile.x.length,
    };
  }, [q]);
  if (!q) return <div class="soft-reduction" />;
  const w = q.softReduction.window;
  return (
    <ViewFrame view={41}>
      <div class="soft-reduction">
        <div class="sr-summary" data-window-start={w.start ?? ''} data-window-end={w.end ?? ''}>
          {q.evaluated ? (
            <span>
              {t('Window')} fs {w.fsStart}–{w.fsEnd}:{' '}
              <b class="window-text">{w.start === null ? t('not reached inside the strand') : `${mm(w.start)} – ${w.end === null ? t('beyond the strand') : mm(w.end)}`}</b>
              {'  '}({t('Speed')} {q.speed?.toFixed(2)} m/min, {t('total reduction')} {q.softReduction.totalReduction} mm)
            </span>
          ) : (
            <span>{t('No output evaluated yet: start a simulation.')}</span>
          )}
        </div>
        <div class={'sr-note' + (q.softReduction.anyCanReduce ? '' : ' warn')}>{q.softReduction.note}</div>
        <StrandDiagram q={q} />
        {plot && <Plot tag="-SR-" {...plot} />}
        <SegmentTable segments={q.softReduction.segments} />
      </div>
    </ViewFrame>
  );
}
