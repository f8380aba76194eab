// The secondary-cooling editor ("Secondary cooling"): the values of one zone with its cooling
// curve, and a "Table" page with all zones. Choosing another zone first stores the shown one;
// leaving the editor stores the shown zone and lets every zone recompute its curve.
import { useEffect, useState } from 'preact/hooks';
import { t } from '../i18n';
import { Chart } from './Chart';
import { ChoiceField, EditorFrame, Group, NumberField, Pages, ReadOnlyTable, formatNumber } from './fields';
import { useEditor } from './useEditor';
import { CoolingControlPage } from '../views/CoolingControl';

interface ZoneShown {
  zone: { Name: string; MinFlow: number; MaxFlow: number; MinPressure: number; MaxPressure: number };
  curve: { x: number[]; y: number[] };
  table: { columns: string[]; rows: (string | number)[][]; speed: number };
}

export function SecondaryEditor() {
  const ed = useEditor('secondary');
  const [shown, setShown] = useState<ZoneShown | null>(null);
  useEffect(() => {
    if (ed.data) setShown(ed.data as unknown as ZoneShown);
  }, [ed.data]);
  const zones = (ed.data?.zones as number | undefined) ?? 0;
  const zone = (ed.fields.Zone as number | undefined) ?? 1;

  const choose = async (next: number) => {
    const answer = await ed.action<ZoneShown>('zone', { zone: next });
    if (answer) setShown(answer);
  };
  const water = async () => {
    const answer = await ed.action<ZoneShown>('water');
    if (answer) setShown(answer);
  };

  const zonePage = () =>
    shown && (
      <div class="groups">
        <Group caption="Cooling zone">
          <label class="field" data-hint={t('Cooling zone')}>
            <span>{t('Cooling zone')}</span>
            <select name="Zone" value={String(zone)} onChange={(e) => void choose(Number((e.target as HTMLSelectElement).value))}>
              {Array.from({ length: zones }, (_, i) => (
                <option key={i} value={i + 1}>{i + 1}</option>
              ))}
            </select>
          </label>
          <dl class="shown-values">
            <dt>{t('Name')}</dt>
            <dd data-shown="Name">{shown.zone.Name || '–'}</dd>
            <dt>{t('Flow range [l/min]')}</dt>
            <dd>{formatNumber(shown.zone.MinFlow)} … {formatNumber(shown.zone.MaxFlow)}</dd>
            <dt>{t('Pressure range')} [bar]</dt>
            <dd>{formatNumber(shown.zone.MinPressure)} … {formatNumber(shown.zone.MaxPressure)}</dd>
          </dl>
          <NumberField ed={ed} name="Flow" label={t('Water flow [l/min]')} />
          <NumberField ed={ed} name="PressureWater" label={`${t('Water pressure')} [bar]`} />
          <NumberField ed={ed} name="PressureAir" label={`${t('Air pressure')} [bar]`} />
          <NumberField ed={ed} name="Corection" label={t('Correction')} />
          <NumberField ed={ed} name="NumberNozzles" label={t('Number of nozzles')} />
          <ChoiceField ed={ed} name="Regulation" label={t('Type of regulation')} readOnly />
        </Group>
        <Group caption="Cooling curve">
          {shown.curve.x.length ? (
            <Chart
              name="curve"
              traces={[
                { name: 'Cooling curve', x: shown.curve.x, y: shown.curve.y, markers: true },
                { name: 'Casting speed of the heat', x: [shown.table.speed], y: [Number(ed.fields.Flow ?? 0)], markers: true },
              ]}
              xTitle="Casting speed [m/min]"
              yTitle="Flow [l/min]"
              height={320}
            />
          ) : (
            <p>{t('The zone has no cooling curve')}</p>
          )}
        </Group>
      </div>
    );

  return (
    <EditorFrame ed={ed} caption="Secondary cooling">
      {zones === 0 ? (
        <p>{t('The caster has no cooling zones')}</p>
      ) : (
        shown && (
          <Pages
            pages={[
              { caption: 'Zone', content: zonePage },
              {
                caption: 'Table',
                content: () => (
                  <>
                    <p class="hint-line">{t('Curve flow at the casting speed of the heat')}: {formatNumber(shown.table.speed)} m/min</p>
                    <div class="table-scroll">
                      <ReadOnlyTable name="zones" columns={shown.table.columns} rows={shown.table.rows} />
                    </div>
                  </>
                ),
              },
              { caption: 'Control', content: () => <CoolingControlPage /> },
            ]}
          />
        )
      )}
      <div class="buttons">
        <button name="water" data-hint={t("Every zone's flow from its cooling curve at the casting speed")} onClick={water}>
          {t('Water calculation')}
        </button>
        <button name="return" data-hint={t('Return data')}>{t('Return data')}</button>
      </div>
    </EditorFrame>
  );
}
