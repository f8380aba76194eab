// What the gateway publishes: the model's results by name, values of other routes by JSON
// pointer, and the link's own heartbeat, "model healthy" flag and model state.
import type { OutputSignal } from './config.js';

export type Published = number | string | boolean;

/// The value at a JSON pointer ("/zones/0/flow") of an answer; undefined when it is not there.
export function atPointer(doc: unknown, pointer: string): unknown {
  if (pointer === '') return doc;
  let at: any = doc;
  for (const raw of pointer.slice(1).split('/')) {
    const key = raw.replace(/~1/g, '/').replace(/~0/g, '~');
    if (at === null || typeof at !== 'object' || !(key in at)) return undefined;
    at = at[key];
  }
  return at;
}

/// A named output of the model's /api/link/outputs answer.
export function modelQuantity(outputs: any, quantity: string): unknown {
  const pyrometer = /^pyrometer([0-9]+)$/.exec(quantity);
  if (pyrometer) return outputs?.pyrometers?.[Number(pyrometer[1]) - 1];
  const zone = /^zone([0-9]+)\.endTemperature$/.exec(quantity);
  if (zone) return outputs?.zoneEndTemperatures?.[Number(zone[1]) - 1];
  return outputs?.[quantity];
}

/// The node's value for a model value: numbers scaled, flags and texts as they are; nothing for
/// a value the model does not have now (null, not a number).
export function nodeValue(signal: OutputSignal, value: unknown): Published | undefined {
  if (typeof value === 'boolean' || typeof value === 'string') return value;
  if (typeof value !== 'number' || !Number.isFinite(value)) return undefined;
  return value * signal.scale + signal.offset;
}

/// The model's health as the plant sees it: the heartbeat counts while the model answers, and
/// the model is healthy while a simulation runs and its outputs keep coming.
export class Health {
  heartbeat = 0;
  healthy = false;
  state = 'starting';
  private lastOutput = -1;
  private lastOutputAt = 0;

  /// The model's status answer at time `now` (s), or undefined when it did not answer.
  update(status: any, now: number): void {
    if (!status) {
      this.healthy = false;
      this.state = 'unreachable';
      return;
    }
    this.heartbeat = (this.heartbeat + 1) % 2147483647;
    if (!status.running) {
      this.healthy = false;
      this.state = 'stopped';
      this.lastOutput = -1;
      return;
    }
    if (status.output !== this.lastOutput) {
      this.lastOutput = status.output;
      this.lastOutputAt = now;
    }
    // Outputs come every output period of simulated time, at least as fast as the clock.
    const patience = Math.max(3 * (Number(status.timeOutput) || 20), 30);
    this.healthy = now - this.lastOutputAt <= patience;
    this.state = this.healthy ? 'running' : 'stale';
  }
}
