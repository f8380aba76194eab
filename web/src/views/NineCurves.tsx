// Nine temperature curves (view 18): lines at a 3 × 3 grid of the cross-section.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { type Frame, type Series, Plot, ViewFrame, frameShapes, lengthAxis, lines, pointCount, temperatureAxis, useViewData, useViewReports } from './ResultChart';

interface Data extends Frame {
  tag: string;
  series: Series[];
  foot: string[];
}

export function NineCurves({ refresh }: ViewProps) {
  useViewReports(18);
  const data = useViewData<Data>('/api/views/nine-curves', refresh);
  const plot = useMemo(() => {
    if (!data) return null;
    const { shapes, annotations } = frameShapes(data);
    return {
      data: lines(data.series),
      layout: {
        title: { text: data.title, font: { size: 14 } },
        xaxis: lengthAxis(data),
        yaxis: temperatureAxis(data),
        legend: { orientation: 'h', y: -0.15 },
        shapes,
        annotations,
      },
      points: pointCount(data.series),
    };
  }, [data]);
  return (
    <ViewFrame view={18} foot={data?.foot}>
      {plot && <Plot tag={data!.tag} {...plot} />}
    </ViewFrame>
  );
}
