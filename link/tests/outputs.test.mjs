// What the plant gets: values by name or JSON pointer, scaled, and the model's health.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Health, atPointer, modelQuantity, nodeValue } from '../dist/outputs.js';

test('outputs are found by name, by number and by JSON pointer', () => {
  const outputs = { poolLength: 12000, pyrometers: [980, null], zoneEndTemperatures: [1050, 1010] };
  assert.equal(modelQuantity(outputs, 'poolLength'), 12000);
  assert.equal(modelQuantity(outputs, 'pyrometer1'), 980);
  assert.equal(modelQuantity(outputs, 'zone2.endTemperature'), 1010);
  assert.equal(modelQuantity(outputs, 'pyrometer3'), undefined);
  assert.equal(atPointer({ zones: [{ 'a/b': 3 }] }, '/zones/0/a~1b'), 3);
  assert.equal(atPointer({ zones: [] }, '/zones/0/flow'), undefined);
  const metres = { node: 'n', unit: 'm', scale: 0.001, offset: 0 };
  assert.equal(nodeValue(metres, 12000), 12);
  assert.equal(nodeValue(metres, null), undefined, 'no value: nothing written');
  assert.equal(nodeValue(metres, true), true);
});

test('the heartbeat counts while the model answers; healthy while its outputs keep coming', () => {
  const h = new Health();
  h.update({ running: true, output: 1, timeOutput: 20 }, 0);
  assert.deepEqual([h.heartbeat, h.healthy, h.state], [1, true, 'running']);
  h.update({ running: true, output: 1, timeOutput: 20 }, 60);
  assert.equal(h.healthy, true, 'three output periods of patience');
  h.update({ running: true, output: 1, timeOutput: 20 }, 61);
  assert.deepEqual([h.heartbeat, h.healthy, h.state], [3, false, 'stale']);
  h.update({ running: false, output: 1, timeOutput: 20 }, 62);
  assert.deepEqual([h.healthy, h.state], [false, 'stopped']);
  h.update(undefined, 63);
  assert.deepEqual([h.heartbeat, h.healthy, h.state], [4, false, 'unreachable'], 'no answer: the heartbeat stands still');
});
