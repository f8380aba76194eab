// The mapping file: where the plant is, how the link protects the connection, and for each
// signal its node, direction, model quantity, unit and scale, valid range and what to do with a
// bad value. Read whole and checked before anything connects: every fault is named with its
// place, and a file with faults is not used.
import { readFileSync } from 'node:fs';
import { dirname, isAbsolute, resolve } from 'node:path';

export type OnBad = 'hold' | 'fallback';

export interface InputSignal {
  node: string;
  quantity: string;
  unit: string;
  /// model value = node value × scale + offset
  scale: number;
  offset: number;
  /// valid range of the node's value, in the node's unit
  range?: [number, number];
  /// seconds a value may stay unchanged before it counts as frozen (0: never)
  frozenAfter: number;
  onBad: OnBad;
  /// the model's value while the signal is bad, when onBad is "fallback"
  fallback?: number | string;
  /// what the quantity takes: numbers, texts (the grade) or either (the heat number)
  kind: 'number' | 'text' | 'any';
}

export interface OutputSignal {
  node: string;
  /// a quantity of the model's outputs or of the link itself ("heartbeat", "healthy", "state")
  quantity?: string;
  /// or a value of another route of the model: its path and a JSON pointer into the answer
  route?: string;
  pointer?: string;
  unit: string;
  /// node value = model value × scale + offset
  scale: number;
  offset: number;
}

export type SecurityPolicyName = 'None' | 'Basic256Sha256' | 'Aes128_Sha256_RsaOaep' | 'Aes256_Sha256_RsaPss';
export type SecurityModeName = 'None' | 'Sign' | 'SignAndEncrypt';

export interface LinkConfig {
  file: string;
  endpoint: string;
  policy: SecurityPolicyName;
  mode: SecurityModeName;
  /// file with the user name and password (never logged); absent only with `anonymous`
  credentials?: string;
  anonymous: boolean;
  /// trust a server certificate seen for the first time (demonstrations and tests only)
  trustUnknownServer: boolean;
  inputPeriod: number;
  outputPeriod: number;
  heartbeatPeriod: number;
  reconnectFirst: number;
  reconnectLongest: number;
  inputs: InputSignal[];
  outputs: OutputSignal[];
}

export class ConfigError extends Error {
  constructor(readonly problems: string[]) {
    super(problems.join('\n'));
  }
}

const inputQuantities: RegExp[] = [
  /^speed$/, /^tcast$/, /^level$/, /^mode$/, /^length$/,
  /^zone[1-9][0-9]*\.(flow|pressure)$/,
  /^mould\.(sr|lr|left|right)\.(flow|tin|tout)$/i,
];
const kindOf = (q: string): InputSignal['kind'] => (q === 'grade' ? 'text' : q === 'heat' ? 'any' : 'number');

export const linkQuantities = new Set(['heartbeat', 'healthy', 'state']);
const modelOutputs: RegExp[] = [
  /^(running|speed|tcast|output|simulated)$/,
  /^(poolLength|poolLengthCenter|metallurgicalLength|metallurgicalLengthCenter)$/,
  /^(shellSR|shellLR|unbendingTemperature|endCageTemperature|unbendingPoint)$/,
  /^pyrometer[1-9][0-9]*$/, /^zone[1-9][0-9]*\.endTemperature$/,
];

const policies: SecurityPolicyName[] = ['None', 'Basic256Sha256', 'Aes128_Sha256_RsaOaep', 'Aes256_Sha256_RsaPss'];
const modes: SecurityModeName[] = ['None', 'Sign', 'SignAndEncrypt'];

export function isInputQuantity(q: string): boolean {
  return q === 'heat' || q === 'grade' || inputQuantities.some((r) => r.test(q));
}

export function isOutputQuantity(q: string): boolean {
  return linkQuantities.has(q) || modelOutputs.some((r) => r.test(q));
}

type Json = Record<string, unknown>;

// Reads typed fields of one object and collects what is wrong with them, each with its place.
class Reader {
  constructor(private readonly obj: Json, private readonly place: string, private readonly problems: string[]) {}

  private fault(key: string, what: string): undefined {
    this.problems.push(`${this.place}: "${key}" ${what}`);
    return undefined;
  }

  number(key: string, fallback?: number, low = -Infinity, high = Infinity): number | undefined {
    const v = this.obj[key];
    if (v === undefined) return fallback ?? this.fault(key, 'is missing');
    if (typeof v !== 'number' || !Number.isFinite(v)) return this.fault(key, 'must be a number');
    if (v < low || v > high) return this.fault(key, `must lie in ${low}..${high}`);
    return v;
  }

