// Captions and hints pass through the program's dictionary: a text not yet known is asked for
// (in one batch) and shown as it is until the answer arrives.
import { post } from './api';

const known = new Map<string, string>();
const pending = new Set<string>();
const listeners = new Set<() => void>();
let timer: number | undefined;

function flush() {
  timer = undefined;
  const texts = [...pending];
  pending.clear();
  post<{ texts: Record<string, string> }>('/api/texts', { texts })
    .then((answer) => {
      for (const [k, v] of Object.entries(answer.texts)) known.set(k, v);
      listeners.forEach((l) => l());
    })
    .catch(() => texts.forEach((t) => known.set(t, t)));
}

export function t(text: string): string {
  const shown = known.get(text);
  if (shown !== undefined) return shown;
  if (!pending.has(text)) {
    pending.add(text);
    if (timer === undefined) timer = window.setTimeout(flush, 0);
  }
  return text;
}

/// Forgets every translation (after a change of language) and asks again.
export function resetTexts() {
  const texts = [...known.keys()];
  known.clear();
  texts.forEach((text) => t(text));
}

export function onTexts(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
