// The page's own failures go into the program's message list like every other report: a view
// that could not draw, a script error. A refusal of the program's API is not sent back, since
// the program reported it when it answered.
import { ApiFailure, post } from './api';

let last = '';

export function reportError(where: string, failure: unknown) {
  if (failure instanceof ApiFailure) return;
  const text = `${where}: ${failure instanceof Error ? failure.message : String(failure)}`;
  if (text === last) return;
  last = text;
  post('/api/client-error', { text }).catch(() => undefined);
}

/// A `catch` handler that reports the failure as one of `where`.
export const reportPageError = (where: string) => (failure: unknown) => reportError(where, failure);

/// Script errors that nothing caught.
export function reportUncaught() {
  window.addEventListener('error', (e) => reportError('Page', e.error ?? e.message));
  window.addEventListener('unhandledrejection', (e) => reportError('Page', e.reason));
}
