// Heat removed per zone (view 22): the zones' surface temperatures against the demanded ones,
// their heat lost and flows.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { type Series, Plot, ViewFrame, useViewData, useViewReports } from './ResultChart';

interface Data {
  tag: string;
  title: string;
  subtitle: string;
  zoneTitle: string;
  temperatureTitle: string;
  lostTitle: string;
  mean: Series;
  faces: Series[];
  demanded: Series;
  lost: Series;
  foot: string[];
  temperatureRange: [number, number];
}

export function ZoneHeat({ refresh }: ViewProps) {
  useViewReports(22);
  const data = useViewData<Data>('/api/views/zone-heat', refresh);
  const plot = useMemo(() => {
    if (!data) return null;
    const mean = data.mean.y;
    // The demanded temperature, with a bar from it to the zone's mean surface temperature.
    const up = data.demanded.y.map((d, i) => Math.max(0, mean[i] - d));
    const down = data.demanded.y.map((d, i) => Math.max(0, d - mean[i]));
    return {
      data: [
        { type: 'bar', name: data.mean.name, x: data.mean.x, y: mean, marker: { color: '#f0b27a' } },
        ...data.faces.map((s) => ({ type: 'scatter', mode: 'lines+markers', name: s.name, x: s.x, y: s.y })),
        { type: 'scatter', mode: 'markers', name: data.demanded.name, x: data.demanded.x, y: data.demanded.y, marker: { symbol: 'line-ew-open', size: 16, color: '#000' }, error_y: { type: 'data', symmetric: false, array: up, arrayminus: down, color: '#000' } },
        { type: 'scatter', mode: 'lines+markers', name: data.lost.name, x: data.lost.x, y: data.lost.y, yaxis: 'y2', line: { dash: 'dot', color: '#7f8c8d' } },
      ],
      layout: {
        title: { text: `${data.title}<br><sub>${data.subtitle}</sub>`, font: { size: 14 } },
        xaxis: { title: { text: data.zoneTitle }, dtick: 1 },
        yaxis: { title: { text: data.temperatureTitle }, range: data.temperatureRange },
        yaxis2: { title: { text: data.lostTitle }, overlaying: 'y', side: 'right', showgrid: false },
        legend: { orientation: 'h', y: -0.15 },
      },
      points: data.mean.x.length,
    };
  }, [data]);
  return (
    <ViewFrame view={22} foot={data?.foot}>
      {plot && <Plot tag={data!.tag} {...plot} />}
    </ViewFrame>
  );
}
