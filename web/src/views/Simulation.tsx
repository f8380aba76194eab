// The simulation panel: time parameters and the pace against the wall clock, casting and
// calculation mode, Start / Stop / Change, the run's file operations, and the live chart of the
// cast length and the surface temperature.
// The controls mirror the model: loaded on opening, stored on Start, Change and on leaving.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ApiFailure, get, post, type Pace, type UiInfo } from '../api';
import { t } from '../i18n';
import { paceText } from '../pace';
import { drawChart } from '../plot';
import { reportPageError } from '../pageErrors';
import { TransientProgress } from './TransientProgress';
import { CoolingModeField } from './CoolingControl';
import type { ViewProps } from './registry';

interface Controls {
  timeStep: number;
  timeInput: number;
  timeOutput: number;
  castingMode: number;
  calculationMode: number;
  transientFile: string;
  pace: Pace;
  /// Simulated seconds of a catch-up; 0: until the steady state.
  catchUpTime: number;
}

interface PanelAnswer {
  controls: Controls;
  running: boolean;
  refused?: { code: number; text: string };
  file?: string;
  /// Where "Save result" or "Write boundary" wrote.
  folder?: string;
}

interface Chart {
  castLength: number;
  x: number[];
  y: number[];
}

function NumberField(props: {
  name: keyof Controls;
  label: string;
  hint: string;
  value: number;
  min?: number;
  max?: number;
  onValue: (v: number) => void;
}) {
  const limit = (v: number) => Math.min(props.max ?? Infinity, Math.max(props.min ?? 0, v));
  return (
    <label class="field" data-hint={props.hint}>
      <span>{props.label}</span>
      <input
        type="number"
        name={props.name}
        step="any"
        min={props.min}
        max={props.max}
        value={props.value}
        onChange={(e) => {
          const input = e.target as HTMLInputElement;
          const v = Number(input.value);
          const limited = Number.isFinite(v) && input.value !== '' ? limit(v) : props.value;
          input.value = String(limited);
          props.onValue(limited);
        }}
      />
    </label>
  );
}

