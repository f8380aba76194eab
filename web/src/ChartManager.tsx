// "Chart Manager": titles, axis ranges and scaling, and each series' visibility, colour and line
// width of a shown chart, applied to its Plotly element.
import { useState } from 'preact/hooks';
import { t } from './i18n';
import { loadPlotly } from './graphs';

interface PlotlyAxis {
  title?: { text?: string } | string;
  range?: [number, number];
  type?: string;
  autorange?: boolean | string;
}
interface PlotlyTrace {
  name?: string;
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
  visible: boolean;
  color: string;
  width: number;
}

const titleText = (title: unknown): string =>
  typeof title === 'string' ? title : ((title as { text?: string } | undefined)?.text ?? '');

function toHex(colour: unknown): string {
  if (typeof colour !== 'string') return '#1f77b4';
  if (/^#[0-9a-f]{6}$/i.test(colour)) return colour;
  const rgb = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(colour);
  if (!rgb) return '#1f77b4';
  return '#' + rgb.slice(1, 4).map((n) => Number(n).toString(16).padStart(2, '0')).join('');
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
    return {
      name: trace.name ?? `${i + 1}`,
      visible: trace.visible !== false && trace.visible !== 'legendonly',
      color: toHex(trace.line?.color ?? full?.line?.color ?? full?.marker?.color),
      width: trace.line?.width ?? full?.line?.width ?? 2,
    };
  });
}

export function ChartManager({ element, onClose }: { element: HTMLElement; onClose: () => void }) {
  const el = element as PlotlyElement;
  const [title, setTitle] = useState(titleText(el.layout?.title));
  const [axes, setAxes] = useState<AxisForm[]>(() => readAxes(el));
  const [series, setSeries] = useState<SeriesForm[]>(() => readSeries(el));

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
    if (series.length > 0)
      await P.restyle(el, {
        visible: series.map((s) => s.visible),
        'line.color': series.map((s) => s.color),
        'line.width': series.map((s) => s.width),
      });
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
          <button name="cancel" onClick={onClose}>{t('Cancel')}</button>
          <button name="apply" onClick={() => apply().catch(() => onClose())}>{t('OK')}</button>
        </div>
      </div>
    </div>
  );
}
