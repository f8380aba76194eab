// The message list: time, kind, code and text of every report of the run, filterable by kind.
// It exists for the whole run and is only hidden while another view is shown.
import { memo } from 'preact/compat';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Message } from '../api';
import { t } from '../i18n';

const KINDS: [string, string][] = [
  ['E', 'Error'],
  ['W', 'Warning'],
  ['M', 'Message'],
];

// Redrawn only when a message arrives or the view is shown or hidden, not at every status poll.
export const MessageList = memo(function MessageList({ messages, shown }: { messages: Message[]; shown: boolean }) {
  const [kinds, setKinds] = useState(new Set(['E', 'W', 'M']));
  const end = useRef<HTMLDivElement>(null);
  const rows = messages.filter((m) => kinds.has(m.kind));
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
      </div>
      <div class="list">
        <table>
          <thead>
            <tr>
              <th class="time">{t('Time')}</th>
              <th>{t('Kind')}</th>
              <th>{t('Code')}</th>
              <th>{t('Message')}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((m, i) => (
              <tr key={i} class={'kind-' + m.kind}>
                <td class="time">{m.time}</td>
                <td>{m.kind}</td>
                <td>{m.code}</td>
                <td>{m.text}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div ref={end} />
      </div>
    </div>
  );
});
