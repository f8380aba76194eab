// The replay of a heat from the archive view: "Replay" recomputes the chosen channel log
// (Heat….XLSX of the output folder) from molten steel beside the live run; while it runs a
// progress line shows the simulated time reached, and once done the report's table and the
// folder the report was written to.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ApiFailure, get, post } from '../api';
import { t } from '../i18n';
import type { Editor } from './useEditor';

interface ReplayQuantity {
  quantity: string;
  log: string;
  unit: string;
  largest: number | null;
  at: string;
  mean: number | null;
  tolerance: number | null;
  within: boolean;
}

interface ReplayState {
  id: number;
  state: 'idle' | 'running' | 'done' | 'failed';
  file: string;
  time: number;
  total: number;
  folder: string;
  quantities: ReplayQuantity[];
  message: string;
}

const number = (v: number | null) => (v === null ? '' : Number(v.toPrecision(3)).toString());

function clock(seconds: number) {
  const s = Math.round(seconds);
  return `${Math.floor(s / 3600)}:${String(Math.floor(s / 60) % 60).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

/// `log`: the chosen channel log of the output folder, or null when the choice is none.
export function ReplayPanel({ ed, log }: { ed: Editor; log: string | null }) {
  const [replay, setReplay] = useState<ReplayState | null>(null);
  const poll = useRef<number | undefined>(undefined);

  const load = async () => {
    const state = await get<ReplayState>('/api/replay');
    setReplay(state);
    if (state.state === 'running') poll.current = window.setTimeout(() => load().catch(() => undefined), 500);
  };
  useEffect(() => {
    load().catch(() => undefined);
    return () => window.clearTimeout(poll.current);
  }, []);

  const start = async () => {
    try {
      window.clearTimeout(poll.current);
      setReplay(await post<ReplayState>('/api/replay', { file: log }));
      ed.setNotice(null);
      poll.current = window.setTimeout(() => load().catch(() => undefined), 500);
    } catch (e) {
      ed.setNotice({ error: true, text: e instanceof ApiFailure ? `${e.error.code}: ${e.error.text}` : String(e) });
    }
  };

  const running = replay?.state === 'running';
  const share = replay && replay.total > 0 ? Math.min(1, replay.time / replay.total) : 0;
  return (
    <div class="replay" data-state={replay?.state ?? 'idle'}>
      <div class="buttons">
        <button
          name="replay"
          disabled={!log || running}
          data-hint={t("Replay the chosen heat's channel log from molten steel (its own folder; the live run is not touched)")}
          onClick={start}
        >
          {t('Replay')}
        </button>
      </div>
      {!log && !running && <div class="field-note">{t('Choose one channel log (Heat….XLSX) of the folder Output')}</div>}
      {running && (
        <div class="replay-progress" role="status">
          {t('Replay running')}: {replay.file} — {t('simulated')} {clock(replay.time)} / {clock(replay.total)} ({Math.round(share * 100)} %)
        </div>
      )}
      {replay?.state === 'failed' && (
        <div class="notice error" role="alert">
          {t('Replay failed')}: {replay.file}: {replay.message}
        </div>
      )}
      {replay?.state === 'done' && (
        <div class="replay-report">
          <div class="field-note">
            {t('Replay done')}: {replay.file}. {t('Report written to')} <code data-name="folder">{replay.folder}</code>
          </div>
          <table data-name="replay">
            <thead>
              <tr>
                <th>{t('Quantity')}</th>
                <th>{t('Unit')}</th>
                <th class="number">{t('Largest difference')}</th>
                <th class="number">{t('Mean difference')}</th>
                <th class="number">{t('Tolerance')}</th>
                <th>{t('Within tolerance')}</th>
                <th class="number">{t('Time of largest')}</th>
              </tr>
            </thead>
            <tbody>
              {replay.quantities.map((q) => (
                <tr key={q.log} data-log={q.log} class={q.within ? '' : 'outside'}>
                  <td>{q.quantity}</td>
                  <td>{q.unit}</td>
                  <td class="number">{number(q.largest)}</td>
                  <td class="number">{number(q.mean)}</td>
                  <td class="number">{number(q.tolerance)}</td>
                  <td>{q.within ? t('within') : t('outside')}</td>
                  <td class="number">{q.at}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
