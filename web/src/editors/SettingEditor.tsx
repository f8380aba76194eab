// The program settings ("Global setting"). Leaving the editor writes every field into the
// settings; "Save configuration" also writes the settings workbook.
import { t } from '../i18n';
import { ChoiceField, EditorFrame, Group, NumberField, TextField } from './fields';
import { useEditor, type Editor } from './useEditor';

/// A workbook of the input folder (filter "XLSX|*.xlsx|XLS|*.xls"), or none.
function WorkbookChoice({ ed, name, label }: { ed: Editor; name: string; label: string }) {
  const current = String(ed.fields[name] ?? '');
  const names = [...new Set([...((ed.data?.workbooks as string[]) ?? []), current].filter((n) => n))];
  return (
    <label class={'field' + (ed.errors[name] ? ' refused' : '')} data-hint={label}>
      <span>{label}</span>
      <select name={name} value={current} onChange={(e) => ed.set(name, (e.target as HTMLSelectElement).value)}>
        <option value="">–</option>
        {names.map((n) => (
          <option key={n} value={n}>{n}</option>
        ))}
      </select>
      {ed.errors[name] && <span class="field-error">{t(ed.errors[name])}</span>}
    </label>
  );
}

export function SettingEditor() {
  const ed = useEditor('setting');
  const save = async () => {
    const answer = await ed.action<{ saved: string }>('save');
    if (answer) ed.setNotice({ error: false, text: `${t('Save configuration')}: ${answer.saved}` });
  };
  return (
    <EditorFrame ed={ed} caption="Global setting">
      <div class="groups">
        <Group caption="Time">
          <NumberField ed={ed} name="TimeStep" label={`${t('Time step')} [s]`} />
          <NumberField ed={ed} name="TimeInput" label={`${t('Time input')} [s]`} />
          <NumberField ed={ed} name="TimeOutput" label={`${t('Time output')} [s]`} />
        </Group>
        <Group caption="Directory">
          <TextField ed={ed} name="DirInput" label={t('Input')} />
          <TextField ed={ed} name="DirOutput" label={t('Output')} />
          <TextField ed={ed} name="DirTmp" label={t('Temp')} />
          <TextField ed={ed} name="DirHelp" label={t('Help')} />
        </Group>
        <Group caption="File">
          <WorkbookChoice ed={ed} name="XLSConfigCaster" label={t('Caster')} />
          <WorkbookChoice ed={ed} name="XLSSteel" label={t('Steel')} />
          <WorkbookChoice ed={ed} name="XLSTransient" label={t('Transient')} />
        </Group>
        <Group caption="Network">
          <TextField ed={ed} name="ServerIP" label={t('Server address')} />
          <NumberField ed={ed} name="ServerPort" label={t('Server port')} />
          <TextField ed={ed} name="ClientIP" label={t('Client address')} />
          <NumberField ed={ed} name="ClientPort" label={t('Client port')} />
        </Group>
        <Group caption="Language">
          <ChoiceField ed={ed} name="iLang" label={t('Language')} />
        </Group>
      </div>
      <div class="buttons">
        <button name="save" data-hint={t('Save configuration')} onClick={save}>{t('Save configuration')}</button>
        <span class="settings-file">{t('Settings workbook')}: {String(ed.data?.settingsFile ?? '')}</span>
      </div>
    </EditorFrame>
  );
}