  text(key: string, fallback?: string): string | undefined {
    const v = this.obj[key];
    if (v === undefined) return fallback ?? this.fault(key, 'is missing');
    if (typeof v !== 'string' || v === '') return this.fault(key, 'must be a text');
    return v;
  }

  flag(key: string): boolean {
    const v = this.obj[key];
    if (v === undefined) return false;
    if (typeof v !== 'boolean') this.fault(key, 'must be true or false');
    return v === true;
  }

  choice<T extends string>(key: string, allowed: readonly T[], fallback: T): T {
    const v = this.obj[key] ?? fallback;
    if (typeof v === 'string' && (allowed as readonly string[]).includes(v)) return v as T;
    this.fault(key, `must be one of ${allowed.join(', ')}`);
    return fallback;
  }

  range(key: string): [number, number] | undefined {
    const v = this.obj[key];
    if (v === undefined) return undefined;
    if (!Array.isArray(v) || v.length !== 2 || !v.every((x) => typeof x === 'number' && Number.isFinite(x)) || v[0] > v[1])
      return this.fault(key, 'must be [lowest, highest]');
    return [v[0], v[1]];
  }

  unknownKeys(known: string[]): void {
    for (const key of Object.keys(this.obj))
      if (!known.includes(key)) this.problems.push(`${this.place}: unknown key "${key}"`);
  }
}

const signalKeys = ['node', 'direction', 'quantity', 'route', 'pointer', 'unit', 'scale', 'offset', 'range', 'frozenAfter', 'onBad', 'fallback', 'comment'];

function readInput(r: Reader, s: Json, place: string, problems: string[]): InputSignal | undefined {
  const node = r.text('node');
  const quantity = r.text('quantity');
  if (quantity !== undefined && !isInputQuantity(quantity))
    problems.push(`${place}: "quantity" ${JSON.stringify(quantity)} is not an input of the model`);
  const kind = kindOf(quantity ?? '');
  const text = kind !== 'number';
  const onBad = r.choice<OnBad>('onBad', ['hold', 'fallback'], 'hold');
  const fallback = s.fallback;
  const fits = (v: unknown) => (kind === 'any' ? typeof v === 'string' || typeof v === 'number' : typeof v === (text ? 'string' : 'number'));
  if (onBad === 'fallback' && !fits(fallback))
    problems.push(`${place}: "onBad" is "fallback": "fallback" must be a ${kind === 'any' ? 'number or a text' : text ? 'text' : 'number'}`);
  const signal: InputSignal = {
    node: node ?? '',
    quantity: quantity ?? '',
    unit: r.text('unit', '') ?? '',
    scale: r.number('scale', 1) ?? 1,
    offset: r.number('offset', 0) ?? 0,
    range: r.range('range'),
    frozenAfter: r.number('frozenAfter', 0, 0) ?? 0,
    onBad,
    fallback: onBad === 'fallback' ? (fallback as number | string) : undefined,
    kind,
  };
  if (text && (signal.range || s.scale !== undefined || s.offset !== undefined))
    problems.push(`${place}: a text quantity takes no "range", "scale" or "offset"`);
  if (s.route !== undefined || s.pointer !== undefined)
    problems.push(`${place}: "route" and "pointer" are for outputs`);
  return node !== undefined && quantity !== undefined ? signal : undefined;
}

function readOutput(r: Reader, s: Json, place: string, problems: string[]): OutputSignal | undefined {
  const node = r.text('node');
  const signal: OutputSignal = {
    node: node ?? '',
    unit: r.text('unit', '') ?? '',
    scale: r.number('scale', 1) ?? 1,
    offset: r.number('offset', 0) ?? 0,
  };
  if (s.route !== undefined) {
    signal.route = r.text('route');
    signal.pointer = r.text('pointer', '');
    if (signal.route && !/^\/api\/[a-z0-9/_-]+$/.test(signal.route))
      problems.push(`${place}: "route" must be a path of the model's API (/api/…)`);
    if (signal.pointer && !signal.pointer.startsWith('/'))
      problems.push(`${place}: "pointer" must be a JSON pointer ("/a/0/b")`);
    if (s.quantity !== undefined) problems.push(`${place}: either "quantity" or "route", not both`);
  } else {
    signal.quantity = r.text('quantity');
    if (signal.quantity !== undefined && !isOutputQuantity(signal.quantity))
      problems.push(`${place}: "quantity" ${JSON.stringify(signal.quantity)} is not an output of the model`);
  }
  for (const key of ['range', 'frozenAfter', 'onBad', 'fallback'])
    if (s[key] !== undefined) problems.push(`${place}: "${key}" is for inputs`);
  return node !== undefined ? signal : undefined;
}

