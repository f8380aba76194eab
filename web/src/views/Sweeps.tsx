// The sweeps in the output folder: each parameter study with its progress, and for the one
// chosen its plots (each figure against the first factor, a line per value of the second) and
// its table, a row per point. The list follows a running sweep every few seconds.
import { useEffect, useState } from 'preact/hooks';
import { get } from '../api';
import { t } from '../i18n';
import type { ViewProps } from './registry';

interface SweepState {
  name: string;
  points: number;
  complete: number;
  failed: number;
  running: number;
  finished: boolean;
  elapsed: number;
  plots: string[];
}

interface Details {
  state: SweepState;
  table: { columns: string[]; rows: string[][] };
  plots: string[];
}

const POLL_MS = 4000;

function duration(s: number): string {
  const t = Math.round(s);
  const h = Math.floor(t / 3600), m = Math.floor(t / 60) % 60, sec = t % 60;
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${String(sec).padStart(2, '0')}` : `${m}:${String(sec).padStart(2, '0')}`;
}

/// A figure as the table shows it: at most four decimals, the file keeps them all.
function cellText(c: string): string {
  if (c === '' || !/^-?\d/.test(c)) return c;
  const v = Number(c);
  return Number.isFinite(v) ? String(Math.round(v * 1e4) / 1e4) : c;
}

function progressText(s: SweepState): string {
  const parts = [`${s.complete}/${s.points} ${t('complete')}`];
  if (s.running > 0 && !s.finished) parts.push(`${s.running} ${t('running')}`);
  if (s.failed > 0) parts.push(`${s.failed} ${t('failed')}`);
  parts.push(duration(s.elapsed));
  return parts.join(', ');
}

export function Sweeps(_: ViewProps) {
  const [sweeps, setSweeps] = useState<SweepState[] | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [details, setDetails] = useState<Details | null>(null);
  const [plot, setPlot] = useState<string | null>(null);
  const [tick, setTick] = useState(0);
  const [error, setError] = useState('');

  useEffect(() => {
    const timer = setInterval(() => setTick((n) => n + 1), POLL_MS);
    return () => clearInterval(timer);
  }, []);
  useEffect(() => {
    get<{ sweeps: SweepState[] }>('/api/sweeps')
      .then((r) => {
        setSweeps(r.sweeps);
        setChosen((c) => c ?? r.sweeps[0]?.name ?? null);
      })
      .catch((e) => setError(String(e)));
  }, [tick]);
  useEffect(() => {
    if (!chosen) return;
    get<Details>(`/api/sweeps/${encodeURIComponent(chosen)}`)
      .then((d) => {
        setDetails(d);
        setPlot((p) => (p && d.plots.includes(p) ? p : d.plots[0] ?? null));
      })
      .catch((e) => setError(String(e)));
  }, [chosen, tick]);

  const base = chosen ? `/api/sweeps/${encodeURIComponent(chosen)}/plots/` : '';
  return (
    <div class="sweeps" style={{ display: 'flex', gap: '10px', padding: '10px', height: '100%', boxSizing: 'border-box' }}>
      <div style={{ width: '240px', flex: 'none', overflowY: 'auto' }}>
        <h3 style={{ margin: '0 0 6px' }}>{t('Sweeps')}</h3>
        {error && <p class="error">{error}</p>}
        {sweeps && sweeps.length === 0 && (
          <p>{t('No sweep in the output folder yet: tavora sweep PLAN computes one.')}</p>
        )}
        <ul class="sweep-list" style={{ listStyle: 'none', padding: 0, margin: 0 }}>
          {sweeps?.map((s) => (
            <li key={s.name}>
              <button
                class={s.name === chosen ? 'active' : ''}
                style={{ width: '100%', textAlign: 'left', margin: '2px 0', padding: '4px 6px',
                  fontWeight: s.name === chosen ? 'bold' : 'normal' }}
                onClick={() => setChosen(s.name)}>
                {s.name}
                <br />
                <small>{progressText(s)}</small>
              </button>
            </li>
          ))}
        </ul>
      </div>
      {details && (
        <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: '8px', overflow: 'hidden' }}>
          <div>
            <strong>{details.state.name}</strong>: {progressText(details.state)}
            {!details.state.finished && <em> ({t('computing')})</em>}
          </div>
          <div class="sweep-plots" style={{ display: 'flex', flexWrap: 'wrap', gap: '4px' }}>
            {details.plots.map((p) => (
              <button key={p} onClick={() => setPlot(p)} style={{ fontWeight: p === plot ? 'bold' : 'normal' }}>
                {p}
              </button>
            ))}
          </div>
          {plot && (
            <div style={{ flex: 'none' }}>
              <img class="sweep-plot" src={`${base}${plot}.svg?${tick}`} alt={plot}
                style={{ maxWidth: '100%', maxHeight: '46vh', background: '#fff', border: '1px solid #ccd' }} />
              <div>
                <a href={`${base}${plot}.png`} target="_blank">PNG</a> · <a href={`${base}${plot}.svg`} target="_blank">SVG</a>
              </div>
            </div>
          )}
          <div style={{ flex: 1, overflow: 'auto', background: '#fff', border: '1px solid #ccd' }}>
            <table class="sweep-table" style={{ borderCollapse: 'collapse', fontSize: '12px' }}>
              <thead>
                <tr>
                  {details.table.columns.map((c) => (
                    <th key={c} style={{ position: 'sticky', top: 0, background: '#eef', padding: '2px 6px', whiteSpace: 'nowrap' }}>{c}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {details.table.rows.map((r, i) => (
                  <tr key={i}>
                    {r.map((c, j) => (
                      <td key={j} style={{ padding: '1px 6px', whiteSpace: 'nowrap', textAlign: /^-?\d/.test(c) ? 'right' : 'left' }}>
                        {cellText(c)}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      )}
    </div>
  );
}
