// Drawing a Plotly chart so that what the user did to it lasts: zoom, pan and legend clicks are
// kept across redraws (the layout's `uirevision`), and the Chart Manager's edits are kept with
// the chart element and applied again after every redraw, until the user resets them.
import { loadPlotly } from './graphs';
import { plainAxes } from './numbers';

export interface ChartEdits {
  /// Plotly relayout updates ("title.text", "xaxis.range", ...).
  layout: Record<string, unknown>;
  /// Restyle updates by series number.
  series: Record<number, Record<string, unknown>>;
}

const edits = new WeakMap<HTMLElement, ChartEdits>();

export function editsOf(element: HTMLElement): ChartEdits | undefined {
  return edits.get(element);
}

/// Records the Chart Manager's edits of `element` on top of those made before.
export function keepEdits(element: HTMLElement, more: ChartEdits) {
  const before = edits.get(element) ?? { layout: {}, series: {} };
  const series = { ...before.series };
  for (const [i, update] of Object.entries(more.series)) series[Number(i)] = { ...series[Number(i)], ...update };
  edits.set(element, { layout: { ...before.layout, ...more.layout }, series });
}

/// Forgets the edits; the next `drawChart` shows the chart as the view draws it.
export function forgetEdits(element: HTMLElement) {
  edits.delete(element);
}

const drawn = new WeakMap<HTMLElement, { data: unknown[]; layout: Record<string, unknown>; config: Record<string, unknown> }>();

/// Draws (or redraws) `data` with `layout` into `element`, keeping the user's zoom and edits.
export async function drawChart(element: HTMLElement, data: unknown[], layout: Record<string, unknown>, config: Record<string, unknown> = {}) {
  const P = await loadPlotly();
  const full = { uirevision: 'kept', ...plainAxes(layout) };
  const options = { displaylogo: false, responsive: true, ...config };
  drawn.set(element, { data, layout: full, config: options });
  await P.react(element, data, full, options);
  const kept = edits.get(element);
  if (!kept) return;
  if (Object.keys(kept.layout).length > 0) await P.relayout(element, kept.layout);
  for (const [i, update] of Object.entries(kept.series))
    if (Number(i) < data.length) await P.restyle(element, update, [Number(i)]);
}

/// Back to the chart as the view draws it: the edits forgotten, the zoom undone.
export async function resetChart(element: HTMLElement) {
  forgetEdits(element);
  const last = drawn.get(element);
  if (!last) return;
  const P = await loadPlotly();
  await P.react(element, last.data, { ...last.layout, uirevision: Math.random() }, last.config);
}
