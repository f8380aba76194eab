// The gateway's messages: a quiet gateway (started by `tavora serve`) leaves its warnings to the
// model's terminal, but says them itself while the model does not take them; nothing is lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Reporter } from '../dist/messages.js';

test('a quiet gateway says warnings only when the model does not take them, each once', async () => {
  const printed = [];
  const taken = [];
  let modelUp = true;
  const reporter = new Reporter((l) => printed.push(l), true);
  reporter.setForward(async (m) => (modelUp ? (taken.push(m.code), true) : false));
  reporter.say('M', 560, 'started');
  reporter.say('W', 563, 'held');
  await reporter.settled();
  assert.deepEqual(printed, ['link: M 560 started']);
  assert.deepEqual(taken, [560, 563]);
  modelUp = false;
  reporter.say('W', 570, 'the model does not answer');
  await reporter.settled();
  assert.deepEqual(printed.slice(1), ['link: W 570 the model does not answer']);
  modelUp = true;
  reporter.say('M', 578, 'answers again');
  await reporter.settled();
  assert.deepEqual(taken, [560, 563, 570, 578], 'the waiting message went first');
  assert.equal(printed.filter((l) => l.includes('570')).length, 1);
});
