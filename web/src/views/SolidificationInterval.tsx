// Solidification interval (view 21): the time each node of the cross-section spends between
// liquidus and solidus.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { Plot, ViewFrame, useViewData, useViewReports } from './ResultChart';

interface Data {
  tag: string;
  title: string;
  x: number[];
  y: number[];
  z: number[][];
  widthTitle: string;
  thicknessTitle: string;
  timeTitle: string;
}

export function SolidificationInterval({ refresh }: ViewProps) {
  useViewReports(21);
  const data = useViewData<Data>('/api/views/interval', refresh);
  const plot = useMemo(() => {
    if (!data) return null;
    return {
      data: [{ type: 'heatmap', x: data.x, y: data.y, z: data.z, zsmooth: 'best', colorscale: 'Viridis', colorbar: { title: { text: data.timeTitle } } }],
      layout: {
        title: { text: data.title, font: { size: 14 } },
        xaxis: { title: { text: data.widthTitle } },
        // The small-radius face on top, as the strand lies in the machine.
        yaxis: { title: { text: data.thicknessTitle }, autorange: 'reversed' },
      },
      points: data.z.length * data.x.length,
    };
  }, [data]);
  return <ViewFrame view={21}>{plot && <Plot tag={data!.tag} {...plot} />}</ViewFrame>;
}