/// The configuration from the text of a mapping file; relative file names are taken from the
/// file's folder. Throws ConfigError with every fault found.
export function parseConfig(text: string, file: string): LinkConfig {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch (e) {
    throw new ConfigError([`${file}: not JSON: ${(e as Error).message}`]);
  }
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) throw new ConfigError([`${file}: must hold one JSON object`]);
  const problems: string[] = [];
  const top = raw as Json;
  const r = new Reader(top, file, problems);
  r.unknownKeys(['endpoint', 'security', 'credentials', 'anonymous', 'trustUnknownServer', 'inputPeriod', 'outputPeriod',
    'heartbeatPeriod', 'reconnect', 'signals', 'comment']);
  const security = (typeof top.security === 'object' && top.security !== null ? top.security : {}) as Json;
  const sr = new Reader(security, `${file}: security`, problems);
  sr.unknownKeys(['policy', 'mode', 'allowUnencrypted']);
  const policy = sr.choice<SecurityPolicyName>('policy', policies, 'Basic256Sha256');
  const mode = sr.choice<SecurityModeName>('mode', modes, 'SignAndEncrypt');
  const allowUnencrypted = sr.flag('allowUnencrypted');
  if ((policy === 'None' || mode !== 'SignAndEncrypt') && !allowUnencrypted)
    problems.push(`${file}: security: a connection that is not signed and encrypted needs "allowUnencrypted": true`);
  if ((policy === 'None') !== (mode === 'None'))
    problems.push(`${file}: security: policy "None" goes with mode "None" and only with it`);
  const anonymous = r.flag('anonymous');
  let credentials = r.text('credentials', '') || undefined;
  if (credentials && !isAbsolute(credentials)) credentials = resolve(dirname(file), credentials);
  if (!credentials && !anonymous)
    problems.push(`${file}: "credentials" (a file with the user name and password) is missing; an anonymous session needs "anonymous": true`);
  if (credentials && anonymous) problems.push(`${file}: either "credentials" or "anonymous", not both`);
  const reconnect = (typeof top.reconnect === 'object' && top.reconnect !== null ? top.reconnect : {}) as Json;
  const rr = new Reader(reconnect, `${file}: reconnect`, problems);
  rr.unknownKeys(['first', 'longest']);
  const inputPeriod = r.number('inputPeriod', 20, 0.1, 3600) ?? 20;
  const config: LinkConfig = {
    file,
    endpoint: r.text('endpoint') ?? '',
    policy,
    mode,
    credentials,
    anonymous,
    trustUnknownServer: r.flag('trustUnknownServer'),
    inputPeriod,
    outputPeriod: r.number('outputPeriod', inputPeriod, 0.1, 3600) ?? inputPeriod,
    heartbeatPeriod: r.number('heartbeatPeriod', 1, 0.1, 600) ?? 1,
    reconnectFirst: rr.number('first', 1, 0.1, 600) ?? 1,
    reconnectLongest: rr.number('longest', 30, 0.1, 3600) ?? 30,
    inputs: [],
    outputs: [],
  };
  if (config.endpoint && !config.endpoint.startsWith('opc.tcp://'))
    problems.push(`${file}: "endpoint" must be an opc.tcp:// address`);
  if (!Array.isArray(top.signals) || top.signals.length === 0) problems.push(`${file}: "signals" must list at least one signal`);
  const seen = new Map<string, string>();
  (Array.isArray(top.signals) ? top.signals : []).forEach((s: unknown, i: number) => {
    const place = `${file}: signals[${i}]`;
    if (typeof s !== 'object' || s === null || Array.isArray(s)) return problems.push(`${place}: must be an object`);
    const sig = s as Json;
    const sigReader = new Reader(sig, place, problems);
    sigReader.unknownKeys(signalKeys);
    const direction = sigReader.choice<'in' | 'out'>('direction', ['in', 'out'], 'in');
    const node = typeof sig.node === 'string' ? sig.node : '';
    const key = `${direction} ${node}`;
    if (node && seen.has(key)) problems.push(`${place}: node ${node} is mapped twice (also ${seen.get(key)})`);
    seen.set(key, place);
    if (direction === 'in') {
      const input = readInput(sigReader, sig, place, problems);
      if (input) config.inputs.push(input);
    } else {
      const output = readOutput(sigReader, sig, place, problems);
      if (output) config.outputs.push(output);
    }
  });
  if (problems.length > 0) throw new ConfigError(problems);
  return config;
}

export function loadConfig(file: string): LinkConfig {
  let text: string;
  try {
    text = readFileSync(file, 'utf8');
  } catch (e) {
    throw new ConfigError([`${file}: cannot be read: ${(e as NodeJS.ErrnoException).code ?? (e as Error).message}`]);
  }
  return parseConfig(text, resolve(file));
}
