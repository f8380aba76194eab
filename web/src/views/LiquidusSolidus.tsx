// Liquidus and solidus (view 20): the isolines over the width and over the thickness.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { type Frame, type Series, Plot, ViewFrame, frameShapes, pointCount, useViewData, useViewReports } from './ResultChart';

interface Chart {
  tag: string;
  acrossTitle: string;
  series: Series[];
}

interface Data extends Frame {
  charts: Chart[];
}

export function LiquidusSolidus({ refresh }: ViewProps) {
  useViewReports(20);
  const data = useViewData<Data>('/api/views/liquidus-solidus', refresh);
  const plots = useMemo(() => {
    if (!data) return [];
    const { shapes, annotations } = frameShapes(data, 'y', false);
    return data.charts.map((c, i) => ({
      tag: c.tag,
      data: c.series.map((s, n) => ({ type: 'scatter', mode: 'lines', name: s.name, x: s.x, y: s.y, line: { color: n === 0 ? '#1f3a93' : '#c0392b' } })),
      layout: {
        title: { text: i === 0 ? data.title : '', font: { size: 14 } },
        xaxis: { title: { text: data.lengthTitle }, range: data.lengthRange },
        yaxis: { title: { text: c.acrossTitle } },
        margin: { l: 70, r: 30, t: i === 0 ? 50 : 20, b: 50 },
        shapes,
        annotations,
      },
      points: pointCount(c.series),
    }));
  }, [data]);
  return (
    <ViewFrame view={20}>
      {plots.map((p) => (
        <Plot key={p.tag} class="half" {...p} />
      ))}
    </ViewFrame>
  );
}
