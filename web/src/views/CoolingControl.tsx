// The cooling control as the views show it: the mode choice of the simulation panel, the mode
// line of the home view, the control page of the secondary-cooling editor (per zone target,
// computed surface temperature, set-point and actual flow, the set-points over the run, the
// targets and loop parameters with their ranges) and the overlay of the three-band graph.
import { useEffect, useState } from 'preact/hooks';
import { ApiFailure, get, post } from '../api';
import { Chart } from '../editors/Chart';
import { formatNumber } from '../editors/fields';
import { t } from '../i18n';

export type CoolingMode = 'plant' | 'curve' | 'dynamic' | 'target' | 'length';

export interface ZoneControl {
  zone: number;
  name: string;
  target: number;
  computed: number;
  setPoint: number;
  flow: number;
  curve: number;
  low: number;
  high: number;
  atLimit: number;
  start: number;
  end: number;
}

interface Key {
  key: string;
  text: string;
  unit: string;
  min: number;
  max: number;
}

export interface ControlAnswer {
  mode: CoolingMode;
  requested: CoolingMode;
  running: boolean;
  fallback: boolean;
  fallbackReason: string;
  output: number;
  time: number;
  speed: number;
  speedRange: string;
  metallurgicalLength: number;
  lengthTarget: number;
  targetShift: number;
  zonesAtLimit: number[];
  zones: ZoneControl[];
  modes: { name: CoolingMode; text: string }[];
  parameters: {
    values: Record<string, number>;
    zones: Record<string, number>[];
    keys: Key[];
    zoneKeys: Key[];
  };
  history?: { time: number[]; setPoint: number[][]; flow: number[][]; computed: number[][] };
}

/// The control's state, fetched at every refresh (and every `poll` ms when given).
export function useControl(refresh: number, history = false, poll = 0) {
  const [control, setControl] = useState<ControlAnswer | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    get<ControlAnswer>(`/api/control${history ? '?history=1' : ''}`)
      .then(setControl)
      .catch(() => undefined);
  }, [refresh, tick]);
  useEffect(() => {
    if (!poll) return undefined;
    const timer = window.setInterval(() => setTick((n) => n + 1), poll);
    return () => window.clearInterval(timer);
  }, [poll]);
  return [control, () => setTick((n) => n + 1)] as const;
}

function modeText(c: ControlAnswer, mode: CoolingMode) {
  return c.modes.find((m) => m.name === mode)?.text ?? mode;
}

/// The simulation panel's choice: taken by a running simulation at its next output.
export function CoolingModeField({ refresh }: { refresh: number }) {
  const [control, reload] = useControl(refresh, false, 3000);
  const [error, setError] = useState('');
  if (!control) return null;
  const choose = async (mode: string) => {
    setError('');
    try {
      await post('/api/control', { mode });
    } catch (e) {
      if (e instanceof ApiFailure) setError(`${e.error.code}: ${e.error.text}`);
    }
    reload();
  };
  return (
    <>
      <label class="field" data-hint={t('Who sets the flows of the cooling zones')}>
        <span>{t('Cooling mode')}</span>
        <select name="coolingMode" value={control.requested} onChange={(e) => void choose((e.target as HTMLSelectElement).value)}>
          {control.modes.map((m) => (
            <option key={m.name} value={m.name}>{m.text}</option>
          ))}
        </select>
      </label>
      <div class="cooling-now" data-mode={control.mode} data-fallback={control.fallback ? '1' : '0'}>
        {control.running ? `${t('In force')}: ${modeText(control, control.mode)}` : ''}
        {control.fallback ? ` — ${t('fall-back to the cooling curves')}: ${control.fallbackReason}` : ''}
      </div>
      {error && <div class="notice error" role="alert">{error}</div>}
    </>
  );
}

/// The home view's line: the mode in force and the zones held at a limit.
export function CoolingModeLine() {
  const [control] = useControl(0, false, 5000);
  if (!control) return null;
  const limits = control.zonesAtLimit;
  return (
    <section class="cooling-panel" data-mode={control.mode} data-limits={limits.join(',')}>
      <h3>{t('Cooling mode')}</h3>
      <p>
        {modeText(control, control.running ? control.mode : control.requested)}
        {control.fallback ? ` — ${t('fall-back to the cooling curves')}` : ''}
      </p>
      <p class={limits.length ? 'at-limit' : ''}>
        {t('Zones at a limit')}: {limits.length ? limits.join(', ') : t('none')}
      </p>
    </section>
  );
}

function ZoneRow({ z, params, keys, onEdit }: { z: ZoneControl; params: Record<string, number>; keys: Key[]; onEdit: (zone: number, key: string, value: number) => void }) {
  return (
    <tr data-zone={z.zone} class={z.atLimit ? 'at-limit' : ''}>
      <td>{z.zone}</td>
      <td data-cell="target">{z.target > 0 ? formatNumber(z.target) : '–'}</td>
      <td data-cell="computed">{formatNumber(z.computed)}</td>
      <td data-cell="setPoint">{formatNumber(z.setPoint)}</td>
      <td data-cell="flow">{formatNumber(z.flow)}</td>
      <td>{formatNumber(z.curve)}</td>
      <td>{formatNumber(z.low)} … {formatNumber(z.high)}</td>
      <td>{z.atLimit < 0 ? t('lower') : z.atLimit > 0 ? t('upper') : ''}</td>
      {keys.map((k) => (
        <td key={k.key}>
          <input
            type="number"
            step="any"
            name={`${k.key}-${z.zone}`}
            min={k.min}
            max={k.max}
            value={params?.[k.key] ?? 0}
            title={`${k.text} [${k.unit}], ${k.min} … ${k.max}`}
            onChange={(e) => onEdit(z.zone, k.key, Number((e.target as HTMLInputElement).value))}
          />
        </td>
      ))}
    </tr>
  );
}

