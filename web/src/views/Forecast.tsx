// The look-ahead: what the strand will do if the casting changes now. The operator sets the
// change (speed as a step or a ramp, casting temperature, cooling), the server runs a copy of the
// live model ahead on a thread of its own, and the view draws the lengths and surface
// temperatures over the horizon with the live values beside them. A run can be cancelled.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ApiFailure, get, post } from '../api';
import { t } from '../i18n';
import { drawChart } from '../plot';
import type { ViewProps } from './registry';

interface Measures {
  mlCenter: number | null;
  mlMax: number | null;
  poolCenter: number | null;
  poolMax: number | null;
  shellSR: number | null;
  shellLR: number | null;
  unbending: number | null;
  endCage: number | null;
  pyrometers: (number | null)[];
}

interface Series {
  time: number[];
  speed: number[];
  tcast: number[];
  mlCenter: (number | null)[];
  mlMax: (number | null)[];
  poolCenter: (number | null)[];
  poolMax: (number | null)[];
  shellSR: (number | null)[];
  shellLR: (number | null)[];
  unbending: (number | null)[];
  endCage: (number | null)[];
  pyrometers: (number | null)[][];
}

interface Result {
  ok: boolean;
  cancelled: boolean;
  error: string;
  machineEnd: number;
  limit: number;
  startSpeed: number;
  startTCast: number;
  step: number;
  output: number;
  wall: number;
  pyrometerPositions: number[];
  series: Series;
  crossings: { time: number; quantity: string; rising: boolean }[];
  messages: { kind: string; code: number; text: string }[];
}

interface Advice {
  ok: boolean;
  cancelled: boolean;
  error: string;
  found: boolean;
  speed: number;
  lowest: number;
  highest: number;
  limit: number;
  ml: number;
  forecasts: number;
  output: number;
}

interface Live {
  running: boolean;
  speed: number;
  tcast: number;
  now: Measures;
  machineEnd: number;
  pyrometerPositions: (number | null)[];
  speedRange: [number, number];
  partlyFilled: boolean;
  accuracy: string;
}

interface ForecastState {
  id: number;
  running: boolean;
  progress: number;
  phase: string;
  wantsAdvice: boolean;
  live: Live;
  result?: Result;
  advice?: Advice;
}

interface Inputs {
  speed: number;
  ramp: number;
  tcast: number;
  horizon: number;
  cooling: 'hold' | 'curve' | 'control';
  zones: string;
  limit: number;
  advice: boolean;
}


const minutes = (seconds: number) => `${Math.floor(seconds / 60)}:${String(Math.round(seconds % 60)).padStart(2, '0')}`;
const mm = (v: number | null | undefined, end: number) =>
  v === null || v === undefined ? '–' : v >= end ? t('beyond the machine end') : `${Math.round(v)} mm`;
const deg = (v: number | null | undefined) => (v === null || v === undefined ? '–' : `${v.toFixed(1)} °C`);
const shell = (v: number | null | undefined) => (v === null || v === undefined ? '–' : `${v.toFixed(1)} mm`);

/// "2=150; 5=40" into zone flows; null when a part does not read.
function parseZones(text: string): { loop: number; flow: number }[] | null {
  const zones = [];
  for (const part of text.split(/[;,]/).map((p) => p.trim()).filter((p) => p)) {
    const m = /^(\d+)\s*[=:]\s*(\d+(\.\d+)?)$/.exec(part);
    if (!m) return null;
    zones.push({ loop: Number(m[1]), flow: Number(m[2]) });
  }
  return zones;
}

function Field(props: { name: string; label: string; unit: string; value: number; step?: string; onValue: (v: number) => void }) {
  return (
    <label class="field">
      <span>{props.label}</span>
      <input
        type="number"
        name={props.name}
        step={props.step ?? 'any'}
        value={props.value}
        onChange={(e) => {
          const v = Number((e.target as HTMLInputElement).value);
          if (Number.isFinite(v)) props.onValue(v);
        }}
      />
      <em class="unit">{props.unit}</em>
    </label>
  );
}

