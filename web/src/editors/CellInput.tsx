// A number input inside a table cell, for editors whose fields form a table (composition, water
// data per face, distribution grid): limited like the number fields, refusals shown in the cell.
import { t } from '../i18n';
import type { Editor } from './useEditor';

export function CellInput({ ed, name, warn }: { ed: Editor; name: string; warn?: boolean }) {
  const [min, max, step] = ed.data?.limits?.[name] ?? [-Infinity, Infinity, 'any'];
  const error = ed.errors[name];
  return (
    <td class={(warn ? 'out-of-range' : '') + (error ? ' refused' : '')} title={error ? t(error) : undefined}>
      <input
        type="number"
        name={name}
        min={min}
        max={max}
        step={step}
        value={(ed.fields[name] as number | undefined) ?? ''}
        onChange={(e) => {
          const input = e.target as HTMLInputElement;
          const typed = Number(input.value);
          if (input.value.trim() === '' || !Number.isFinite(typed)) return ed.refuse(name, 'Not a number');
          const limited = Math.min(Number(max), Math.max(Number(min), typed));
          input.value = String(limited);
          ed.set(name, limited);
        }}
      />
      {error && <span class="field-error" data-field-error={name}>{t(error)}</span>}
    </td>
  );
}
