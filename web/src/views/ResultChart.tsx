// What the result views share: their data fetched from the server (again at each refresh), the
// opening and closing reports, and the Plotly chart element. Each chart element carries
// `data-chart` and its picture tag in `data-tag`, and the view registers its charts with the
// toolbar's graph actions.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { get, post } from '../api';
import { t } from '../i18n';
import { drawChart } from '../plot';
import { reportPageError } from '../pageErrors';

type Plotly = typeof import('plotly.js-dist-min').default;
let plotly: Promise<Plotly> | null = null;
export const loadPlotly = () => (plotly ??= import('plotly.js-dist-min').then((m) => m.default));

export interface Series {
  name: string;
  x: number[];
  y: number[];
  node?: [number, number];
}

export interface Marker {
  label: string;
  at: number;
}

/// What every strand chart carries (see the server's chart frame).
export interface Frame {
  title: string;
  markers: Marker[];
  band: { TS: number; TL: number };
  lengthRange: [number, number];
  temperatureRange: [number, number];
  lengthTitle: string;
  temperatureTitle: string;
  output: number;
}

/// The view's data from `path`, fetched on opening, when `path` changes and at each refresh;
/// nothing is asked while `path` is null.
export function useViewData<T>(path: string | null, refresh: number): T | null {
  const [data, setData] = useState<T | null>(null);
  useEffect(() => {
    if (path === null) return;
    let current = true;
    get<T>(path)
      .then((d) => current && setData(d))
      .catch(reportPageError(path));
    return () => {
      current = false;
    };
  }, [path, refresh]);
  return data;
}

/// The opening and closing reports of the view (and what the server does on opening); resolves
/// when the opening is done.
export function useViewReports(view: number): boolean {
  const [opened, setOpened] = useState(false);
  useEffect(() => {
    post(`/api/views/${view}/open`)
      .catch(() => undefined)
      .finally(() => setOpened(true));
    return () => {
      post(`/api/views/${view}/close`, {}, true).catch(() => undefined);
    };
  }, [view]);
  return opened;
}

/// One Plotly chart, keeping the user's zoom and Chart Manager edits across refreshes. `points` (the number of data points drawn) is written into `data-points`
/// once the chart is drawn.
export function Plot(props: { tag: string; part?: string; data: unknown[]; layout: Record<string, unknown>; points: number; class?: string }) {
  const el = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let current = true;
    loadPlotly().then(async () => {
      if (!current || !el.current) return;
      await drawChart(el.current, props.data, { margin: { l: 70, r: 70, t: 60, b: 60 }, ...props.layout });
      el.current?.setAttribute('data-points', String(props.points));
      el.current?.setAttribute('data-draws', String(Number(el.current.getAttribute('data-draws') ?? 0) + 1));
    }).catch(reportPageError(`Chart ${props.tag}`));
    return () => {
      current = false;
    };
  }, [props.data, props.layout]);
  useEffect(
    () => () => {
      if (el.current) loadPlotly().then((P) => el.current && P.purge(el.current));
    },
    [],
  );
  return <div class={'chart ' + (props.class ?? '')} ref={el} data-chart="" data-tag={props.tag} data-part={props.part} />;
}

/// The view's frame: the charts, and a foot of text lines under them.
export function ViewFrame(props: { view: number; children: ComponentChildren; foot?: string[]; tools?: ComponentChildren }) {
  return (
    <div class="result-view" data-result-view={String(props.view)}>
      {props.tools && <div class="view-tools">{props.tools}</div>}
      <div class="charts">{props.children}</div>
      {props.foot && (
        <div class="foot">
          {props.foot.map((line, i) => (
            <div key={i}>{line}</div>
          ))}
        </div>
      )}
    </div>
  );
}

/// Vertical marker lines (level, mould, radius end, cage end) with their labels at the top, and
/// the band between solidus and liquidus on the temperature axis `yref`.
export function frameShapes(frame: Frame, yref = 'y', band = true) {
  const shapes: unknown[] = frame.markers.map((m) => ({
    type: 'line', xref: 'x', yref: 'paper', x0: m.at, x1: m.at, y0: 0, y1: 1,
    line: { color: '#2a7f9e', width: 1, dash: 'dot' },
  }));
  if (band)
    shapes.push({
      type: 'rect', xref: 'paper', yref, x0: 0, x1: 1, y0: frame.band.TS, y1: frame.band.TL,
      fillcolor: 'rgba(155, 89, 182, 0.15)', line: { width: 0 }, layer: 'below',
    });
  const annotations = frame.markers.map((m, i) => ({
    x: m.at, xref: 'x', y: 1 - 0.05 * (i % 2), yref: 'paper', text: m.label, showarrow: false,
    xanchor: 'left', font: { size: 10, color: '#2a7f9e' },
  }));
  return { shapes, annotations };
}

export function lengthAxis(frame: Frame) {
  return { title: { text: frame.lengthTitle }, range: frame.lengthRange, zeroline: false };
}

export function temperatureAxis(frame: Frame) {
  return { title: { text: frame.temperatureTitle }, range: frame.temperatureRange };
}

export const lines = (series: Series[], extra: Record<string, unknown> = {}) =>
  series.map((s) => ({ type: 'scatter', mode: 'lines', name: t(s.name), x: s.x, y: s.y, ...extra }));

export const pointCount = (series: Series[]) => series.reduce((n, s) => n + s.x.length, 0);

/// The extended foot as it reads on the page: its first line, the cast length, said as such.
export function extendedFoot(foot: string[] | undefined): string[] | undefined {
  if (!foot || foot.length === 0) return foot;
  return [`${t('Casting length')} [mm]: ${foot[0]}`, ...foot.slice(1)];
}
