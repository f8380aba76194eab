// Nine temperature curves (view 18): lines at a 3 × 3 grid of the cross-section.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { t } from '../i18n';
import { type Frame, type Series, Plot, ViewFrame, extendedFoot, frameShapes, lengthAxis, lines, pointCount, temperatureAxis, useViewData, useViewReports } from './ResultChart';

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
        // The titles "11" … "33" are positions: say which.
        legend: {
          orientation: 'h',
          y: -0.15,
          title: { text: t('First digit: thickness (1 small radius, 2 middle, 3 large radius); second: width (1 centre, 2 half, 3 narrow face)'), side: 'top' },
        },
        shapes,
        annotations,
      },
      points: pointCount(data.series),
    };
  }, [data]);
  return (
    <ViewFrame view={18} foot={extendedFoot(data?.foot)}>
      {plot && <Plot tag={data!.tag} {...plot} />}
    </ViewFrame>
  );
}
