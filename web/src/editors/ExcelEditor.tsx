// The workbook editor: a workbook of the configured folders, one tab per sheet, a grid with
// column letters and row numbers, the selected cell's reference, and the workbook written back
// whole under the name in the field. Leaving the editor writes nothing.
import { useState } from 'preact/hooks';
import { t } from '../i18n';
import { EditorFrame } from './fields';
import { useEditor } from './useEditor';

interface SheetData {
  name: string;
  columns: string[];
  cells: string[][];
}
interface FolderFiles {
  folder: string;
  files: string[];
}
interface FileRef {
  folder: string;
  name: string;
}

const key = (s: number, r: number, c: number) => `${s}:${r}:${c}`;

export function ExcelEditor() {
  const ed = useEditor('excel', { writeOnClose: false });
  const [file, setFile] = useState<FileRef>({ folder: 'Input', name: '' });
  const [source, setSource] = useState<FileRef | null>(null);
  const [sheets, setSheets] = useState<SheetData[]>([]);
  const [shown, setShown] = useState(0);
  const [selected, setSelected] = useState<[number, number]>([0, 0]);
  const [edits, setEdits] = useState<Map<string, string>>(new Map());
  const [choosing, setChoosing] = useState(false);
  const [folders, setFolders] = useState<FolderFiles[] | null>(null);
  const listed = folders ?? (ed.data?.folders as FolderFiles[] | undefined) ?? [];

  const read = async (f: FileRef = file) => {
    const answer = await ed.action<{ exists: boolean; sheets?: SheetData[]; folders?: FolderFiles[] }>('read', { file: f });
    if (!answer) return;
    if (!answer.exists) {
      if (answer.folders) setFolders(answer.folders);
      setChoosing(true);
      ed.setNotice({ error: true, text: t('The file does not exist: choose one') });
      return;
    }
    setSheets(answer.sheets ?? []);
    setSource(f);
    setShown(0);
    setSelected([0, 0]);
    setEdits(new Map());
  };
  const write = async () => {
    if (!source) return;
    const list = [...edits].map(([k, text]) => {
      const [sheet, row, col] = k.split(':').map(Number);
      return { sheet, row, col, text };
    });
    const answer = await ed.action<{ written: string; folders: FolderFiles[] }>('write', { source, file, edits: list });
    if (!answer) return;
    setFolders(answer.folders);
    setSource(file);
    setEdits(new Map());
    ed.setNotice({ error: false, text: `${t('Written')}: ${file.folder}/${answer.written}` });
  };
  const choose = (f: FileRef) => {
    setFile(f);
    setChoosing(false);
    read(f);
  };

  const sheet = sheets[shown];
  const [row, col] = selected;
  const valueAt = (r: number, c: number) => edits.get(key(shown, r, c)) ?? sheet?.cells[r]?.[c] ?? '';
  const edit = (text: string) => {
    const next = new Map(edits);
    next.set(key(shown, row, col), text);
    setEdits(next);
  };
  const reference = sheet ? `${sheet.columns[col]}${row + 1}` : '';
  // Arrow keys move the selection as in a spreadsheet; Enter edits the cell, and Enter in the
  // edit line goes down one row.
  const focusCell = () => (document.querySelector('.editor-excel input[name="cell"]') as HTMLInputElement | null)?.focus();
  const move = (dr: number, dc: number) => {
    if (!sheet) return;
    const r = Math.min(sheet.cells.length - 1, Math.max(0, row + dr));
    const c = Math.min(sheet.columns.length - 1, Math.max(0, col + dc));
    setSelected([r, c]);
  };
  const gridKey = (e: KeyboardEvent) => {
    const step: Record<string, [number, number]> = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
    if (step[e.key]) {
      e.preventDefault();
      move(...step[e.key]);
    } else if (e.key === 'Enter' || e.key === 'F2') {
      e.preventDefault();
      focusCell();
    }
  };

  return (
    <EditorFrame ed={ed} caption="Excel">
      <div class="file-bar">
        <select name="folder" value={file.folder} onChange={(e) => setFile({ ...file, folder: (e.target as HTMLSelectElement).value })}>
          {['Input', 'Output', 'Temp'].map((f) => (
            <option key={f} value={f}>{t(f)}</option>
          ))}
        </select>
        <input type="text" name="file" placeholder={t('File name')} value={file.name} onChange={(e) => setFile({ ...file, name: (e.target as HTMLInputElement).value })} />
        <button name="choose" data-hint={t('Choose a file')} onClick={() => setChoosing(!choosing)}>...</button>
        <button name="read" data-hint={t('Read the workbook')} onClick={() => read()}>{t('Read')}</button>
        <button name="write" disabled={!source} data-hint={t('Write the workbook under the name in the field')} onClick={write}>{t('Write')}</button>
        {edits.size > 0 && <span class="field-note">{edits.size} {t('changed cells')}</span>}
      </div>
      {choosing && (
        <div class="file-choice">
          {listed.map((f) => (
            <div key={f.folder} class="file-folder">
              <h4>{t(f.folder)}</h4>
              {f.files.length === 0 && <span class="field-note">–</span>}
              {f.files.map((n) => (
                <button key={n} class="file-entry" onClick={() => choose({ folder: f.folder, name: n })}>{n}</button>
              ))}
            </div>
          ))}
        </div>
      )}
      {sheet && (
        <div class="workbook">
          <div class="tabs" role="tablist">
            {sheets.map((s, i) => (
              <button key={s.name} role="tab" class={i === shown ? 'tab active' : 'tab'} onClick={() => { setShown(i); setSelected([0, 0]); }}>
                {s.name}
              </button>
            ))}
          </div>
          <div class="cell-bar">
            <span class="reference" data-reference>{reference}</span>
            <input
              type="text"
              name="cell"
              value={valueAt(row, col)}
              onInput={(e) => edit((e.target as HTMLInputElement).value)}
              onKeyDown={(e) => {
                if (e.key !== 'Enter') return;
                move(1, 0);
                (document.querySelector('.editor-excel .sheet-grid') as HTMLElement | null)?.focus();
              }}
            />
          </div>
          <div class="sheet-grid" tabIndex={0} onKeyDown={gridKey}>
            <table class="cells">
              <thead>
                <tr>
                  <th />
                  {sheet.columns.map((c, i) => (
                    <th key={c} data-col={i} class={i === col ? 'sel' : ''}>{c}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {sheet.cells.map((cells, r) => (
                  <tr key={r}>
                    <th class={r === row ? 'sel' : ''}>{r + 1}</th>
                    {cells.map((_, c) => (
                      <td
                        key={c}
                        class={(r === row && c === col ? 'selected ' : '') + (edits.has(key(shown, r, c)) ? 'edited' : '')}
                        onClick={() => setSelected([r, c])}
                        onDblClick={focusCell}
                      >
                        {valueAt(r, c)}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      )}
    </EditorFrame>
  );
}
