// The editors' common frame on the page: the controls are loaded from the model when the editor
// opens and written back when it is left (another view chosen, the browser's back button, the
// page closed), all or nothing; the server answers per field why a value was refused or that it
// was limited.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ApiFailure, post } from '../api';

export type Fields = Record<string, unknown>;
export type Limits = [number, number, number];

export interface EditorData {
  fields: Fields;
  limits?: Record<string, Limits>;
  choices?: Record<string, string[]>;
  [part: string]: unknown;
}

interface WriteAnswer extends EditorData {
  notes?: Record<string, string>;
}

export interface Editor {
  name: string;
  data: EditorData | null;
  fields: Fields;
  errors: Record<string, string>;
  notes: Record<string, string>;
  /// A refusal or failure of the last write or action, for the editor's notice line.
  notice: { error: boolean; text: string } | null;
  setNotice(n: { error: boolean; text: string } | null): void;
  set(name: string, value: unknown): void;
  /// Marks a field refused on the page (for example an empty number field).
  refuse(name: string, text: string | null): void;
  /// Writes the fields now (the editors whose changes apply at once).
  write(fields?: Fields): Promise<boolean>;
  /// A button's action route; answer fields replace the shown ones.
  action<T extends object = Record<string, unknown>>(button: string, body?: object): Promise<T | null>;
}

export interface EditorOptions {
  /// False for editors whose leaving writes nothing (their buttons write); a function decides
  /// from the editor's data at the moment it is left (read-only during a run: nothing to write).
  writeOnClose?: boolean | ((data: EditorData | null) => boolean);
}

export function useEditor(name: string, options: EditorOptions = {}): Editor {
  const writeOnClose = options.writeOnClose ?? true;
  const [data, setData] = useState<EditorData | null>(null);
  const [fields, setFields] = useState<Fields>({});
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [notes, setNotes] = useState<Record<string, string>>({});
  const [notice, setNotice] = useState<{ error: boolean; text: string } | null>(null);
  const latest = useRef<Fields | null>(null);
  const shownData = useRef<EditorData | null>(null);
  const base = `/api/editor/${name}`;

  const show = (d: EditorData) => {
    shownData.current = d;
    setData(d);
    setFields(d.fields);
    latest.current = d.fields;
  };
  // A refusal is said in the notice line, and per field when fields did not fit.
  const failed = (e: unknown) => {
    setNotice({ error: true, text: e instanceof ApiFailure ? `${e.error.code}: ${e.error.text}` : String(e) });
    if (e instanceof ApiFailure && e.refusal) {
      setErrors(e.refusal.errors ?? {});
      setNotes(e.refusal.notes ?? {});
    }
  };

  useEffect(() => {
    post<EditorData>(`${base}/open`).then(show).catch(failed);
    let closed = false;
    const close = () => {
      if (closed) return;
      closed = true;
      const writes = typeof writeOnClose === 'function' ? writeOnClose(shownData.current) : writeOnClose;
      const body = writes && latest.current ? { fields: latest.current } : {};
      post(`${base}/close`, body, true).catch(() => undefined);
    };
    window.addEventListener('pagehide', close);
    return () => {
      window.removeEventListener('pagehide', close);
      close();
    };
  }, [name]);

  const set = (field: string, value: unknown) => {
    const next = { ...(latest.current ?? fields), [field]: value };
    latest.current = next;
    setFields(next);
    if (errors[field]) refuse(field, null);
  };
  const refuse = (field: string, text: string | null) =>
    setErrors((e) => {
      const next = { ...e };
      if (text === null) delete next[field];
      else next[field] = text;
      return next;
    });

  // Answers can come back out of order on a loaded server: only the answer to the last request
  // sent shows its fields, so that an older one cannot undo what was typed since.
  const sent = useRef(0);
  const newest = (id: number) => id === sent.current;

  const write = async (f?: Fields) => {
    setNotice(null);
    const id = ++sent.current;
    try {
      const answer = await post<WriteAnswer>(base, { fields: f ?? latest.current ?? fields });
      if (!newest(id)) return true;
      show(answer);
      setErrors({});
      setNotes(answer.notes ?? {});
      return true;
    } catch (e) {
      failed(e);
      return false;
    }
  };

  const action = async <T extends object>(button: string, body: object = {}) => {
    setNotice(null);
    const id = ++sent.current;
    try {
      const answer = await post<T & { fields?: Fields }>(`${base}/${button}`, { fields: latest.current ?? fields, ...body });
      setErrors({});
      if (answer.fields && newest(id)) {
        const next = { ...(latest.current ?? fields), ...answer.fields };
        latest.current = next;
        setFields(next);
      }
      return answer as T;
    } catch (e) {
      failed(e);
      return null;
    }
  };

  return { name, data, fields, errors, notes, notice, setNotice, set, refuse, write, action };
}
