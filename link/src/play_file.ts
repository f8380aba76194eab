// A casting history for the plant simulator: a CSV table whose first column is the time (seconds
// from the start, or a clock time hh:mm:ss or "YYYY-MM-DD hh:mm:ss" counted from the first row)
// and whose other columns are the model's input names (speed, tcast, level, zone1.flow, …), as
// in a transient file; a name's ":linear" or ":hold" is read and the value held between rows. A cell holds a number or a
// text; an empty cell keeps the column's previous value; the word "bad" gives the value a bad
// status (a failed sensor) until a later row has a value again. Lines starting with # are
// comments; "," or ";" separate the cells.
import { readFileSync } from 'node:fs';

export type Cell = { value: number | string } | { bad: true };

export interface PlayRow {
  time: number;
  cells: Map<string, Cell>;
}

export interface PlayFile {
  columns: string[];
  rows: PlayRow[];
}

function seconds(text: string, place: string): number {
  const dated = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}:\d{2}(?:\.\d+)?)$/.exec(text);
  if (dated) return Date.parse(`${dated[1]}T${dated[2]}Z`) / 1000;
  const clock = /^(\d{1,2}):(\d{2}):(\d{2}(?:\.\d+)?)$/.exec(text);
  if (clock) return Number(clock[1]) * 3600 + Number(clock[2]) * 60 + Number(clock[3]);
  const n = Number(text);
  if (text === '' || !Number.isFinite(n)) throw new Error(`${place}: time "${text}" is neither seconds nor hh:mm:ss`);
  return n;
}

function cell(text: string): Cell | undefined {
  const t = text.trim();
  if (t === '') return undefined;
  if (t.toLowerCase() === 'bad') return { bad: true };
  const n = Number(t);
  return { value: Number.isFinite(n) ? n : t };
}

export function parsePlayFile(text: string, file: string): PlayFile {
  const lines = text.split(/\r?\n/).map((l, i) => ({ l, n: i + 1 })).filter(({ l }) => l.trim() !== '' && !l.startsWith('#'));
  if (lines.length < 2) throw new Error(`${file}: needs a header and at least one row`);
  const separator = lines[0].l.includes(';') ? ';' : ',';
  const columns = lines[0].l.split(separator).map((c) => c.trim().replace(/:(linear|hold)$/i, ''));
  if (columns[0].toLowerCase() !== 'time') throw new Error(`${file}:${lines[0].n}: the first column must be "time"`);
  const rows: PlayRow[] = [];
  let first: number | undefined;
  for (const { l, n } of lines.slice(1)) {
    const parts = l.split(separator);
    if (parts.length > columns.length) throw new Error(`${file}:${n}: ${parts.length} cells, the header has ${columns.length}`);
    const t = seconds(parts[0].trim(), `${file}:${n}`);
    first ??= t;
    const time = t - first;
    if (rows.length > 0 && time < rows[rows.length - 1].time) throw new Error(`${file}:${n}: time goes back`);
    const cells = new Map<string, Cell>();
    parts.slice(1).forEach((p, i) => {
      const c = cell(p);
      if (c) cells.set(columns[i + 1], c);
    });
    rows.push({ time, cells });
  }
  return { columns: columns.slice(1), rows };
}

export function readPlayFile(file: string): PlayFile {
  return parsePlayFile(readFileSync(file, 'utf8'), file);
}
