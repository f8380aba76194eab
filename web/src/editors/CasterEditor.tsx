// The caster editor ("Setting dimension of Caster"): the dimensions it writes back into the
// caster, the counts and tables it only shows. "Read Caster Config XLSX" shows the caster's own
// values again.
import { useEffect, useState } from 'preact/hooks';
import { t } from '../i18n';
import { EditorFrame, Group, NumberField, Pages, ReadOnlyTable, TextField, formatNumber } from './fields';
import { useEditor } from './useEditor';

type Table = { columns: string[]; rows: (string | number)[][] };
interface CasterShown {
  shown: Record<string, number>;
  tables: Record<string, Table>;
}

const COUNTS: [string, string][] = [
  ['NuStrand', 'Number of strands'],
  ['NumberOfCircuts', 'Cooling loops'],
  ['NumberOfNozzles_SR', 'Nozzle rows SR'],
  ['NumberOfNozzles_LR', 'Nozzle rows LR'],
  ['NumberOfNozzles_SIDE', 'Nozzle rows side'],
  ['NumberOfRollers_SR', 'Roller rows SR'],
  ['NumberOfRollers_LR', 'Roller rows LR'],
  ['NumberOfRollers_SIDE', 'Roller rows side'],
  ['NSegments', 'Segments'],
  ['NumberPyrometers', 'Pyrometers'],
  ['NUMBERTHERMOCOUPLEBPS', 'Breakout thermocouples'],
];

const TABLES = ['Segments', 'Nozzle SR', 'Nozzle LR', 'Nozzle Side', 'Roller SR', 'Roller LR', 'Roller Side'];

export function CasterEditor() {
  const ed = useEditor('caster');
  const [shown, setShown] = useState<CasterShown | null>(null);
  useEffect(() => {
    if (ed.data) setShown(ed.data as unknown as CasterShown);
  }, [ed.data]);
  const reread = async () => {
    const answer = await ed.action<CasterShown>('read');
    if (answer) setShown(answer);
  };
  const s = shown;
  const dimensions = () =>
    s && (
      <div class="groups">
        <Group caption="Caster">
          <TextField ed={ed} name="Name" label={t('Name')} />
          <NumberField ed={ed} name="Strand" label={t('Strand number')} />
          <NumberField ed={ed} name="MoldHeight" label={t('Height of mold [mm]')} />
          <label class="field">
            <span>{t('Top part of the mould [mm]')}</span>
            <input type="number" name="MoldUppPart" readOnly value={s.shown.MoldUppPart} />
          </label>
        </Group>
        <Group caption="Bow">
          <NumberField ed={ed} name="Length_Top_Straight" label={t('Top straight part [mm]')} />
          <NumberField ed={ed} name="Top_CURVE_PART" label={t('Top curve part [mm]')} />
          <NumberField ed={ed} name="Top_Angle" label={t('Angle of top curve [deg]')} />
          <NumberField ed={ed} name="Radius" label={t('Radius [mm]')} />
          <NumberField ed={ed} name="Angle" label={t('Angle of curve [deg]')} />
          <NumberField ed={ed} name="StraightPart" label={t('Straight cage [mm]')} />
          <NumberField ed={ed} name="Burning" label={t('Burning part [mm]')} />
          <label class="field">
            <span>{t('Total length [mm]')}</span>
            <input type="number" name="Length" readOnly value={s.shown.Length} />
          </label>
        </Group>
        <Group caption="Counts">
          <dl class="shown-values">
            {COUNTS.map(([key, caption]) => [
              <dt key={key + 't'}>{t(caption)}</dt>,
              <dd key={key} data-shown={key}>{formatNumber(s.shown[key])}</dd>,
            ])}
          </dl>
        </Group>
      </div>
    );
  return (
    <EditorFrame ed={ed} caption="Setting dimension of Caster">
      {s && (
        <Pages
          pages={[
            { caption: 'Dimension caster', content: dimensions },
            ...TABLES.map((name) => ({
              caption: name,
              content: () => (
                <div class="table-scroll">
                  <ReadOnlyTable name={name} columns={s.tables[name].columns} rows={s.tables[name].rows} />
                </div>
              ),
            })),
          ]}
        />
      )}
      <div class="buttons">
        <button name="read" data-hint={t('The caster values again from the caster')} onClick={reread}>
          {t('Read Caster Config XLSX')}
        </button>
      </div>
    </EditorFrame>
  );
}