export function Forecast({ refresh }: ViewProps) {
  const [state, setState] = useState<ForecastState | null>(null);
  const [inputs, setInputs] = useState<Inputs | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const lengths = useRef<HTMLDivElement>(null);
  const surface = useRef<HTMLDivElement>(null);
  const poll = useRef<number | null>(null);

  const load = async () => {
    const s = await get<ForecastState>('/api/forecast');
    setState(s);
    // The inputs start from the live run's values (or the last forecast's plan on return).
    setInputs(
      (old) =>
        old ?? {
          speed: Number(s.live.speed.toFixed(2)),
          ramp: 0,
          tcast: Number(s.live.tcast.toFixed(1)),
          horizon: 20,
          // As the live run cools: its cooling mode's loops closed (plant mode: flows as now).
          cooling: 'control',
          zones: '',
          limit: Math.round(s.live.machineEnd),
          advice: false,
        },
    );
    return s;
  };

  useEffect(() => {
    load().catch(() => undefined);
    return () => {
      if (poll.current !== null) window.clearTimeout(poll.current);
    };
  }, []);
  useEffect(() => {
    if (refresh > 0 && !state?.running) load().catch(() => undefined);
  }, [refresh]);

  // While a forecast runs its progress is polled; the timer stops when it ends.
  useEffect(() => {
    if (!state?.running) return;
    poll.current = window.setTimeout(() => load().catch(() => undefined), 500);
    return () => {
      if (poll.current !== null) window.clearTimeout(poll.current);
    };
  }, [state]);

  useEffect(() => {
    if (state) draw(state).catch(() => undefined);
  }, [state]);

  const draw = async (s: ForecastState) => {
    if (!lengths.current || !surface.current) return;
    const r = s.result;
    const x = r ? r.series.time.map((v) => v / 60) : [];
    const horizon = r ? r.series.time[r.series.time.length - 1] / 60 : (inputs?.horizon ?? 20);
    const limit = r?.limit ?? inputs?.limit ?? s.live.machineEnd;
    const liveX = [0];
    const layout = (title: string, y: string) => ({
      margin: { l: 70, r: 20, t: 36, b: 110 },
      title: { text: title, font: { size: 14 } },
      xaxis: { title: { text: t('Time from now [min]') }, range: [-0.5, Math.max(horizon, 1)] },
      yaxis: { title: { text: y } },
      legend: { orientation: 'h' as const, y: -0.3, yanchor: 'top' as const },
    });
    const lines = (y: (number | null)[], name: string, color: string, dash = 'solid') => ({
      type: 'scatter' as const, mode: 'lines' as const, x, y, name, line: { color, dash, width: 2 },
    });
    const now = (y: number | null, name: string, color: string) => ({
      type: 'scatter' as const, mode: 'markers' as const, x: liveX, y: [y], name,
      marker: { color, size: 11, symbol: 'diamond', line: { color: '#000', width: 1 } },
      showlegend: false,
    });
    const live = s.live.running ? s.live.now : null;
    await drawChart(
      lengths.current,
      [
        ...(r ? [
          lines(r.series.mlMax, t('Metallurgical length, maximum'), '#c0392b'),
          lines(r.series.mlCenter, t('Metallurgical length, centre'), '#c0392b', 'dot'),
          lines(r.series.poolMax, t('Liquid pool, maximum'), '#2874a6'),
          lines(r.series.poolCenter, t('Liquid pool, centre'), '#2874a6', 'dot'),
        ] : []),
        { type: 'scatter', mode: 'lines', x: [-0.5, Math.max(horizon, 1)], y: [limit, limit], name: t('Limit'), line: { color: '#7d3c98', dash: 'dash', width: 1.5 } },
        ...(live ? [now(live.mlMax, t('Live now'), '#c0392b'), now(live.poolMax, t('Live now'), '#2874a6')] : []),
      ],
      layout(t('Lengths from the meniscus'), t('Length [mm]')),
      { displaylogo: false, responsive: true },
    );
    const colors = ['#117a65', '#b9770e', '#6c3483', '#1f618d', '#a04000'];
    await drawChart(
      surface.current,
      [
        ...(r ? [
          lines(r.series.unbending, t('Unbending point'), '#17202a'),
          lines(r.series.endCage, t('End of cage'), '#7f8c8d'),
          ...r.series.pyrometers.map((p, i) => lines(p, `${t('Pyrometer')} ${i + 1} (${Math.round(r.pyrometerPositions[i])} mm)`, colors[i % colors.length])),
        ] : []),
        ...(live ? [
          now(live.unbending, t('Live now'), '#17202a'),
          now(live.endCage, t('Live now'), '#7f8c8d'),
          ...live.pyrometers.map((p, i) => now(p, t('Live now'), colors[i % colors.length])),
        ] : []),
      ],
      layout(t('Surface temperature'), t('Temperature [°C]')),
      { displaylogo: false, responsive: true },
    );
    lengths.current.setAttribute('data-points', String(x.length));
  };

  const start = async () => {
    if (!inputs) return;
    setNotice(null);
    const zones = parseZones(inputs.zones);
    if (zones === null) {
      setNotice(t('Zone flows: write loop=flow pairs, for example 2=150; 5=40'));
      return;
    }
    try {
      await post('/api/forecast/start', {
        speed: inputs.speed,
        ramp: inputs.ramp,
        tcast: inputs.tcast,
        horizon: inputs.horizon * 60,
        cooling: inputs.cooling,
        zones,
        limit: inputs.limit,
        advice: inputs.advice,
      });
      await load();
    } catch (e) {
      if (e instanceof ApiFailure) setNotice(`${e.error.code}: ${e.error.text}`);
    }
  };
  const cancel = async () => {
    await post('/api/forecast/cancel').catch(() => undefined);
    await load().catch(() => undefined);
  };

  if (!state || !inputs) return <div class="forecast" />;
  const set = (patch: Partial<Inputs>) => setInputs({ ...inputs, ...patch });
  const r = state.result;
  const end = r ? r.machineEnd : state.live.machineEnd;
  const last = r && r.series.time.length ? r.series.time.length - 1 : -1;
  const at = (series: (number | null)[] | undefined) => (series && last >= 0 ? series[last] : null);
  const live = state.live;
  const rows: [string, string, string][] = [
    [t('Casting speed'), `${live.speed.toFixed(2)} m/min`, r && last >= 0 ? `${r.series.speed[last].toFixed(2)} m/min` : '–'],
    [t('Casting temperature'), `${live.tcast.toFixed(1)} °C`, r && last >= 0 ? `${r.series.tcast[last].toFixed(1)} °C` : '–'],
    [t('Metallurgical length, maximum'), live.running ? mm(live.now.mlMax, end) : '–', mm(at(r?.series.mlMax), end)],
    [t('Metallurgical length, centre'), live.running ? mm(live.now.mlCenter, end) : '–', mm(at(r?.series.mlCenter), end)],
    [t('Liquid pool, maximum'), live.running ? mm(live.now.poolMax, end) : '–', mm(at(r?.series.poolMax), end)],
    [t('Shell at mould exit SR / LR'), live.running ? `${shell(live.now.shellSR)} / ${shell(live.now.shellLR)}` : '–', r && last >= 0 ? `${shell(at(r.series.shellSR))} / ${shell(at(r.series.shellLR))}` : '–'],
    [t('Surface at unbending point'), live.running ? deg(live.now.unbending) : '–', deg(at(r?.series.unbending))],
    [t('Surface at end of cage'), live.running ? deg(live.now.endCage) : '–', deg(at(r?.series.endCage))],
  ];
  const busy = state.running;
  const warnings = r ? r.messages.filter((m) => m.kind !== 'M') : [];
  return (
    <div class="forecast">
      <div class="groups">
        <fieldset>
          <legend>{t('Change from now')}</legend>
          <Field name="speed" label={t('Casting speed')} unit="m/min" step="0.01" value={inputs.speed} onValue={(v) => set({ speed: v })} />
          <Field name="ramp" label={t('Reached after')} unit={t('s (0: at once)')} step="10" value={inputs.ramp} onValue={(v) => set({ ramp: v })} />
          <Field name="tcast" label={t('Casting temperature')} unit="°C" step="1" value={inputs.tcast} onValue={(v) => set({ tcast: v })} />
          <label class="field">
            <span>{t('Secondary cooling')}</span>
            <select name="cooling" value={inputs.cooling} onChange={(e) => set({ cooling: (e.target as HTMLSelectElement).value as Inputs['cooling'] })}>
              <option value="control">{t('As the cooling mode in force, its loops closed')}</option>
              <option value="hold">{t('Water flows as now')}</option>
              <option value="curve">{t('Cooling curves at the new speed')}</option>
            </select>
          </label>
          <label class="field">
            <span>{t('Zone flows')}</span>
            <input type="text" name="zones" placeholder="2=150; 5=40" value={inputs.zones} onChange={(e) => set({ zones: (e.target as HTMLInputElement).value })} />
            <em class="unit">l/min</em>
          </label>
        </fieldset>
        <fieldset>
          <legend>{t('Look ahead')}</legend>
          <Field name="horizon" label={t('Horizon')} unit="min" step="1" value={inputs.horizon} onValue={(v) => set({ horizon: v })} />
          <Field name="limit" label={t('Length limit')} unit={t('mm from the meniscus')} step="100" value={inputs.limit} onValue={(v) => set({ limit: v })} />
          <label class="field check">
            <input type="checkbox" name="advice" checked={inputs.advice} onChange={(e) => set({ advice: (e.target as HTMLInputElement).checked })} />
            <span>{t('Speed advice')} ({live.speedRange[0].toFixed(2)} … {live.speedRange[1].toFixed(2)} m/min)</span>
          </label>
          <div class="buttons">
            <button name="forecast" disabled={busy || !live.running} onClick={start}>{t('Forecast')}</button>
            <button name="cancel" disabled={!busy} onClick={cancel}>{t('Cancel')}</button>
          </div>
          {live.accuracy && <div class="hint-line accuracy">{live.accuracy}</div>}
          {!live.running && <div class="hint-line">{t('A forecast starts from the running simulation: start one first.')}</div>}
          {live.running && live.partlyFilled && (
            <div class="hint-line">{t('The strand does not fill the machine yet (dummy bar or tail out): the forecast computes it full of strand.')}</div>
          )}
          <div class="progress" data-phase={state.phase}>
            <span style={{ width: `${state.phase === 'done' ? 100 : Math.round(state.progress * 100)}%` }} />
            <em>{busy ? `${t(state.phase === 'speed advice' ? 'Speed advice' : 'Forecast')} ${Math.round(state.progress * 100)} %` : state.phase ? t(state.phase) : ''}</em>
          </div>
        </fieldset>
        <fieldset class="outcome">
          <legend>{t('Live now and at the end of the horizon')}</legend>
          <table data-name="compare">
            <thead>
              <tr><th /><th>{t('Live now')}</th><th>{r && last >= 0 ? `${t('Forecast')} +${minutes(r.series.time[last])}` : t('Forecast')}</th></tr>
            </thead>
            <tbody>
              {rows.map(([name, now, then]) => (
                <tr key={name}><th>{name}</th><td>{now}</td><td>{then}</td></tr>
              ))}
            </tbody>
          </table>
        </fieldset>
      </div>
      {notice && <div class="notice error" role="alert">{notice}</div>}
      {r && !r.ok && !r.cancelled && <div class="notice error" role="alert">{t('Forecast failed')}: {r.error}</div>}
      {r && r.ok && (
        <div class="findings" data-name="findings">
          {r.crossings.length === 0 && <p>{t('No length reaches the limit within the horizon.')}</p>}
          {r.crossings.map((c) => (
            <p class={c.rising ? 'warn' : ''} key={`${c.quantity}-${c.time}`}>
              {c.quantity === 'metallurgical length' ? t('Metallurgical length') : t('Liquid pool')}{' '}
              {c.rising ? t('reaches the limit at') : t('falls back inside the limit at')} +{minutes(c.time)}
            </p>
          ))}
          {state.advice && (
            <p class={state.advice.ok && state.advice.found ? 'advice' : 'advice warn'} data-name="advice">
              {t('Speed advice')} ({state.advice.lowest.toFixed(2)} … {state.advice.highest.toFixed(2)} m/min):{' '}
              {!state.advice.ok
                ? state.advice.cancelled ? t('cancelled') : state.advice.error
                : state.advice.found
                  ? `${state.advice.speed.toFixed(2)} m/min — ${t('metallurgical length at the end')} ${Math.round(state.advice.ml)} mm (${state.advice.forecasts} ${t('forecasts, a point every')} ${state.advice.output.toFixed(0)} s)`
                  : t('no speed of the range keeps the metallurgical length inside the limit')}
            </p>
          )}
          <p class="small">
            {t('Computed in')} {r.wall.toFixed(1)} s; {t('time step')} {r.step.toFixed(2)} s, {t('a point every')} {r.output.toFixed(0)} s
            {warnings.length > 0 && (
              <span class="warn" title={warnings.map((m) => `${m.kind}${m.code} ${m.text}`).join('\n')}>
                ; {warnings.length} {t('warnings of the forecast model')}
              </span>
            )}
          </p>
        </div>
      )}
      <div class="charts">
        <div class="chart" ref={lengths} data-name="lengths" />
        <div class="chart" ref={surface} data-name="surface" />
      </div>
    </div>
  );
}
