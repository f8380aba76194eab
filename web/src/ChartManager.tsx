// "Chart Manager": titles, axis ranges and scaling, and each series' visibility, colour and line
// width of a shown chart, applied to its Plotly element and kept with it across the view's
// refreshes until "Reset".
import { useRef, useState } from 'preact/hooks';
import { t } from './i18n';
import { loadPlotly } from './graphs';
import { keepEdits, resetChart } from './plot';

interface PlotlyAxis {
  title?: { text?: string } | string;
  range?: [number, number];
  type?: string;
  autorange?: boolean | string;
}
interface PlotlyTrace {
  name?: string;
  type?: string;
  visible?: boolean | string;
  line?: { color?: string; width?: number };
  marker?: { color?: unknown };
}
interface PlotlyElement extends HTMLElement {
  data?: PlotlyTrace[];
  layout?: Record<string, unknown> & { title?: { text?: string } | string };
  _fullLayout?: Record<string, PlotlyAxis>;
  _fullData?: PlotlyTrace[];
}

interface AxisForm {
  key: string;
  title: string;
  auto: boolean;
  min: string;
  max: string;
  log: boolean;
}
interface SeriesForm {
  name: string;
  bar: boolean;
  visible: boolean;
  color: string;
  width: number;
}

const titleText = (title: unknown): string =>
  typeof title === 'string' ? title : ((title as { text?: string } | undefined)?.text ?? '');

