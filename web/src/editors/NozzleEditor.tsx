// The nozzle-type editor ("Nozzles"): the values of the chosen type, its flow characteristic and
// its heat-transfer characteristic at the "Actual Input". The types are shown, not changed.
import { useEffect, useRef, useState } from 'preact/hooks';
import { t } from '../i18n';
import { Chart } from './Chart';
import { exportJpg, graphOf } from '../graphs';
import { ChoiceField, EditorFrame, Group, NumberField, formatNumber } from './fields';
import { useEditor } from './useEditor';

interface Series {
  name: string;
  x: number[];
  y: number[];
}
interface NozzleShown {
  values: Record<string, string | number | number[]>;
  charts: { characteristic: Series[]; heatTransfer: Series[] };
  failure?: string;
}

const VALUES: [string, string][] = [
  ['ID', 'Identifier'],
  ['Nozzle', 'Nozzle'],
  ['Nozzles', 'Number of nozzles'],
  ['Distance', 'Spray height [mm]'],
  ['Angle_W', 'Angle across [deg]'],
  ['Angle_L', 'Angle along [deg]'],
  ['LimitX', 'Spray limit across [mm]'],
  ['LimitZ1', 'Spray limit along, upstream [mm]'],
  ['LimitZ2', 'Spray limit along, downstream [mm]'],
  ['Coef_T', 'Coefficient T'],
  ['Coef_S', 'Coefficient S'],
  ['Coef_C', 'Coefficient C'],
  ['Leidenfrost', 'Leidenfrost temperature [°C]'],
  ['FileNozzleName', 'Experiment workbook'],
];

function value(v: string | number | number[] | undefined): string {
  if (Array.isArray(v)) return v.map(formatNumber).join('  ');
  if (typeof v === 'number') return formatNumber(v);
  return v ? v : '–';
}

export function NozzleEditor() {
  const ed = useEditor('nozzles', { writeOnClose: false });
  const [shown, setShown] = useState<NozzleShown | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const nt = useRef<HTMLDivElement | null>(null);
  const n3 = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (ed.data) setShown(ed.data as unknown as NozzleShown);
  }, [ed.data]);
  const type = Number(ed.fields.Type ?? 0);

  const choose = async (next: number) => {
    const answer = await ed.action<NozzleShown>('type', { type: next });
    if (answer) setShown(answer);
  };
  const calculate = async () => {
    const answer = await ed.action<Pick<NozzleShown, 'charts'>>('calculation');
    if (answer && shown) setShown({ ...shown, charts: answer.charts, failure: undefined });
  };
  // The same picture, name and folder as "Export JPG" of the toolbar and the context menu.
  const exportChart = async (_chart: 'NT' | 'N3', div: HTMLDivElement | null) => {
    const graph = graphOf(div);
    if (!graph) return;
    await exportJpg(graph)
      .then((s) => setSaved(`${s.folder}/${s.file}`))
      .catch((e) => ed.setNotice({ error: true, text: e instanceof Error ? e.message : String(e) }));
  };

  const s = shown;
  const v = s?.values ?? {};
  return (
    <EditorFrame ed={ed} caption="Nozzles">
      {s && (
        <div class="groups">
          <Group caption="Nozzle type">
            <ChoiceField ed={ed} name="Type" label={t('Type')} onValue={(n) => void choose(n)} />
            <dl class="shown-values">
              {VALUES.map(([key, caption]) => [
                <dt key={key + 't'}>{t(caption)}</dt>,
                <dd key={key} data-shown={key}>{value(v[key])}</dd>,
              ])}
              <dt>{t('Flow range [l/min]')}</dt>
              <dd>{value(v.MinFlow)} … {value(v.MaxFlow)}</dd>
              <dt>{t('Water pressure range')} [bar]</dt>
              <dd>{value(v.MinPressure)} … {value(v.MaxPressure)}</dd>
              <dt>{t('Air pressures')} [bar]</dt>
              <dd>{value(v.PressureAir)}</dd>
            </dl>
          </Group>
          <Group caption="Actual Input">
            <NumberField ed={ed} name="WaterFlow" label={t('Water flow [l/min]')} />
            <NumberField ed={ed} name="CastingSpeed" label={t('Casting speed [m/min]')} />
            <NumberField ed={ed} name="AirFlow" label={t('Air flow')} />
            <NumberField ed={ed} name="WaterTemperature" label={t('Water temperature [°C]')} />
            <div class="buttons">
              <button name="calculation" data-hint={t('Characteristic at the actual input')} onClick={calculate}>
                {t('Calculation')}
              </button>
            </div>
            {s.failure && <p class="field-error">{s.failure}</p>}
          </Group>
          <div class="nozzle-charts">
            <Group caption="Flow against pressure">
              <Chart name="characteristic" tag="-NT-" divRef={nt} traces={s.charts.characteristic} xTitle="Water pressure [bar]" yTitle="Flow [l/min]" height={260} />
              <button name="exportNT" onClick={() => exportChart('NT', nt.current)}>{t('Export chart')}</button>
            </Group>
            <Group caption="Heat-transfer characteristic">
              <Chart name="heatTransfer" tag="-N3-" divRef={n3} traces={s.charts.heatTransfer} xTitle="Distance from the nozzle axis [mm]" yTitle="HTC [W/m2K]" height={260} />
              <button name="exportN3" onClick={() => exportChart('N3', n3.current)}>{t('Export chart')}</button>
            </Group>
            {saved && <div class="notice">{t('Written')}: {saved}</div>}
          </div>
        </div>
      )}
    </EditorFrame>
  );
}
