// The quality of the current output along the strand: each indicator where it is judged, green
// inside its limits and red beyond them, a strip of the last hour per family, the table of
// every indicator and the heat's report to print.
import { useMemo } from 'preact/hooks';
import { t } from '../i18n';
import type { ViewProps } from './registry';
import { Plot, ViewFrame } from './ResultChart';
import { QualityLights } from './QualityLights';
import { useQuality, type Indicator, type QualityData } from './qualityData';

const colour = (x: Indicator) => (!x.judged ? '#aab7b8' : x.crossed ? '#c0392b' : '#1e8449');
const num = (v: number | null, d = 1) => (v === null ? '–' : v.toFixed(d));

function limitText(x: Indicator) {
  const u = x.unit === 'segment' ? '' : ' ' + x.unit;
  if (x.inside) return `${t('outside')} ${num(x.low, 0)}–${num(x.high, 0)}${u}`;
  const parts: string[] = [];
  if (x.low !== null) parts.push(`≥ ${num(x.low)}${u}`);
  if (x.high !== null) parts.push(`≤ ${num(x.high)}${u}`);
  if (x.rateLimit !== null) parts.push(`≤ ${num(x.rateLimit, 0)} K/m`);
  return parts.join(', ');
}

function alongStrand(q: QualityData) {
  const shown = q.indicators.filter((x) => x.position !== null && x.unit !== 'segment');
  const caption = (g: string) => t(q.groups.find((x) => x.key === g)?.caption ?? g);
  return {
    data: [
      {
        type: 'scatter',
        mode: 'markers',
        x: shown.map((x) => x.position),
        y: shown.map((x) => caption(x.group)),
        text: shown.map((x) => `${x.label}: ${num(x.value)} ${x.unit}${x.rate !== null ? `, ${num(x.rate, 0)} K/m` : ''}`),
        hoverinfo: 'text',
        marker: { size: 12, symbol: 'square', color: shown.map(colour) },
      },
    ],
    layout: {
      title: { text: t('Quality along the strand'), font: { size: 14 } },
      xaxis: { title: { text: t('Length') + ' [mm]' }, range: [0, q.plant.casterLength] },
      yaxis: { type: 'category', automargin: true },
      shapes: [q.plant.mouldHeight, q.plant.endRadius, q.plant.endCage].map((p) => ({ type: 'line', xref: 'x', yref: 'paper', x0: p, x1: p, y0: 0, y1: 1, line: { color: '#2471a3', dash: 'dot', width: 1 } })),
      showlegend: false,
      margin: { l: 170 },
    },
    points: shown.length,
  };
}

/// The last hour: per family, grey when not judged, green inside, red crossed.
function lastHour(q: QualityData) {
  const h = q.history;
  const groups = q.groups.map((g) => g.key);
  const z = groups.map((g) => (h.groups[g] ?? []).map((s) => (s < 0 ? 0 : s === 0 ? 1 : 2)));
  return {
    data: [
      {
        type: 'heatmap',
        x: h.time.map((s) => s / 60),
        y: q.groups.map((g) => t(g.caption)),
        z,
        zmin: 0,
        zmax: 2,
        showscale: false,
        colorscale: [
          [0, '#d5dbdb'], [0.33, '#d5dbdb'], [0.34, '#58d68d'], [0.66, '#58d68d'], [0.67, '#e74c3c'], [1, '#e74c3c'],
        ],
        hoverinfo: 'x+y',
      },
    ],
    layout: {
      title: { text: t('The last hour'), font: { size: 14 } },
      xaxis: { title: { text: t('Time') + ' [min]' } },
      yaxis: { automargin: true },
      margin: { l: 170, t: 40, b: 50 },
      height: 230,
    },
    points: h.time.length,
  };
}

export function Quality({ refresh }: ViewProps) {
  const q = useQuality(refresh);
  const charts = useMemo(() => (q && q.evaluated ? { along: alongStrand(q), hour: lastHour(q) } : null), [q]);
  if (!q) return <div class="quality" />;
  return (
    <ViewFrame view={40}>
      <div class="quality">
        <div class="quality-head">
          <QualityLights groups={q.groups} />
          <a class="report-link" href={q.report} target="_blank" rel="noopener">
            {t('Quality report of the heat')}
          </a>
        </div>
        {!q.evaluated && <div class="sr-note">{t('No output evaluated yet: start a simulation.')}</div>}
        {charts && <Plot tag="-Q-" {...charts.along} />}
        {charts && <Plot tag="-QH-" part="hour" class="strip" {...charts.hour} />}
        <table class="grid indicator-table">
          <thead>
            <tr>
              {['Indicator', 'Position [mm]', 'Value', 'Limits', 'State'].map((h) => (
                <th key={h}>{t(h)}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {q.indicators.map((x) => (
              <tr key={x.key} data-key={x.key} data-crossed={String(x.crossed)} class={x.crossed ? 'crossed' : undefined}>
                <th>{x.label}</th>
                <td>{num(x.position, 0)}</td>
                <td>
                  {x.unit === 'segment' ? '' : `${num(x.value)} ${x.unit}`}
                  {x.rate !== null ? ` (${num(x.rate, 0)} K/m)` : ''}
                </td>
                <td>{x.unit === 'segment' ? '' : limitText(x)}</td>
                <td>{!x.judged ? t('not judged') : x.crossed ? t('crossed') : t('inside')}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </ViewFrame>
  );
}
