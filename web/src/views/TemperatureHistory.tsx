// Temperature history (view 12): six temperature lines along the strand and the shell.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { type Frame, type Series, Plot, ViewFrame, extendedFoot, frameShapes, lengthAxis, lines, pointCount, temperatureAxis, useViewData, useViewReports } from './ResultChart';

interface Data extends Frame {
  tag: string;
  series: Series[];
  shell: Series;
  shellTitle: string;
  shellRange: [number, number];
  foot: string[];
  accuracy: string;
}

export function TemperatureHistory({ refresh }: ViewProps) {
  useViewReports(12);
  const data = useViewData<Data>('/api/views/temperature-history', refresh);
  const plot = useMemo(() => {
    if (!data) return null;
    const { shapes, annotations } = frameShapes(data);
    return {
      data: [
        ...lines(data.series),
        { type: 'scatter', mode: 'lines+markers', name: data.shell.name, x: data.shell.x, y: data.shell.y, yaxis: 'y2', line: { color: '#333', dash: 'dash' }, marker: { size: 4 } },
      ],
      layout: {
        title: { text: data.title, font: { size: 14 } },
        xaxis: lengthAxis(data),
        yaxis: temperatureAxis(data),
        yaxis2: { title: { text: data.shellTitle }, range: data.shellRange, overlaying: 'y', side: 'right', showgrid: false },
        legend: { orientation: 'h', y: -0.15 },
        shapes,
        annotations,
      },
      points: pointCount(data.series) + data.shell.x.length,
    };
  }, [data]);
  return (
    <ViewFrame view={12} foot={extendedFoot(data?.foot)}>
      {plot && <Plot tag={data!.tag} {...plot} />}
      {data?.accuracy && <div class="hint-line accuracy">{data.accuracy}</div>}
    </ViewFrame>
  );
}
