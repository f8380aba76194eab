// The checks on the plant's values: what is held, what is said, and when it is said again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SignalCheck } from '../dist/signal_check.js';

const speed = { node: 'ns=1;s=Speed', quantity: 'speed', unit: 'm/min', scale: 1, offset: 0, range: [0.2, 2.5], frozenAfter: 10, onBad: 'hold', kind: 'number' };
const good = (value) => ({ value, good: true, status: 'Good' });
const codes = (reports) => reports.map((r) => `${r.kind}${r.code}`);

test('each fault holds the last good value, is said once, and once more when it clears', () => {
  const cases = [
    { name: 'bad status', bad: { value: 1.1, good: false, status: 'BadSensorFailure' }, code: 'W563', says: /bad status BadSensorFailure/ },
    { name: 'out of range', bad: good(4.0), code: 'W564', says: /4 m\/min out of its range 0.2..2.5 m\/min; holding 1 m\/min/ },
    { name: 'not a number', bad: good('fast'), code: 'W564', says: /"fast" is not a number/ },
  ];
  for (const c of cases) {
    const check = new SignalCheck(speed);
    assert.deepEqual(check.sample(good(1.0), 0), [], c.name);
    const first = check.sample(c.bad, 1);
    assert.deepEqual(codes(first), [c.code], c.name);
    assert.match(first[0].text, c.says, c.name);
    assert.deepEqual(check.sample(c.bad, 2), [], `${c.name}: said once`);
    assert.equal(check.value(), 1.0, `${c.name}: held`);
    assert.deepEqual(codes(check.sample(good(0.9), 3)), ['M566'], c.name);
    assert.equal(check.value(), 0.9);
  }
});

test('a value unchanged longer than its signal allows is frozen until it moves', () => {
  const check = new SignalCheck(speed);
  check.sample(good(1.0), 0);
  assert.deepEqual(check.tick(10), [], 'exactly the allowed time is not frozen');
  check.sample(good(1.0), 9); // the same value again does not count as a change
  assert.deepEqual(codes(check.tick(10.5)), ['W565']);
  assert.deepEqual(check.tick(20), []);
  assert.deepEqual(check.sample(good(1.0), 21), [], 'still the same value: still frozen');
  assert.deepEqual(codes(check.sample(good(1.01), 22)), ['M566']);
  assert.deepEqual(check.tick(31), [], 'the clock starts again at the change');
});

test('a signal without a frozen limit never freezes; a fault before any good value holds nothing', () => {
  const check = new SignalCheck({ ...speed, frozenAfter: 0 });
  const reports = check.sample({ value: 0, good: false, status: 'BadWaitingForInitialData' }, 0);
  assert.match(reports[0].text, /no good value yet: the model keeps its own/);
  assert.equal(check.value(), undefined);
  check.sample(good(1.0), 1);
  assert.deepEqual(check.tick(1e6), []);
});

test('scale and offset turn the node value into the model unit; a fallback replaces a bad value', () => {
  const perSecond = new SignalCheck({ ...speed, unit: 'm/s', scale: 60, range: [0, 0.05] });
  perSecond.sample(good(0.015), 0);
  assert.ok(Math.abs(perSecond.value() - 0.9) < 1e-12);
  const fallback = new SignalCheck({ ...speed, onBad: 'fallback', fallback: 0.8 });
  fallback.sample(good(1.2), 0);
  const r = fallback.sample(good(9), 1);
  assert.match(r[0].text, /using its fallback 0.8/);
  assert.equal(fallback.value(), 0.8);
});

test('a text quantity takes texts only', () => {
  const heat = new SignalCheck({ node: 'ns=1;s=Heat', quantity: 'heat', unit: '', scale: 1, offset: 0, frozenAfter: 0, onBad: 'hold', kind: 'text' });
  assert.deepEqual(heat.sample(good('H1234'), 0), []);
  assert.deepEqual(codes(heat.sample(good(12), 1)), ['W564']);
  assert.equal(heat.value(), 'H1234');
});
