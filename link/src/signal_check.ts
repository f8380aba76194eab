// The checks that decide whether a plant value may reach the model: a value with a bad status,
// outside its valid range or not of its kind, or one that has not changed for longer than its
// signal allows (a frozen measurement), is not used. The last good value is held instead (or the
// signal's fallback), the fault is said once when it begins, and once more when the signal is
// good again.
import type { InputSignal } from './config.js';
import { Code, type Kind } from './messages.js';

export type Fault = 'status' | 'range' | 'kind' | 'frozen';

export interface Report {
  kind: Kind;
  code: number;
  text: string;
}

export interface Sample {
  value: unknown;
  /// the OPC UA status is good
  good: boolean;
  /// the status's name ("Good", "BadSensorFailure", …)
  status: string;
}

const faultCodes: Record<Fault, number> = {
  status: Code.BadStatus,
  range: Code.OutOfRange,
  kind: Code.OutOfRange,
  frozen: Code.Frozen,
};

function shown(value: unknown): string {
  if (typeof value === 'number') return Number.isInteger(value) ? String(value) : value.toPrecision(6).replace(/\.?0+$/, '');
  return JSON.stringify(value);
}

export class SignalCheck {
  private fault: Fault | undefined;
  private lastGood: number | string | undefined;
  private lastRaw: unknown;
  private lastChange = 0;

  constructor(readonly signal: InputSignal) {}

  /// The model's value now: the last good value converted to the model's unit, or the fallback
  /// while the signal is bad and says so; undefined before the first good value.
  value(): number | string | undefined {
    if (this.fault && this.signal.onBad === 'fallback') return this.signal.fallback;
    if (this.lastGood === undefined || typeof this.lastGood === 'string') return this.lastGood;
    return this.lastGood * this.signal.scale + this.signal.offset;
  }

  /// The signal's fault now, if any.
  faultNow(): Fault | undefined {
    return this.fault;
  }

  /// A value from the plant at time `now` (s).
  sample(s: Sample, now: number): Report[] {
    const fault = this.judge(s);
    if (fault) return this.enter(fault, s);
    // A frozen value is good again only when it moves.
    if (this.fault === 'frozen' && s.value === this.lastRaw) return [];
    const changed = s.value !== this.lastRaw || this.lastGood === undefined || this.fault !== undefined;
    this.lastRaw = s.value;
    if (changed) this.lastChange = now;
    this.lastGood = s.value as number | string;
    return this.clear();
  }

  /// Time passes without a new value: a value unchanged for longer than the signal allows is
  /// frozen.
  tick(now: number): Report[] {
    const limit = this.signal.frozenAfter;
    if (limit <= 0 || this.fault || this.lastGood === undefined) return [];
    if (now - this.lastChange <= limit) return [];
    return this.enter('frozen', { value: this.lastRaw, good: true, status: 'Good' });
  }

  private judge(s: Sample): Fault | undefined {
    if (!s.good) return 'status';
    if (this.signal.kind === 'text') return typeof s.value === 'string' ? undefined : 'kind';
    if (this.signal.kind === 'any') return typeof s.value === 'string' || Number.isFinite(s.value) ? undefined : 'kind';
    if (typeof s.value !== 'number' || !Number.isFinite(s.value)) return 'kind';
    const range = this.signal.range;
    if (range && (s.value < range[0] || s.value > range[1])) return 'range';
    return undefined;
  }

  private name(): string {
    return `${this.signal.quantity} (${this.signal.node})`;
  }

  private held(): string {
    const v = this.value();
    if (v === undefined) return 'no good value yet: the model keeps its own';
    const unit = typeof v === 'number' ? this.modelUnit() : '';
    return `${this.fault && this.signal.onBad === 'fallback' ? 'using its fallback' : 'holding'} ${shown(v)}${unit}`;
  }

  private modelUnit(): string {
    return this.signal.scale === 1 && this.signal.offset === 0 && this.signal.unit ? ` ${this.signal.unit}` : '';
  }

  private describe(fault: Fault, s: Sample): string {
    const unit = this.signal.unit ? ` ${this.signal.unit}` : '';
    switch (fault) {
      case 'status':
        return `bad status ${s.status}`;
      case 'range':
        return `${shown(s.value)}${unit} out of its range ${shown(this.signal.range![0])}..${shown(this.signal.range![1])}${unit}`;
      case 'kind':
        return `${shown(s.value)} is not ${{ text: 'a text', number: 'a number', any: 'a number or a text' }[this.signal.kind]}`;
      case 'frozen':
        return `frozen at ${shown(s.value)}${unit} for more than ${shown(this.signal.frozenAfter)} s`;
    }
  }

  private enter(fault: Fault, s: Sample): Report[] {
    if (this.fault === fault) return [];
    this.fault = fault;
    return [{ kind: 'W', code: faultCodes[fault], text: `Plant link: ${this.name()} ${this.describe(fault, s)}; ${this.held()}` }];
  }

  private clear(): Report[] {
    if (!this.fault) return [];
    this.fault = undefined;
    return [{ kind: 'M', code: Code.GoodAgain, text: `Plant link: ${this.name()} good again: ${shown(this.lastGood)}${this.signal.unit ? ' ' + this.signal.unit : ''}` }];
  }
}
