// The simulation panel's line on the transient file: how far "Transient File" has played it (row
// and time against the file's length), its end (the last row holds in a live run), a file that
// could not be played, and the rows and cells of the file that did not fit.
import { useEffect, useState } from 'preact/hooks';
import { get } from '../api';
import { t } from '../i18n';

interface Progress {
  state: 'idle' | 'playing' | 'ended' | 'failed';
  file: string;
  live: boolean;
  time: number;
  duration: number;
  row: number;
  rows: number;
  values: Record<string, string>;
  problems: string[];
}

const POLL_MS = 2000;

function clock(seconds: number): string {
  const s = Math.max(0, Math.round(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor(s / 60) % 60;
  const mm = h > 0 ? String(m).padStart(2, '0') : String(m);
  return `${h > 0 ? `${h}:` : ''}${mm}:${String(s % 60).padStart(2, '0')}`;
}

export function TransientProgress({ refresh }: { refresh: number }) {
  const [p, setP] = useState<Progress | null>(null);
  useEffect(() => {
    const read = () => get<Progress>('/api/transient').then(setP).catch(() => undefined);
    read();
    const timer = window.setInterval(read, POLL_MS);
    return () => window.clearInterval(timer);
  }, [refresh]);
  if (!p || p.state === 'idle') return null;
  const name = p.file.split('/').pop();
  const where = `${t('Row')} ${p.row} / ${p.rows} · ${clock(p.time)} / ${clock(p.duration)}`;
  const text =
    p.state === 'failed'
      ? `${name}: ${t('not played')}`
      : p.state === 'ended'
        ? `${name}: ${t('end of file')}${p.live ? `, ${t('the last row holds')}` : ''} (${where})`
        : `${name}: ${where}`;
  return (
    <div
      class="transient-progress"
      style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: '0.5em', maxWidth: '36em' }}
      data-state={p.state}
      data-row={p.row}
      data-hint={t('Transient input data')}
    >
      <progress max={1} value={p.duration > 0 ? Math.min(1, p.time / p.duration) : 1} />
      <span>{text}</span>
      {p.problems.length > 0 && (
        <details>
          <summary>{`${p.problems.length} ${t('rows or cells of the file did not fit')}`}</summary>
          <ul>
            {p.problems.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        </details>
      )}
    </div>
  );
}
