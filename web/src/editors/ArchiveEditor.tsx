// The archive of earlier fields ("Load Heats"): "Select files" lists the workbooks of the chosen
// folder; "Read file" reads the chosen result workbook as the model's field (only while no
// simulation runs), which every result view then shows; "Replay" recomputes a chosen channel log
// of the output folder (see ReplayPanel).
import { useState } from 'preact/hooks';
import { t } from '../i18n';
import { ChoiceField, EditorFrame, Group } from './fields';
import { ReplayPanel } from './ReplayPanel';
import { useEditor } from './useEditor';

export function ArchiveEditor() {
  const ed = useEditor('load-heats', { writeOnClose: false });
  const [files, setFiles] = useState<string[]>([]);
  const [chosen, setChosen] = useState<string[]>([]);
  const [shown, setShown] = useState<string | null>(null);
  const archived = shown ?? String(ed.data?.shown ?? '');
  const multi = ed.fields.MultiSelect === true;
  const outputFolder = 1; // the folder choice "Output", where the channel logs lie
  const log = Number(ed.fields.Folder) === outputFolder && chosen.length === 1 && chosen[0].startsWith('Heat') ? chosen[0] : null;

  const select = async () => {
    const answer = await ed.action<{ files: string[] }>('select');
    if (answer) {
      setFiles(answer.files);
      setChosen([]);
    }
  };
  const read = async () => {
    const answer = await ed.action<{ read: string[] }>('read', { files: chosen });
    if (answer) setShown(answer.read[answer.read.length - 1]);
  };
  const pick = (name: string) => {
    if (!multi) return setChosen([name]);
    setChosen(chosen.includes(name) ? chosen.filter((n) => n !== name) : [...chosen, name]);
  };

  return (
    <EditorFrame ed={ed} caption="Load Heats">
      <div class="groups">
        <Group caption="Folder">
          <ChoiceField ed={ed} name="Folder" label={t('Folder')} onValue={() => setFiles([])} />
          <label class="field" data-hint={t('Multi files select')}>
            <span>{t('Multi files select')}</span>
            <input
              type="checkbox"
              name="MultiSelect"
              checked={multi}
              onChange={(e) => {
                ed.set('MultiSelect', (e.target as HTMLInputElement).checked);
                setChosen(chosen.slice(0, 1));
              }}
            />
          </label>
          <div class="shown-field" data-shown={archived}>
            {t('Field shown')}: {archived || t('the running model')}
          </div>
          <div class="buttons">
            <button name="select" data-hint={t('Select files')} onClick={select}>{t('Select files')}</button>
            <button name="read" disabled={chosen.length === 0} data-hint={t('Read file')} onClick={read}>{t('Read file')}</button>
          </div>
        </Group>
        <Group caption="Files">
          <div class="file-list" role="listbox" aria-multiselectable={multi}>
            {files.length === 0 && <span class="field-note">{t('No files listed: press "Select files"')}</span>}
            {files.map((n) => (
              <button key={n} role="option" aria-selected={chosen.includes(n)} class={'file-entry' + (chosen.includes(n) ? ' chosen' : '')} onClick={() => pick(n)}>
                {n}
              </button>
            ))}
          </div>
        </Group>
        <Group caption="Replay">
          <ReplayPanel ed={ed} log={log} />
        </Group>
      </div>
    </EditorFrame>
  );
}