// Any CSS colour (a name, rgb(), #rgb) as the #rrggbb a colour field takes; the canvas does the
// parsing. Colours that are not one (a scale of values) fall back to the chart's first colour.
function toHex(colour: unknown): string {
  if (typeof colour !== 'string') return '#1f77b4';
  const context = document.createElement('canvas').getContext('2d');
  if (!context) return '#1f77b4';
  context.fillStyle = '#1f77b4';
  context.fillStyle = colour;
  const parsed = context.fillStyle;
  if (/^#[0-9a-f]{6}$/i.test(parsed)) return parsed;
  const rgb = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(parsed);
  return rgb ? '#' + rgb.slice(1, 4).map((n) => Number(n).toString(16).padStart(2, '0')).join('') : '#1f77b4';
}

function readAxes(el: PlotlyElement): AxisForm[] {
  const full = el._fullLayout ?? {};
  return Object.keys(full)
    .filter((k) => /^[xy]axis\d*$/.test(k))
    .sort()
    .map((key) => {
      const axis = full[key];
      const own = (el.layout?.[key] ?? {}) as PlotlyAxis;
      return {
        key,
        title: titleText(own.title ?? axis.title),
        auto: own.autorange !== false && !own.range,
        min: axis.range ? String(axis.range[0]) : '',
        max: axis.range ? String(axis.range[1]) : '',
        log: axis.type === 'log',
      };
    });
}

function readSeries(el: PlotlyElement): SeriesForm[] {
  return (el.data ?? []).map((trace, i) => {
    const full = el._fullData?.[i];
    const bar = (trace.type ?? full?.type) === 'bar';
    return {
      name: trace.name ?? `${i + 1}`,
      bar,
      visible: trace.visible !== false && trace.visible !== 'legendonly',
      color: toHex(bar ? (full?.marker?.color ?? trace.marker?.color) : (trace.line?.color ?? full?.line?.color ?? full?.marker?.color)),
      width: trace.line?.width ?? full?.line?.width ?? 2,
    };
  });
}

export function ChartManager({ element, onClose }: { element: HTMLElement; onClose: () => void }) {
  const el = element as PlotlyElement;
  const [title, setTitle] = useState(titleText(el.layout?.title));
  const [axes, setAxes] = useState<AxisForm[]>(() => readAxes(el));
  const [series, setSeries] = useState<SeriesForm[]>(() => readSeries(el));
  const shown = useRef<SeriesForm[]>(series);

  const apply = async () => {
    const P = await loadPlotly();
    const layout: Record<string, unknown> = { 'title.text': title };
    for (const a of axes) {
      layout[`${a.key}.title.text`] = a.title;
      layout[`${a.key}.type`] = a.log ? 'log' : 'linear';
      const min = Number(a.min), max = Number(a.max);
      if (a.auto || a.min === '' || a.max === '' || !Number.isFinite(min) || !Number.isFinite(max)) {
        layout[`${a.key}.autorange`] = true;
      } else {
        layout[`${a.key}.range`] = a.log ? [Math.log10(min), Math.log10(max)] : [min, max];
        layout[`${a.key}.autorange`] = false;
      }
    }
    await P.relayout(el, layout);
    // Only what was changed, series by series: a series keeps its dashes, markers and colour
    // scale unless its colour or width is edited.
    const restyled: Record<number, Record<string, unknown>> = {};
    for (const [i, s] of series.entries()) {
      const before = shown.current[i];
      const update: Record<string, unknown> = {};
      if (s.visible !== before.visible) update.visible = s.visible;
      if (s.color !== before.color) update[s.bar ? 'marker.color' : 'line.color'] = s.color;
      if (s.width !== before.width) update['line.width'] = s.width;
      if (Object.keys(update).length > 0) {
        await P.restyle(el, update, [i]);
        restyled[i] = update;
      }
    }
    keepEdits(el, { layout, series: restyled });
    onClose();
  };

  const setAxis = (i: number, patch: Partial<AxisForm>) => setAxes(axes.map((a, n) => (n === i ? { ...a, ...patch } : a)));
  const setOne = (i: number, patch: Partial<SeriesForm>) => setSeries(series.map((s, n) => (n === i ? { ...s, ...patch } : s)));
  return (
    <div class="modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div class="modal chart-manager">
        <h2>{t('Chart Manager')}</h2>
        <label class="row">
          {t('Title')}
          <input name="title" value={title} onInput={(e) => setTitle((e.target as HTMLInputElement).value)} />
        </label>
        <table>
          <thead>
            <tr>
              <th>{t('Axis')}</th>
              <th>{t('Title')}</th>
              <th>{t('Automatic')}</th>
              <th>{t('Minimum')}</th>
              <th>{t('Maximum')}</th>
              <th>{t('Logarithmic')}</th>
            </tr>
          </thead>
          <tbody>
            {axes.map((a, i) => (
              <tr key={a.key} data-axis={a.key}>
                <td>{a.key}</td>
                <td><input name="axis-title" value={a.title} onInput={(e) => setAxis(i, { title: (e.target as HTMLInputElement).value })} /></td>
                <td><input type="checkbox" name="auto" checked={a.auto} onChange={(e) => setAxis(i, { auto: (e.target as HTMLInputElement).checked })} /></td>
                <td><input name="min" size={8} value={a.min} disabled={a.auto} onInput={(e) => setAxis(i, { min: (e.target as HTMLInputElement).value })} /></td>
                <td><input name="max" size={8} value={a.max} disabled={a.auto} onInput={(e) => setAxis(i, { max: (e.target as HTMLInputElement).value })} /></td>
                <td><input type="checkbox" name="log" checked={a.log} onChange={(e) => setAxis(i, { log: (e.target as HTMLInputElement).checked })} /></td>
              </tr>
            ))}
          </tbody>
        </table>
        <table>
          <thead>
            <tr>
              <th>{t('Series')}</th>
              <th>{t('Visible')}</th>
              <th>{t('Colour')}</th>
              <th>{t('Line width')}</th>
            </tr>
          </thead>
          <tbody>
            {series.map((s, i) => (
              <tr key={i} data-series={s.name}>
                <td>{s.name}</td>
                <td><input type="checkbox" name="visible" checked={s.visible} onChange={(e) => setOne(i, { visible: (e.target as HTMLInputElement).checked })} /></td>
                <td><input type="color" name="color" value={s.color} onInput={(e) => setOne(i, { color: (e.target as HTMLInputElement).value })} /></td>
                <td><input type="number" name="width" min={0} max={20} step={0.5} value={s.width} onInput={(e) => setOne(i, { width: Number((e.target as HTMLInputElement).value) || 0 })} /></td>
              </tr>
            ))}
          </tbody>
        </table>
        <div class="modal-buttons">
          <button name="reset" data-hint={t('Back to the chart as the view draws it')} onClick={() => resetChart(el).finally(onClose)}>{t('Reset')}</button>
          <button name="cancel" onClick={onClose}>{t('Cancel')}</button>
          <button name="apply" onClick={() => apply().catch(() => onClose())}>{t('OK')}</button>
        </div>
      </div>
    </div>
  );
}
