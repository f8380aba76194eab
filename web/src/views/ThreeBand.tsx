// Three-band graph (view 15): surface temperatures of the broad faces, the metallurgical and
// liquid lengths over the thickness, and the zones' water flow per face, one band each.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { fixed } from '../numbers';
import { controlTraces, useControl } from './CoolingControl';
import { type Frame, type Series, Plot, ViewFrame, frameShapes, lines, pointCount, useViewData, useViewReports } from './ResultChart';

interface Bars extends Series {
  width: number[];
}

interface Pyrometer {
  label: string;
  at: number;
  measured: number;
  calculated: number;
}

interface Data extends Frame {
  tag: string;
  temperatures: Series[];
  lengths: Series[];
  thicknessRange: [number, number];
  thicknessTitle: string;
  flows: Bars[];
  flowTitle: string;
  pyrometers: Pyrometer[];
  heat: string[];
}

export function ThreeBand({ refresh }: ViewProps) {
  useViewReports(15);
  const data = useViewData<Data>('/api/views/three-band', refresh);
  const [control] = useControl(refresh);
  const plot = useMemo(() => {
    if (!data) return null;
    const { shapes, annotations } = frameShapes(data, 'y3');
    // A pyrometer that measures nothing (0 °C) has no marker and reads "–", not "0.0 °C".
    const measured = (p: Pyrometer) => (p.measured > 0 ? `${fixed(p.measured, 1)} °C` : '–');
    const pyrometers = {
      type: 'scatter', mode: 'markers', name: 'Pyrometer', yaxis: 'y3',
      x: data.pyrometers.map((p) => p.at), y: data.pyrometers.map((p) => (p.measured > 0 ? p.measured : null)),
      text: data.pyrometers.map((p) => `${p.label}: ${measured(p)} / ${fixed(p.calculated, 1)} °C`),
      marker: { symbol: 'diamond', size: 9, color: '#000' },
    };
    const boxes = [
      { xref: 'paper', yref: 'paper', x: 0.01, y: 0.99, xanchor: 'left', yanchor: 'top', align: 'left', showarrow: false, bgcolor: 'rgba(255,255,255,0.85)', bordercolor: '#888', text: data.heat.slice(1).join('<br>'), font: { size: 11 } },
      ...(data.pyrometers.length
        ? [{ xref: 'paper', yref: 'paper', x: 0.99, y: 0.99, xanchor: 'right', yanchor: 'top', align: 'left', showarrow: false, bgcolor: 'rgba(255,255,255,0.85)', bordercolor: '#888', text: data.pyrometers.map((p) => `${p.label} ${fixed(p.at, 0)} mm: ${measured(p)} / ${fixed(p.calculated, 1)} °C`).join('<br>'), font: { size: 11 } }]
        : []),
    ];
    return {
      data: [
        ...lines(data.temperatures, { yaxis: 'y3' }),
        pyrometers,
        ...data.lengths.map((s, i) => ({ type: 'scatter', mode: 'lines', name: s.name, x: s.x, y: s.y, yaxis: 'y2', line: { width: 6, color: i === 0 ? '#c0392b' : '#e67e22' } })),
        ...data.flows.map((b, i) => ({ type: 'bar', name: b.name, x: b.x, y: b.y, width: b.width, yaxis: 'y', opacity: 0.7, marker: { color: i === 0 ? '#2e86c1' : '#85c1e9' } })),
        ...controlTraces(control),
      ],
      layout: {
        title: { text: data.title, font: { size: 14 } },
        xaxis: { title: { text: data.lengthTitle }, range: data.lengthRange },
        yaxis: { domain: [0, 0.28], title: { text: data.flowTitle } },
        yaxis2: { domain: [0.33, 0.5], title: { text: data.thicknessTitle }, range: data.thicknessRange },
        yaxis3: { domain: [0.55, 1], title: { text: data.temperatureTitle }, range: data.temperatureRange },
        barmode: 'overlay',
        legend: { orientation: 'h', y: -0.15 },
        shapes,
        annotations: [...annotations, ...boxes],
      },
      points: pointCount(data.temperatures) + pointCount(data.flows),
    };
  }, [data, control]);
  return <ViewFrame view={15}>{plot && <Plot tag={data!.tag} class="tall" {...plot} />}</ViewFrame>;
}
