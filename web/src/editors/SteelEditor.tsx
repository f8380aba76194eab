// The steel editor ("Properties of steel"): identity, the composition with the minimum and
// maximum per element, the phase temperatures, the steel file, and the seven property charts.
// Leaving it writes the composition into the steel.
import { Fragment } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { t } from '../i18n';
import { copyGraph, exportJpg, graphOf } from '../graphs';
import { Chart } from './Chart';
import { EditorFrame, Group, formatNumber } from './fields';
import { CellInput } from './CellInput';
import { useEditor } from './useEditor';

interface SteelChart {
  name: string;
  axis: string;
  x: number[];
  y: number[];
}

interface SteelShown {
  identity: Record<string, string | number>;
  phases: Record<string, number>;
  ready: Record<string, boolean>;
  standard: Record<string, number>;
  elements: string[];
  charts: SteelChart[];
  files: { folder: string; files: string[] }[];
}

/// The viscosity is a property of the melt: below the solidus the tables hold a stand-in for
/// "solid" (some 10^18 mPa·s) that would flatten the whole curve. Shown from the solidus up, on a
/// logarithmic axis, as it spans decades through the mushy zone.
function viscosityAsLiquid(c: SteelChart | undefined, solidus: number | undefined): SteelChart | undefined {
  if (!c || c.name !== 'Viscosity' || !(Number(solidus) > 0)) return c;
  const keep = c.x.map((t) => t >= Number(solidus));
  return { ...c, x: c.x.filter((_, i) => keep[i]), y: c.y.filter((_, i) => keep[i]) };
}

