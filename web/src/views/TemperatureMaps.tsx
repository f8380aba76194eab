// Temperature field (view 13) and surface temperature (view 14): two contour maps along the
// strand with the 14 levels the server computes, from yellow through red to blue.
import { useMemo } from 'preact/hooks';
import type { ViewProps } from './registry';
import { fixed } from '../numbers';
import { type Frame, Plot, ViewFrame, useViewData, useViewReports } from './ResultChart';

interface MapData {
  title: string;
  x: number[];
  y: number[];
  z: number[][];
}

interface Data extends Frame {
  tag: string;
  levels: number[];
  colours: string[];
  maps: MapData[];
}

/// The levels as a rising sequence (a level that does not rise above the one before is moved a
/// hair above it), so that temperatures map onto level numbers piece by piece.
function rising(levels: number[]): number[] {
  const out: number[] = [];
  levels.forEach((l, i) => out.push(i > 0 && l <= out[i - 1] ? out[i - 1] + 1e-6 : l));
  return out;
}

/// Temperature → position on the level scale (level n at n), linear between the levels.
function levelOf(t: number, levels: number[]): number {
  if (t <= levels[0]) return (t - levels[0]) / Math.max(1e-6, levels[1] - levels[0]);
  for (let n = 1; n < levels.length; n++)
    if (t <= levels[n]) return n - 1 + (t - levels[n - 1]) / (levels[n] - levels[n - 1]);
  const last = levels.length - 1;
  return last + (t - levels[last]) / Math.max(1e-6, levels[last] - levels[last - 1]);
}

function contour(map: MapData, data: Data, levels: number[], showscale: boolean) {
  const n = data.levels.length;
  // Level n drawn as the line at n; the colours between the lines are those of the levels.
  const colorscale = data.colours.map((c, i) => [i / (n - 1), c]);
  return {
    type: 'contour',
    x: map.x,
    y: map.y,
    z: map.z.map((row) => row.map((t) => levelOf(t, levels))),
    text: map.z.map((row) => row.map((t) => `${fixed(t, 1)} °C`)),
    hoverinfo: 'x+y+text',
    zmin: 0,
    zmax: n - 1,
    autocontour: false,
    contours: { start: 0, end: n - 1, size: 1, coloring: 'fill' },
    line: { smoothing: 1, width: 0.5 },
    colorscale,
    showscale,
    colorbar: { x: 0.93, tickvals: data.levels.map((_, i) => i), ticktext: data.levels.map((l) => l.toFixed(0)), title: { text: '°C' } },
  };
}

export function TemperatureMaps({ refresh, surface }: ViewProps & { surface: boolean }) {
  const view = surface ? 14 : 13;
  useViewReports(view);
  const data = useViewData<Data>(surface ? '/api/views/surface-temperature' : '/api/views/temperature-field', refresh);
  const plots = useMemo(() => {
    if (!data) return [];
    const levels = rising(data.levels);
    return data.maps.map((map, i) => ({
      data: [contour(map, data, levels, i === 0)],
      layout: {
        title: { text: i === 0 ? data.title : '', font: { size: 14 } },
        // Both maps over the same width, whether they carry the colour bar or not.
        xaxis: { title: { text: data.lengthTitle }, range: data.lengthRange, domain: [0, 0.9] },
        // The small-radius face on top, as the strand lies in the machine.
        yaxis: { title: { text: map.title }, autorange: i === 0 ? 'reversed' : true },
        margin: { l: 70, r: 90, t: i === 0 ? 50 : 20, b: 50 },
      },
      points: map.z.length * map.x.length,
    }));
  }, [data]);
  return (
    <ViewFrame view={view}>
      {plots.map((p, i) => (
        <Plot key={i} tag={data!.tag} part={`${surface ? 'surface' : 'field'}-${i === 0 ? 'thickness' : 'width'}`} class="half" {...p} />
      ))}
    </ViewFrame>
  );
}

export const TemperatureField = (props: ViewProps) => <TemperatureMaps {...props} surface={false} />;
export const SurfaceTemperature = (props: ViewProps) => <TemperatureMaps {...props} surface={true} />;
