// A line chart of an editor (Plotly, loaded on first use), and its picture for the output
// folder or the clipboard.
import { useEffect, useRef } from 'preact/hooks';
import type { Ref } from 'preact';
import { t } from '../i18n';

type Plotly = typeof import('plotly.js-dist-min').default;
let plotly: Promise<Plotly> | null = null;
const loadPlotly = () => (plotly ??= import('plotly.js-dist-min').then((m) => m.default));

export interface Trace {
  name: string;
  x: number[];
  y: number[];
  markers?: boolean;
}

export function Chart(props: { traces: Trace[]; xTitle: string; yTitle: string; name: string; divRef?: Ref<HTMLDivElement | null>; height?: number }) {
  const own = useRef<HTMLDivElement | null>(null);
  const div = (props.divRef as { current: HTMLDivElement | null } | undefined) ?? own;
  useEffect(() => {
    let gone = false;
    loadPlotly().then((Plotly) => {
      if (gone || !div.current) return;
      Plotly.react(
        div.current,
        props.traces.map((tr) => ({
          type: 'scatter',
          mode: tr.markers ? 'lines+markers' : 'lines',
          name: t(tr.name),
          x: tr.x,
          y: tr.y,
        })),
        {
          margin: { l: 70, r: 20, t: 10, b: 45 },
          xaxis: { title: { text: t(props.xTitle) } },
          yaxis: { title: { text: t(props.yTitle) } },
          showlegend: props.traces.length > 1,
          legend: { orientation: 'h', y: 1.12 },
        },
        { displaylogo: false, responsive: true, displayModeBar: false },
      );
      div.current.setAttribute('data-points', String(props.traces.reduce((n, tr) => n + tr.x.length, 0)));
    });
    return () => {
      gone = true;
    };
  }, [props.traces, props.xTitle, props.yTitle]);
  return <div class="editor-chart" ref={div} data-chart={props.name} style={{ height: `${props.height ?? 300}px` }} />;
}

/// The chart as a PNG picture ("data:image/png;base64,…").
export async function chartPicture(div: HTMLDivElement): Promise<string> {
  const Plotly = await loadPlotly();
  return Plotly.toImage(div, { format: 'png', width: 800, height: 450 });
}

/// Copies the chart's picture to the clipboard.
export async function copyChart(div: HTMLDivElement): Promise<void> {
  const blob = await (await fetch(await chartPicture(div))).blob();
  await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
}

/// Shows or hides the chart's own tools (zoom, pan, axes), as the chart editor of the toolbar.
export async function toggleChartTools(div: HTMLDivElement): Promise<void> {
  const Plotly = await loadPlotly();
  const shown = div.getAttribute('data-tools') === '1';
  div.setAttribute('data-tools', shown ? '0' : '1');
  await Plotly.react(div, (div as unknown as { data: object[] }).data, (div as unknown as { layout: object }).layout, {
    displaylogo: false,
    responsive: true,
    displayModeBar: !shown,
  });
}
