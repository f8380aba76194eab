// The mapping file: the shipped examples are valid, and each fault is named with its place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ConfigError, loadConfig, parseConfig } from '../dist/config.js';

const examples = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'examples');

test('the shipped mapping files are valid', () => {
  const plant = loadConfig(join(examples, 'plant-link.json'));
  assert.equal(plant.policy, 'Basic256Sha256');
  assert.equal(plant.mode, 'SignAndEncrypt');
  assert.equal(plant.credentials, join(examples, 'plant-link.credentials'), 'relative to the mapping file');
  assert.equal(plant.inputs.find((i) => i.quantity === 'speed').scale, 60);
  assert.ok(plant.outputs.some((o) => o.route === '/api/control'));
  const demo = loadConfig(join(examples, 'plant-link-demo.json'));
  assert.equal(demo.inputPeriod, 5);
  assert.equal(demo.outputs.filter((o) => ['heartbeat', 'healthy', 'state'].includes(o.quantity)).length, 3);
});

function problems(doc) {
  try {
    parseConfig(typeof doc === 'string' ? doc : JSON.stringify(doc), '/x/map.json');
  } catch (e) {
    assert.ok(e instanceof ConfigError);
    return e.problems.join('\n');
  }
  return '';
}

const base = {
  endpoint: 'opc.tcp://plc:4840',
  credentials: 'c.txt',
  signals: [{ node: 'ns=1;s=S', direction: 'in', quantity: 'speed' }],
};

test('faults of a mapping file are each named with their place', () => {
  const cases = [
    ['not JSON', '{', /not JSON/],
    ['no signals', { ...base, signals: [] }, /"signals" must list at least one signal/],
    ['unencrypted without consent', { ...base, security: { policy: 'None', mode: 'None' } }, /needs "allowUnencrypted": true/],
    ['signed only without consent', { ...base, security: { mode: 'Sign' } }, /needs "allowUnencrypted": true/],
    ['no credentials, not anonymous', { ...base, credentials: undefined }, /"anonymous": true/],
    ['unknown input', { ...base, signals: [{ node: 'n', direction: 'in', quantity: 'sped' }] }, /signals\[0\]: "quantity" "sped" is not an input/],
    ['unknown output', { ...base, signals: [{ node: 'n', direction: 'out', quantity: 'pool' }] }, /signals\[0\]: "quantity" "pool" is not an output/],
    ['bad range', { ...base, signals: [{ node: 'n', direction: 'in', quantity: 'speed', range: [3, 1] }] }, /"range" must be \[lowest, highest\]/],
    ['fallback missing', { ...base, signals: [{ node: 'n', direction: 'in', quantity: 'speed', onBad: 'fallback' }] }, /"fallback" must be a number/],
    ['node twice', { ...base, signals: [base.signals[0], base.signals[0]] }, /signals\[1\]: node ns=1;s=S is mapped twice/],
    ['typo in a key', { ...base, signals: [{ ...base.signals[0], frozenafter: 3 }] }, /unknown key "frozenafter"/],
    ['range on an output', { ...base, signals: [{ node: 'n', direction: 'out', quantity: 'poolLength', range: [0, 1] }] }, /"range" is for inputs/],
    ['route outside the API', { ...base, signals: [{ node: 'n', direction: 'out', route: 'http://x', pointer: '/a' }] }, /must be a path of the model's API/],
    ['not opc.tcp', { ...base, endpoint: 'http://plc' }, /opc.tcp:\/\//],
  ];
  for (const [name, doc, expected] of cases) assert.match(problems(doc), expected, name);
});

test('unencrypted and anonymous only when the file says so explicitly', () => {
  const open = { ...base, credentials: undefined, anonymous: true, security: { policy: 'None', mode: 'None', allowUnencrypted: true } };
  assert.equal(problems(open), '');
  const c = parseConfig(JSON.stringify(open), '/x/map.json');
  assert.equal(c.policy, 'None');
  assert.equal(c.anonymous, true);
});