/// The secondary-cooling editor's control page.
export function CoolingControlPage() {
  const [control, reload] = useControl(0, true, 2000);
  const [notice, setNotice] = useState('');
  if (!control) return <p>{t('Loading')}</p>;
  const send = async (body: unknown) => {
    setNotice('');
    try {
      await post('/api/control', body);
    } catch (e) {
      if (e instanceof ApiFailure) setNotice(`${e.error.code}: ${e.error.text}`);
    }
    reload();
  };
  const h = control.history;
  const traces = h
    ? control.zones.map((z, i) => ({ name: `${t('Zone')} ${z.zone}`, x: h.time, y: h.setPoint.map((row) => row[i] ?? 0) }))
    : [];
  return (
    <div class="cooling-control" data-mode={control.mode} data-output={control.output}>
      <p class="hint-line">
        {t('Cooling mode')}: {modeText(control, control.mode)}
        {control.fallback ? ` — ${t('fall-back to the cooling curves')}: ${control.fallbackReason}` : ''}
        {' · '}{t('Casting speed')}: {formatNumber(control.speed)} m/min
        {control.speedRange !== 'inside' ? ` (${t(control.speedRange === 'above' ? 'above the cooling curves' : 'below the cooling curves')})` : ''}
        {control.mode === 'length' ? ` · ${t('Metallurgical length')}: ${formatNumber(control.metallurgicalLength)} / ${formatNumber(control.lengthTarget)} mm, ${t('target shift')} ${formatNumber(control.targetShift)} K` : ''}
      </p>
      <div class="table-scroll">
        <table class="grid" data-table="control">
          <thead>
            <tr>
              {['Zone', 'Target [°C]', 'Computed [°C]', 'Set-point [l/min]', 'Flow [l/min]', 'Curve [l/min]', 'Limits [l/min]', 'At limit'].map((c) => (
                <th key={c}>{t(c)}</th>
              ))}
              {control.parameters.zoneKeys.map((k) => (
                <th key={k.key} title={`${k.min} … ${k.max}`}>{t(k.text)} [{k.unit}]</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {control.zones.map((z, i) => (
              <ZoneRow key={z.zone} z={z} params={control.parameters.zones[i]} keys={control.parameters.zoneKeys} onEdit={(zone, key, value) => void send({ zones: [{ zone, [key]: value }] })} />
            ))}
          </tbody>
        </table>
      </div>
      {traces.length > 0 && <Chart name="control-set-points" traces={traces} xTitle="Time [s]" yTitle="Set-point [l/min]" height={300} />}
      <fieldset class="group">
        <legend>{t('Control parameters')}</legend>
        {control.parameters.keys.map((k) => (
          <label class="field" key={k.key} data-hint={`${t(k.text)}: ${k.min} … ${k.max} ${k.unit}`}>
            <span>{t(k.text)} [{k.unit}]</span>
            <input type="number" step="any" name={k.key} min={k.min} max={k.max} value={control.parameters.values[k.key]} onChange={(e) => void send({ parameters: { [k.key]: Number((e.target as HTMLInputElement).value) } })} />
          </label>
        ))}
      </fieldset>
      {notice && <div class="notice error" role="alert">{notice}</div>}
    </div>
  );
}

/// Overlay traces of the three-band graph: targets and computed surface temperatures at the zone
/// ends (temperature band), set-points and actual flows over the zones (flow band).
export function controlTraces(c: ControlAnswer | null) {
  if (!c) return [];
  const zones = c.zones.filter((z) => z.end > 0);
  const ends = zones.map((z) => z.end);
  const middles = zones.map((z) => (z.start + z.end) / 2);
  return [
    { type: 'scatter', mode: 'markers', name: t('Target'), yaxis: 'y3', x: ends.filter((_, i) => zones[i].target > 0), y: zones.filter((z) => z.target > 0).map((z) => z.target), marker: { symbol: 'line-ew-open', size: 14, color: '#1e8449' } },
    { type: 'scatter', mode: 'markers', name: t('Computed at zone end'), yaxis: 'y3', x: ends, y: zones.map((z) => z.computed), marker: { symbol: 'circle-open', size: 8, color: '#7d3c98' } },
    { type: 'scatter', mode: 'markers', name: t('Set-point'), yaxis: 'y', x: middles, y: zones.map((z) => z.setPoint), marker: { symbol: 'triangle-down', size: 9, color: '#d35400' } },
    { type: 'scatter', mode: 'markers', name: t('Zone flow'), yaxis: 'y', x: middles, y: zones.map((z) => z.flow), marker: { symbol: 'x', size: 7, color: '#1b4f72' } },
  ];
}