export function Simulation({ refresh, running: runningNow, pace }: ViewProps) {
  const [ui, setUi] = useState<UiInfo | null>(null);
  const [controls, setControls] = useState<Controls | null>(null);
  const [running, setRunning] = useState(false);
  const [notice, setNotice] = useState<{ error: boolean; text: string } | null>(null);
  const [files, setFiles] = useState<string[]>([]);
  const chart = useRef<HTMLDivElement>(null);
  const latest = useRef<Controls | null>(null);
  if (controls) latest.current = controls;

  // The casting mode as last loaded: sent back only when the user chose another one, so that a
  // phase the run was told to enter meanwhile (transient file, plant link) is not undone.
  const loadedMode = useRef<number | null>(null);
  const stored = (c: Controls) => {
    if (c.castingMode !== loadedMode.current) return c;
    const { castingMode: _unchanged, ...rest } = c;
    return rest;
  };

  const apply = (a: PanelAnswer) => {
    loadedMode.current = a.controls.castingMode;
    setControls(a.controls);
    setRunning(a.running);
  };

  const draw = async () => {
    const data = await get<Chart>('/api/simulation/chart');
    if (!chart.current) return;
    await drawChart(
      chart.current,
      [
        { type: 'bar', orientation: 'h', x: [data.castLength], y: [0], width: [0.5], name: t('Strand'), marker: { color: '#5d6d7e' }, hovertemplate: `${t('Casting length')}: %{x:.0f} mm<extra></extra>` },
        { type: 'scatter', mode: 'lines', x: data.x, y: data.y, name: t('Temperature'), yaxis: 'y2', line: { color: '#c0392b' } },
      ],
      {
        margin: { l: 60, r: 70, t: 20, b: 50 },
        xaxis: { title: { text: t('Length [mm]') }, rangemode: 'tozero' },
        yaxis: { title: { text: t('Strand') }, range: [-1, 1], showticklabels: false },
        yaxis2: { title: { text: t('Temperature [°C]') }, overlaying: 'y', side: 'right' },
        legend: { orientation: 'h', y: 1.08 },
      },
    );
    if (!chart.current) return; // the panel was left while the chart was drawn
    chart.current.setAttribute('data-points', String(data.x.length));
    chart.current.setAttribute('data-cast-length', String(data.castLength));
  };

  useEffect(() => {
    get<UiInfo>('/api/ui').then(setUi).catch(() => undefined);
    get<{ files: string[] }>('/api/files/input').then((f) => setFiles(f.files)).catch(() => undefined);
    post<PanelAnswer>('/api/simulation/open').then(apply).catch(() => undefined);
    draw().catch(reportPageError('Simulation chart'));
    // Leaving the view stores the controls, as closing the panel does; so does closing the page.
    const close = () => {
      if (latest.current) post('/api/simulation/close', stored(latest.current), true).catch(() => undefined);
      latest.current = null;
    };
    window.addEventListener('pagehide', close);
    return () => {
      window.removeEventListener('pagehide', close);
      close();
    };
  }, []);

  useEffect(() => {
    if (refresh > 0) draw().catch(reportPageError('Simulation chart'));
  }, [refresh]);
  useEffect(() => setRunning(runningNow), [runningNow]);

  const act = async (action: string, withControls: boolean) => {
    setNotice(null);
    try {
      const a = await post<PanelAnswer>(`/api/simulation/${action}`, withControls && controls ? stored(controls) : {});
      apply(a);
      if (a.refused) setNotice({ error: true, text: `${a.refused.code}: ${a.refused.text}` });
      else if (a.file) setNotice({ error: false, text: `${t('Save result to file')}: ${a.file} (${t('folder')} ${a.folder})` });
      else if (action === 'save-boundary') setNotice({ error: false, text: `${t('Boundary conditions written to')} ${a.folder}` });
      if (action === 'start') draw().catch(reportPageError('Simulation chart'));
    } catch (e) {
      if (e instanceof ApiFailure) setNotice({ error: true, text: `${e.error.code}: ${e.error.text}` });
    }
  };

  // The chart's element exists from the first drawing on, so that the chart is drawn at once,
  // whether a run goes on or not; the controls follow when the model has answered.
  // The same children in the same places before and after: the chart element is kept, drawn.
  const chartElement = <div class="chart" ref={chart} />;
  if (!controls || !ui)
    return (
      <div class="simulation">
        <div class="groups" />
        {false}
        {chartElement}
      </div>
    );
  const set = (patch: Partial<Controls>) => setControls({ ...controls, ...patch });
  const [stepMin, stepMax] = ui.timeStepLimits;
  return (
    <div class="simulation">
      <div class="groups">
        <fieldset>
          <legend>{t('Time')}</legend>
          <NumberField name="timeStep" label={t('Time step')} hint={t('Time step of expilicit method') + ' [s]'} value={controls.timeStep} min={stepMin} max={stepMax} onValue={(v) => set({ timeStep: v })} />
          <NumberField name="timeInput" label={t('Time input')} hint={t('Time input') + ' [s]'} value={controls.timeInput} onValue={(v) => set({ timeInput: v })} />
          <NumberField name="timeOutput" label={t('Time output')} hint={t('Time output') + ' [s]'} value={controls.timeOutput} onValue={(v) => set({ timeOutput: v })} />
          <label class="field" data-hint={t('Pace of the simulation against the wall clock')}>
            <span>{t('Pace')}</span>
            <select name="pace" value={controls.pace} onChange={(e) => set({ pace: (e.target as HTMLSelectElement).value as Pace })}>
              {ui.paces.map((p) => (
                <option key={p.name} value={p.name}>{p.text}</option>
              ))}
            </select>
          </label>
          <NumberField name="catchUpTime" label={t('Catch-up time')} hint={t('Simulated time of a catch-up, 0: until the steady state') + ' [s]'} value={controls.catchUpTime} onValue={(v) => set({ catchUpTime: v })} />
          <div class="pace-now" data-hint={t('Pace of the simulation against the wall clock')} data-state={pace?.state ?? ''}>
            {paceText(pace)}
          </div>
        </fieldset>
        <fieldset>
          <legend>{t('Mode')}</legend>
          <label class="field" data-hint={t('Casting mode')}>
            <span>{t('Casting mode')}</span>
            <select name="castingMode" value={controls.castingMode} onChange={(e) => set({ castingMode: Number((e.target as HTMLSelectElement).value) })}>
              {ui.castingModes.map((c, i) => (
                <option key={i} value={i}>{c}</option>
              ))}
            </select>
          </label>
          <label class="field" data-hint={t('Calculation mode')}>
            <span>{t('Calculation mode')}</span>
            <select name="calculationMode" value={controls.calculationMode} onChange={(e) => set({ calculationMode: Number((e.target as HTMLSelectElement).value) })}>
              {ui.calculationModes.map((c, i) => (
                <option key={i} value={i}>{c}</option>
              ))}
            </select>
          </label>
          <label class="field" data-hint={t('Transient input data')}>
            <span>{t('Transient input data')}</span>
            <select name="transientFile" value={controls.transientFile} onChange={(e) => set({ transientFile: (e.target as HTMLSelectElement).value })}>
              <option value="">–</option>
              {[...new Set([...files, controls.transientFile].filter((f) => f))].map((f) => (
                <option key={f} value={f}>{f}</option>
              ))}
            </select>
          </label>
          <TransientProgress refresh={refresh} />
          <CoolingModeField refresh={refresh} />
        </fieldset>
        <fieldset>
          <legend>{t('Simulation')}</legend>
          <div class="buttons">
            <button name="start" disabled={running} data-hint={t('Start of simulation')} onClick={() => act('start', true)}>{t('Start')}</button>
            <button name="stop" disabled={!running} data-hint={t('Stop of simulation')} onClick={() => act('stop', false)}>{t('Stop')}</button>
            <button name="change" disabled={!running} data-hint={t('Change of data of simulation')} onClick={() => act('change', true)}>{t('Change')}</button>
          </div>
          <div class="buttons">
            <button name="erase" data-hint={t('Erase temporary data')} onClick={() => act('erase', false)}>{t('Erase data')}</button>
            <button name="save-result" data-hint={t('Save result to file')} onClick={() => act('save-result', false)}>{t('Save result')}</button>
            <button name="save-boundary" data-hint={t('Write to boundary condition')} onClick={() => act('save-boundary', false)}>{t('Write boundary')}</button>
          </div>
        </fieldset>
      </div>
      {notice && (
        <div class={notice.error ? 'notice error' : 'notice'} role="alert">
          {notice.text}
        </div>
      )}
      {chartElement}
    </div>
  );
}
