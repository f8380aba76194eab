// The editors' shared controls: number fields with limits and step, choices, texts, read-only
// tables and pages. Each control shows its field's refusal or note from the server.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { t } from '../i18n';
import type { Editor } from './useEditor';

interface FieldProps {
  ed: Editor;
  name: string;
  label: string;
  hint?: string;
  readOnly?: boolean;
}

function FieldMessage({ ed, name }: { ed: Editor; name: string }) {
  const error = ed.errors[name];
  const note = ed.notes[name];
  if (error) return <span class="field-error" data-field-error={name}>{t(error)}</span>;
  if (note) return <span class="field-note">{t(note)}</span>;
  return null;
}

function Field(props: FieldProps & { children: ComponentChildren }) {
  return (
    <label class={'field' + (props.ed.errors[props.name] ? ' refused' : '')} data-hint={props.hint ?? props.label}>
      <span>{props.label}</span>
      {props.children}
      <FieldMessage ed={props.ed} name={props.name} />
    </label>
  );
}

/// A number within the field's limits (from the editor's "limits", or the props): a typed value
/// outside them is limited as the field would limit it; an empty field is refused at the field.
/// `digits` rounds what is shown (a computed length), never the value kept and written.
export function NumberField(props: FieldProps & { min?: number; max?: number; step?: number; digits?: number; onValue?: (v: number) => void }) {
  const { ed, name } = props;
  const [min, max, step] = ed.data?.limits?.[name] ?? [props.min, props.max, props.step];
  const kept = ed.fields[name] as number | undefined;
  const value = kept !== undefined && props.digits !== undefined ? Number(kept.toFixed(props.digits)) : kept;
  return (
    <Field {...props}>
      <input
        type="number"
        name={name}
        min={min}
        max={max}
        step={step ?? 'any'}
        readOnly={props.readOnly}
        value={value ?? ''}
        onChange={(e) => {
          const input = e.target as HTMLInputElement;
          const typed = Number(input.value);
          if (input.value.trim() === '' || !Number.isFinite(typed)) {
            ed.refuse(name, 'Not a number');
            return;
          }
          const limited = Math.min(max ?? Infinity, Math.max(min ?? -Infinity, typed));
          input.value = String(limited);
          ed.set(name, limited);
          props.onValue?.(limited);
        }}
      />
    </Field>
  );
}

/// One of the editor's "choices" (index from 0).
export function ChoiceField(props: FieldProps & { choices?: string[]; onValue?: (v: number) => void }) {
  const { ed, name } = props;
  const choices = props.choices ?? ed.data?.choices?.[name] ?? [];
  return (
    <Field {...props}>
      <select
        name={name}
        disabled={props.readOnly}
        value={String(ed.fields[name] ?? 0)}
        onChange={(e) => {
          const v = Number((e.target as HTMLSelectElement).value);
          ed.set(name, v);
          props.onValue?.(v);
        }}
      >
        {choices.map((c, i) => (
          <option key={i} value={i}>{t(c)}</option>
        ))}
      </select>
    </Field>
  );
}

export function TextField(props: FieldProps) {
  const { ed, name } = props;
  return (
    <Field {...props}>
      <input type="text" name={name} readOnly={props.readOnly} value={String(ed.fields[name] ?? '')} onChange={(e) => ed.set(name, (e.target as HTMLInputElement).value)} />
    </Field>
  );
}

/// A table shown only: header captions and rows of cells.
export function ReadOnlyTable({ columns, rows, name }: { columns: string[]; rows: (string | number)[][]; name?: string }) {
  return (
    <table class="grid" data-table={name}>
      <thead>
        <tr>{columns.map((c) => <th key={c}>{t(c)}</th>)}</tr>
      </thead>
      <tbody>
        {rows.map((r, i) => (
          <tr key={i}>{r.map((c, j) => <td key={j}>{typeof c === 'number' ? formatNumber(c) : c}</td>)}</tr>
        ))}
      </tbody>
    </table>
  );
}

export function formatNumber(v: number): string {
  return Number.isInteger(v) ? String(v) : v.toFixed(Math.abs(v) >= 100 ? 1 : 3).replace(/\.?0+$/, '');
}

/// Pages of an editor: one tab per page, one page shown.
export function Pages({ pages }: { pages: { caption: string; content: () => ComponentChildren }[] }) {
  const [shown, setShown] = useState(0);
  const page = pages[Math.min(shown, pages.length - 1)];
  return (
    <div class="pages">
      <div class="tabs" role="tablist">
        {pages.map((p, i) => (
          <button key={p.caption} role="tab" class={i === shown ? 'tab active' : 'tab'} aria-selected={i === shown} onClick={() => setShown(i)}>
            {t(p.caption)}
          </button>
        ))}
      </div>
      <div class="page">{page?.content()}</div>
    </div>
  );
}

/// The editor's frame: caption, groups of fields, buttons and the notice line.
export function EditorFrame({ ed, caption, children }: { ed: Editor; caption: string; children: ComponentChildren }) {
  return (
    <div class={`editor editor-${ed.name}`} data-editor={ed.name}>
      <h2>{t(caption)}</h2>
      {ed.data ? children : null}
      {ed.notice && (
        <div class={ed.notice.error ? 'notice error' : 'notice'} role="alert">
          {ed.notice.text}
        </div>
      )}
    </div>
  );
}

export function Group({ caption, children }: { caption: string; children: ComponentChildren }) {
  return (
    <fieldset class="group">
      <legend>{t(caption)}</legend>
      {children}
    </fieldset>
  );
}
