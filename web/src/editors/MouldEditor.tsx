// The mould editor ("Mold"): pages "Basic" (heat-removal input, mould type, water data per face,
// oscillation, level limits, the computed values), "Distribution" (the grid of heat-flux weights
// per face), the powder and the breakout thermocouples. "Calculate" writes the fields and runs
// the heat balance and its distribution; leaving the editor writes the fields.
import { useEffect, useState } from 'preact/hooks';
import { t } from '../i18n';
import { CellInput } from './CellInput';
import { ChoiceField, EditorFrame, Group, NumberField, Pages, ReadOnlyTable, TextField, formatNumber } from './fields';
import { useEditor, type Editor } from './useEditor';

interface Shown {
  Level: number;
  Tstrip: number;
  Dmarks: number;
  Qpowder: number;
  HeatPowder: number;
  Dt: number[];
  Q: number[];
  Flux: number[];
  HTC: number[];
  Qoverall: number;
  Distribution: boolean;
}

const FACES = [
  { caption: 'Small radius', water: 'SR', law: 'SR' },
  { caption: 'Large radius', water: 'LR', law: 'LR' },
  { caption: 'Left side', water: 'LEFT', law: 'Left' },
  { caption: 'Right side', water: 'RIGHT', law: 'Right' },
];

function Basic({ ed, shown }: { ed: Editor; shown: Shown }) {
  const bySpeed = ed.fields.TokBySpeedYes === 1;
  return (
    <div class="groups">
      <Group caption="Mould">
        <ChoiceField ed={ed} name="TokBySpeedYes" label={t('Heat removal given by')} />
        <ChoiceField ed={ed} name="Mold_Type" label={t('Mould type')} />
        <NumberField ed={ed} name="ActualWidth" label={t('Mould width [mm]')} />
        <NumberField ed={ed} name="deltaTkrys" label={t('Temperature difference of the mean coefficient [K]')} />
        <NumberField ed={ed} name="HeatAmbient" label={t('Heat to the surroundings [W]')} />
      </Group>
      <Group caption="Water and heat per face">
        <table class="grid mould-faces">
          <thead>
            <tr>
              <th />
              <th>{t('Inlet [°C]')}</th>
              <th>{t('Outlet [°C]')}</th>
              <th>{t('Flow [l/min]')}</th>
              {bySpeed && <th>{t('A [W/m2]')}</th>}
              {bySpeed && <th>{t('B [W/m2s^0.5]')}</th>}
              <th>{t('Rise [K]')}</th>
              <th>{t('Heat [kW]')}</th>
              <th>{t('Flux [kW/m2]')}</th>
              <th>{t('HTC [W/m2K]')}</th>
            </tr>
          </thead>
          <tbody>
            {FACES.map((f, i) => (
              <tr key={f.water}>
                <th>{t(f.caption)}</th>
                <CellInput ed={ed} name={`TwInput${f.water}`} />
                <CellInput ed={ed} name={`TwOutput${f.water}`} />
                <CellInput ed={ed} name={`Flow${f.water}`} />
                {bySpeed && <CellInput ed={ed} name={`A_${f.law}`} />}
                {bySpeed && <CellInput ed={ed} name={`B_${f.law}`} />}
                <td class="shown" data-shown={`Dt${i}`}>{shown.Dt[i].toFixed(2)}</td>
                <td class="shown" data-shown={`Q${i}`}>{(shown.Q[i] / 1000).toFixed(1)}</td>
                <td class="shown">{(shown.Flux[i] / 1000).toFixed(1)}</td>
                <td class="shown">{shown.HTC[i].toFixed(1)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <dl class="shown-values">
          <dt>{t('Heat removed by the mould [kW]')}</dt>
          <dd data-shown="Qoverall">{(shown.Qoverall / 1000).toFixed(1)}</dd>
        </dl>
      </Group>
      <Group caption="Oscillation">
        <NumberField ed={ed} name="Amplitude" label={t('Amplitude [mm]')} />
        <NumberField ed={ed} name="Frequency" label={t('Frequency [1/min]')} />
        <NumberField ed={ed} name="NegativeStrip" label={t('Negative strip [%]')} />
        <dl class="shown-values">
          <dt>{t('Negative strip time [s]')}</dt>
          <dd data-shown="Tstrip">{shown.Tstrip.toFixed(3)}</dd>
          <dt>{t('Depth of oscillation marks [mm]')}</dt>
          <dd data-shown="Dmarks">{shown.Dmarks.toFixed(3)}</dd>
          <dt>{t('Powder consumption [kg/m2]')}</dt>
          <dd data-shown="Qpowder">{shown.Qpowder.toFixed(3)}</dd>
        </dl>
      </Group>
      <Group caption="Level">
        <dl class="shown-values">
          <dt>{t('Level of steel [mm]')}</dt>
          <dd data-shown="Level">{formatNumber(shown.Level)}</dd>
        </dl>
        <NumberField ed={ed} name="Level_MIN" label={t('Lowest level [mm]')} />
        <NumberField ed={ed} name="Level_MAX" label={t('Highest level [mm]')} />
        <NumberField ed={ed} name="Level_DEF" label={t('Default level [mm]')} />
      </Group>
    </div>
  );
}

const GROUPS = ['Small radius', 'Large radius', 'Narrow side', 'Left side'];

function Distribution({ ed }: { ed: Editor }) {
  const [group, setGroup] = useState(0);
  return (
    <div>
      <label class="field">
        <span>{t('Face')}</span>
        <select name="distributionGroup" value={String(group)} onChange={(e) => setGroup(Number((e.target as HTMLSelectElement).value))}>
          {GROUPS.map((g, i) => (
            <option key={g} value={i}>{t(g)}</option>
          ))}
        </select>
      </label>
      <p class="hint-line">{t('Relative heat-flux weights; the first and last rows follow from the level and the mould height')}</p>
      <table class="grid distribution">
        <thead>
          <tr>
            <th>{t('Row')}</th>
            <th>{t('Z [mm]')}</th>
            {[0, 1, 2, 3, 4].map((c) => <th key={c}>{t('Point') + ' ' + c}</th>)}
          </tr>
        </thead>
        <tbody>
          {[1, 2, 3, 4, 5].map((n) => (
            <tr key={n}>
              <th>{n}</th>
              <CellInput ed={ed} name={`Z${group}_${n}`} />
              {[0, 1, 2, 3, 4].map((c) => <CellInput key={c} ed={ed} name={`Z${group}_${n}_${c}`} />)}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// Only the viscosity enters the model (the consumption divides by its square root, and the
// consumption sets the heat the powder takes); the plant and the caster workbook give no further
// properties, so those are shown as not given rather than as measured zeros.
function Powder({ ed, shown }: { ed: Editor; shown: Shown }) {
  const further = ['DensityPowder', 'TliqvidusPr', 'TsolidusPr', 'ConductivityPr', 'CapacityPr', 'LatentHeatPr', 'RatePowder'];
  const given = further.some((name) => Number(ed.fields[name]) !== 0);
  return (
    <div class="groups">
      <Group caption="Powder">
        <NumberField ed={ed} name="IDpowder" label={t('Powder identifier')} step={1} min={0} />
        <TextField ed={ed} name="NamePowder" label={t('Powder name')} />
        <NumberField ed={ed} name="ViscosityPr" label={t('Viscosity [Pa.s]')} />
        <dl class="shown-values">
          <dt>{t('Negative strip time [s]')}</dt>
          <dd data-shown="Tstrip">{shown.Tstrip.toFixed(3)}</dd>
          <dt>{t('Powder consumption [kg/m2]')}</dt>
          <dd data-shown="Qpowder">{shown.Qpowder.toFixed(3)}</dd>
          <dt>{t('Heat taken by the powder [W]')}</dt>
          <dd data-shown="HeatPowder">{shown.Qoverall > 0 ? formatNumber(shown.HeatPowder) : '–'}</dd>
        </dl>
        <p class="hint-line">{t('The consumption follows from the strip time, the casting speed and the viscosity; "Calculate" gives the heat.')}</p>
      </Group>
      <Group caption="Further properties">
        {!given && <p class="hint-line" data-shown="powder-not-given">{t('Not given by the caster data (0 = not given); kept and written to the powder sheet, not used by the model.')}</p>}
        <NumberField ed={ed} name="DensityPowder" label={t('Density [kg/m3]')} />
        <NumberField ed={ed} name="TliqvidusPr" label={t('Liquidus [°C]')} />
        <NumberField ed={ed} name="TsolidusPr" label={t('Solidus [°C]')} />
        <NumberField ed={ed} name="ConductivityPr" label={t('Conductivity [W/mK]')} />
        <NumberField ed={ed} name="CapacityPr" label={t('Capacity [J/kgK]')} />
        <NumberField ed={ed} name="LatentHeatPr" label={t('Latent heat [J/kg]')} />
        <NumberField ed={ed} name="RatePowder" label={t('Powder rate')} />
      </Group>
    </div>
  );
}

function Breakout({ ed, table }: { ed: Editor; table: { columns: string[]; rows: (string | number)[][] } }) {
  return (
    <div class="groups">
      <Group caption="Thermocouples in use">
        <NumberField ed={ed} name="NBreakPS_SR" label={t('Small radius')} />
        <NumberField ed={ed} name="NBreakPS_LR" label={t('Large radius')} />
        <NumberField ed={ed} name="NBreakPS_LV" label={t('Left side')} />
        <NumberField ed={ed} name="NBreakPS_PR" label={t('Right side')} />
      </Group>
      <Group caption="Breakout thresholds">
        {table.rows.length ? <ReadOnlyTable name="breakout" columns={table.columns} rows={table.rows} /> : <p>{t('No thresholds')}</p>}
      </Group>
    </div>
  );
}

export function MouldEditor() {
  const ed = useEditor('mold');
  const [shown, setShown] = useState<Shown | null>(null);
  const [failed, setFailed] = useState(false);
  // Shown values come from the opening and then from the buttons' answers only, so that the
  // reload of a write cannot land after (and over) the answer of "Calculate".
  useEffect(() => {
    if (ed.data && !shown) setShown(ed.data.shown as Shown);
  }, [ed.data]);
  const calculate = async () => {
    if (!(await ed.write())) return;
    const answer = await ed.action<{ shown: Shown; calculated: boolean }>('calculate');
    if (answer) {
      setShown(answer.shown);
      setFailed(!answer.calculated);
    }
  };
  const back = async () => {
    const answer = await ed.action<{ shown: Shown }>('return');
    if (answer) setShown(answer.shown);
  };
  const breakout = (ed.data?.breakout ?? { columns: [], rows: [] }) as { columns: string[]; rows: (string | number)[][] };
  return (
    <EditorFrame ed={ed} caption="Mold">
      {shown && (
        <Pages
          pages={[
            { caption: 'Basic', content: () => <Basic ed={ed} shown={shown} /> },
            { caption: 'Distribution', content: () => <Distribution ed={ed} /> },
            { caption: 'Powder', content: () => <Powder ed={ed} shown={shown} /> },
            { caption: 'Breakout thermocouples', content: () => <Breakout ed={ed} table={breakout} /> },
          ]}
        />
      )}
      <div class="buttons">
        <button name="calculate" data-hint={t('Heat flow and its distribution from the shown values')} onClick={calculate}>
          {t('Calculate')}
        </button>
        <button name="return" data-hint={t('Return data')} onClick={back}>{t('Return data')}</button>
        {failed && <span class="field-error">{t('The distribution could not be computed; see the messages')}</span>}
      </div>
    </EditorFrame>
  );
}
