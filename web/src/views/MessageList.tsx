// The message list: time, kind, code and text of every report of the run, filterable by kind.
// The solver's per-step progress line and the cooling zones' parameter dumps are hidden unless
// asked for (they would be most of the list), and a message that comes again is one row with a
// count, at the time it came last. The list exists for the whole run and is only hidden while
// another view is shown.
import { memo } from 'preact/compat';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Message } from '../api';
import { t } from '../i18n';

const KINDS: [string, string][] = [
  ['E', 'Error'],
  ['W', 'Warning'],
  ['M', 'Message'],
];

/// Codes of the detail lines: the solver's step line and the zones' parameter lines.
const DETAIL_CODES = new Set([113, 499]);

export const isDetail = (m: Message) => m.kind === 'M' && DETAIL_CODES.has(m.code);

export interface Row extends Message {
  count: number;
}

/// The shown messages, each distinct one once (at its last time) with how often it came.
export function collapse(messages: Message[], shown: (m: Message) => boolean): Row[] {
  const rows = new Map<string, Row>();
  for (const m of messages) {
    if (!shown(m)) continue;
    const key = `${m.kind}\u0000${m.code}\u0000${m.text}`;
    const before = rows.get(key);
    rows.delete(key); // re-inserted last: the map keeps the order of the last occurrences
    rows.set(key, { ...m, count: (before?.count ?? 0) + 1 });
  }
  return [...rows.values()];
}

// Redrawn only when a message arrives or the view is shown or hidden, not at every status poll.
export const MessageList = memo(function MessageList({ messages, shown }: { messages: Message[]; shown: boolean }) {
  const [kinds, setKinds] = useState(new Set(['E', 'W', 'M']));
  const [details, setDetails] = useState(false);
  const end = useRef<HTMLDivElement>(null);
  const rows = useMemo(
    () => collapse(messages, (m) => kinds.has(m.kind) && (details || !isDetail(m))),
    [messages, kinds, details],
  );
  const hidden = useMemo(() => (details ? 0 : messages.filter(isDetail).length), [messages, details]);
  useEffect(() => {
    if (shown) end.current?.scrollIntoView({ block: 'end' });
  }, [shown, rows.length]);
  const toggle = (kind: string) => {
    const next = new Set(kinds);
    if (next.has(kind)) next.delete(kind);
    else next.add(kind);
    setKinds(next);
  };
  return (
    <div class="message-list" style={{ display: shown ? undefined : 'none' }} data-hint={t('Show message, warning and error')}>
      <div class="filters">
        {KINDS.map(([kind, caption]) => (
          <label key={kind}>
            <input type="checkbox" data-kind={kind} checked={kinds.has(kind)} onChange={() => toggle(kind)} /> {t(caption)}
          </label>
        ))}
        <label data-hint={t('The solver\'s step line (113) and the cooling zones\' parameters (499)')}>
          <input type="checkbox" data-filter="details" checked={details} onChange={() => setDetails(!details)} /> {t('Step and detail lines')}
          {hidden > 0 && <span class="hidden-count"> ({hidden} {t('hidden')})</span>}
        </label>
      </div>
      <div class="list">
        <table>
          <thead>
            <tr>
              <th class="time">{t('Time')}</th>
              <th>{t('Kind')}</th>
              <th>{t('Code')}</th>
              <th>{t('Message')}</th>
              <th class="count">{t('Count')}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((m) => (
              <tr key={`${m.kind}${m.code}${m.text}`} class={'kind-' + m.kind}>
                <td class="time">{m.time}</td>
                <td>{m.kind}</td>
                <td>{m.code}</td>
                <td>{m.text}</td>
                <td class="count" data-count={m.count}>{m.count > 1 ? `× ${m.count}` : ''}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div ref={end} />
      </div>
    </div>
  );
});
