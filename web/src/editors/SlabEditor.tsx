// The strand cross-section and mesh editor ("Dimension of slab"). Each change is applied at once
// and the other mode's values recomputed, until "Return data": from then on changes are only
// shown (the other mode still recomputed) and take effect when the editor is left.
import { useState } from 'preact/hooks';
import { t } from '../i18n';
import { ChoiceField, EditorFrame, Group, NumberField } from './fields';
import { useEditor } from './useEditor';

export function SlabEditor() {
  // Read-only during a run: leaving it then writes nothing.
  const ed = useEditor('slab', { writeOnClose: (data) => data?.running !== true });
  const [live, setLive] = useState(true);
  const running = ed.data?.running === true;
  const nodes = ed.fields.Mode === 0;
  const changed = () => {
    if (running) return;
    if (live) ed.write();
    else ed.action('recompute');
  };
  return (
    <EditorFrame ed={ed} caption="Dimension of slab">
      {running && <div class="notice">{t('The mesh is not changed while a simulation runs')}</div>}
      <div class="groups">
        <Group caption="Strand">
          <NumberField ed={ed} name="Width" label={t('Width [mm]')} readOnly={running} onValue={changed} />
          <NumberField ed={ed} name="Height" label={t('Thickness [mm]')} readOnly />
          <NumberField ed={ed} name="Length" label={t('Length [mm]')} readOnly />
          <ChoiceField ed={ed} name="CasterType" label={t('Caster type')} readOnly={running} onValue={changed} />
        </Group>
        <Group caption="Mesh">
          <ChoiceField ed={ed} name="Mode" label={t('Mesh given by')} readOnly={running} onValue={changed} />
          <div class="mesh-columns">
            <div>
              <h4>{t('Number of Node')}</h4>
              <NumberField ed={ed} name="nw" label={t('Half width')} readOnly={running || !nodes} onValue={changed} />
              <NumberField ed={ed} name="nh" label={t('Thickness')} readOnly={running || !nodes} onValue={changed} />
              <NumberField ed={ed} name="nz" label={t('Length')} readOnly={running || !nodes} onValue={changed} />
            </div>
            <div>
              <h4>{t('Dimension of element')} [mm]</h4>
              <NumberField ed={ed} name="dw" digits={3} label={t('Half width')} readOnly={running || nodes} onValue={changed} />
              <NumberField ed={ed} name="dh" digits={3} label={t('Thickness')} readOnly={running || nodes} onValue={changed} />
              <NumberField ed={ed} name="dz" digits={3} label={t('Length')} readOnly={running || nodes} onValue={changed} />
            </div>
          </div>
        </Group>
      </div>
      <div class="buttons">
        <button name="return" disabled={!live || running} data-hint={t('Return data')} onClick={() => setLive(false)}>
          {t('Return data')}
        </button>
        {!live && <span class="field-note">{t('Changes take effect when the editor is closed')}</span>}
      </div>
    </EditorFrame>
  );
}