export function SteelEditor() {
  const ed = useEditor('steels');
  const [shown, setShown] = useState<SteelShown | null>(null);
  const [chart, setChart] = useState(0);
  const [saved, setSaved] = useState<string | null>(null);
  const chartDiv = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    if (ed.data) setShown(ed.data as unknown as SteelShown);
  }, [ed.data]);

  // The same picture, name and folder as "Export JPG" of the toolbar and the context menu.
  const exportChart = async () => {
    const graph = graphOf(chartDiv.current);
    if (!graph) return;
    await exportJpg(graph)
      .then((s) => setSaved(`${s.folder}/${s.file}`))
      .catch((e) => ed.setNotice({ error: true, text: e instanceof Error ? e.message : String(e) }));
  };

  const recalculate = async () => {
    const answer = await ed.action<Pick<SteelShown, 'phases' | 'ready'>>('recalculation');
    if (answer && shown) setShown({ ...shown, phases: { ...shown.phases, ...answer.phases }, ready: answer.ready });
  };
  const choose = async (folder: string, name: string) => {
    const answer = await ed.action<SteelShown>('file', { folder, name });
    if (answer) setShown(answer);
  };
  const exportSteel = async () => {
    const answer = await ed.action<{ files: string[] }>('export');
    if (answer) setSaved(answer.files.join(', '));
  };

  // An element whose minimum and maximum are both 0 has no range given: it is not shown as out
  // of its range (the range check itself still says so when a range is changed).
  const noRange = (e: string) => !Number(ed.fields[`${e}_min`]) && !Number(ed.fields[`${e}_max`]);
  const s = shown;
  const shownChart = viscosityAsLiquid(s?.charts[Math.min(chart, (s?.charts.length ?? 1) - 1)], s?.phases.TSolidus);
  const quality = s ? (s.phases.Quality === 1 ? 'Staniel steel' : 'Carbon') : '';
  return (
    <EditorFrame ed={ed} caption="Properties of steel">
      {s && (
        <div class="steel-layout">
          <div class="steel-left">
            <Group caption="Steel">
              <dl class="shown-values">
                {[
                  ['Steel identifier', s.identity.ID_Steel],
                  ['Group', s.identity.Group],
                  ['Steel number', s.identity.STEEL_NUMBER],
                  ['Grade', s.identity.Grade],
                  ['Standard', s.identity.STANDARD],
                  ['Type', t(quality)],
                ].map(([label, value]) => (
                  <Fragment key={label}>
                    <dt>{t(String(label))}</dt>
                    <dd data-shown={label}>{value}</dd>
                  </Fragment>
                ))}
              </dl>
              <label class="field">
                <span>{t('Steel file')}</span>
                <select
                  name="steelFile"
                  value=""
                  onChange={(e) => {
                    const [folder, name] = (e.target as HTMLSelectElement).value.split('/');
                    if (name) void choose(folder, name);
                  }}
                >
                  <option value="">{s.identity.FileName ? String(s.identity.FileName) : t('(built-in data)')}</option>
                  {s.files.map((f) => (
                    <optgroup key={f.folder} label={t(f.folder)}>
                      {f.files.map((name) => (
                        <option key={name} value={`${f.folder}/${name}`}>{name}</option>
                      ))}
                    </optgroup>
                  ))}
                </select>
              </label>
            </Group>
            <Group caption="Phase temperatures">
              <dl class="shown-values">
                <dt>{t('Liquidus [°C]')}</dt>
                <dd data-shown="Tlikvidus">{s.phases.Tlikvidus.toFixed(2)}</dd>
                <dt>{t('Solidus [°C]')}</dt>
                <dd data-shown="TSolidus">{s.phases.TSolidus.toFixed(2)}</dd>
                <dt>{t('Liquidus of the property data [°C]')}</dt>
                <dd>{formatNumber(s.phases.TlikvidusIDS ?? 0)}</dd>
                <dt>{t('Solidus of the property data [°C]')}</dt>
                <dd>{formatNumber(s.phases.TSolidusIDS ?? 0)}</dd>
                <dt>{t('Carbon equivalent [wt%]')}</dt>
                <dd data-shown="Cekvivalent">{s.phases.Cekvivalent.toFixed(4)}</dd>
              </dl>
            </Group>
            <div class="buttons">
              <button name="recalculation" data-hint={t('Liquidus, solidus and carbon equivalent from the composition')} onClick={recalculate}>
                {t('Recalculation')}
              </button>
              <button name="export" data-hint={t('Steel workbook and XML into the output folder')} onClick={exportSteel}>
                {t('Export')}
              </button>
              <button name="return" data-hint={t('Return data')}>{t('Return data')}</button>
            </div>
            {saved && <div class="notice" data-saved>{t('Written')}: {saved}</div>}
          </div>
          <Group caption="Composition [wt. %]">
            <table class="grid composition">
              <thead>
                <tr>
                  <th>{t('Element')}</th>
                  <th>{t('Actual')}</th>
                  <th>{t('Min')}</th>
                  <th>{t('Max')}</th>
                  <th>{t('Standard')}</th>
                </tr>
              </thead>
              <tbody>
                {s.elements.map((e) => (
                  <tr key={e}>
                    <th>{e}</th>
                    <CellInput ed={ed} name={e} warn={s.ready[e] === false && !noRange(e)} />
                    <CellInput ed={ed} name={`${e}_min`} />
                    <CellInput ed={ed} name={`${e}_max`} />
                    <td class="standard">{formatNumber(s.standard[e])}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            <p class="hint-line">{t('Red: the actual content lies outside its range')}</p>
          </Group>
          <div class="steel-charts">
            <div class="pages">
              <div class="tabs" role="tablist">
                {s.charts.map((c, i) => (
                  <button key={c.name} role="tab" class={i === chart ? 'tab active' : 'tab'} aria-selected={i === chart} onClick={() => setChart(i)}>
                    {t(c.name)}
                  </button>
                ))}
              </div>
            </div>
            {shownChart && (
              <Chart
                name={shownChart.name}
                tag="Steel_"
                divRef={chartDiv}
                traces={[{ name: shownChart.name, x: shownChart.x, y: shownChart.y }]}
                xTitle="Temperature [°C]"
                yTitle={shownChart.axis}
                yAxis={shownChart.name === 'Viscosity' ? { type: 'log' } : undefined}
                height={340}
              />
            )}
            <div class="buttons">
              <button name="exportChart" data-hint={t('Chart as picture into the output folder')} onClick={exportChart}>{t('Export chart')}</button>
              <button name="copyChart" data-hint={t('Chart to the clipboard')} onClick={() => {
                  const graph = graphOf(chartDiv.current);
                  if (graph) copyGraph(graph).catch(() => undefined);
                }}>
                {t('Copy')}
              </button>
            </div>
          </div>
        </div>
      )}
    </EditorFrame>
  );
}
