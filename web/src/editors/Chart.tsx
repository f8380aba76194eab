// A line chart of an editor (Plotly, loaded on first use) and its picture for the output folder.
// A chart with a picture tag is one of the graphs that the toolbar and the context menu act on.
import { useEffect, useRef } from 'preact/hooks';
import type { Ref } from 'preact';
import { loadPlotly } from '../graphs';
import { t } from '../i18n';
import { drawChart } from '../plot';


export interface Trace {
  name: string;
  x: number[];
  y: number[];
  markers?: boolean;
}

export function Chart(props: {
  traces: Trace[];
  xTitle: string;
  yTitle: string;
  name: string;
  tag?: string;
  divRef?: Ref<HTMLDivElement | null>;
  height?: number;
  /// Settings of the value axis (a logarithmic scale, a range).
  yAxis?: Record<string, unknown>;
}) {
  const own = useRef<HTMLDivElement | null>(null);
  const div = (props.divRef as { current: HTMLDivElement | null } | undefined) ?? own;
  // Redrawn only when what it shows changes: the page renders on every status poll, and a redraw
  // of the same traces would only cost time (zoom and edits survive one anyway).
  const shows = JSON.stringify([props.traces, props.xTitle, props.yTitle]);
  useEffect(() => {
    let gone = false;
    loadPlotly().then(async () => {
      if (gone || !div.current) return;
      await drawChart(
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
          yaxis: { title: { text: t(props.yTitle) }, ...props.yAxis },
          showlegend: props.traces.length > 1,
          legend: { orientation: 'h', y: 1.12 },
        },
        { displayModeBar: false },
      );
      div.current?.setAttribute('data-points', String(props.traces.reduce((n, tr) => n + tr.x.length, 0)));
    });
    return () => {
      gone = true;
    };
  }, [shows]);
  // The chart's name within its editor names its picture file ("…Steel_3-density.jpg").
  const part = props.name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 24);
  const marks = props.tag ? { 'data-chart': props.name, 'data-tag': props.tag, 'data-part': part || undefined } : {};
  return <div class="editor-chart" ref={div} data-editor-chart={props.name} {...marks} style={{ height: `${props.height ?? 300}px` }} />;
}
