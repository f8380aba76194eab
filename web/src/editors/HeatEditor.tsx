// The heat editor ("Parameters of Heat"). Leaving it writes the heat; a running simulation
// takes the casting temperature and speed at its next pass.
import { t } from '../i18n';
import { ChoiceField, EditorFrame, Group, NumberField } from './fields';
import { useEditor } from './useEditor';

export function HeatEditor() {
  const ed = useEditor('heat');
  return (
    <EditorFrame ed={ed} caption="Parameters of Heat">
      <div class="groups">
        <Group caption="Heat">
          <NumberField ed={ed} name="Order" label={t('Calculation order')} step={1} min={0} />
          <NumberField ed={ed} name="NuHeat" label={t('Heat number')} step={1} min={0} />
          <NumberField ed={ed} name="Sequence" label={t('Sequence')} step={1} min={0} />
          <NumberField ed={ed} name="OrderSeqence" label={t('Position in sequence')} step={1} min={0} />
          <NumberField ed={ed} name="CastLength" label={`${t('Casting length')} [mm]`} hint={t('Casting length of start sequence')} />
          <NumberField ed={ed} name="CastLengthStart" label={`${t('Start length')} [m]`} />
        </Group>
        <Group caption="Casting">
          <NumberField ed={ed} name="TCast" label={t('Castig Temperature [°C]')} />
          <NumberField ed={ed} name="Level" label={t('Level of steel [mm]')} />
          <NumberField ed={ed} name="CastSpeed" label={t('Casting speed [m/min]')} />
          <ChoiceField ed={ed} name="Side" label={t('Calculation side')} />
        </Group>
      </div>
      <div class="buttons">
        <button name="return" data-hint={t('Return data')} onClick={() => ed.action('return')}>{t('Return data')}</button>
      </div>
    </EditorFrame>
  );
}
