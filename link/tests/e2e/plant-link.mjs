// The plant link end to end on loopback: the plant simulator, `tavora serve --link` with its
// gateway and a live model on the small caster. The simulator plays a history with a speed
// drop, a failed reading, an out-of-range value and a frozen value; the simulator is stopped and
// started again; at the end `tavora serve` is stopped and the heartbeat must stop with it.
// Needs the compiled link (npm run build in link/); skipped when its packages are not installed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const link = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const repo = resolve(link, '..');
const binary = process.env.TAVORA_BINARY ?? join(repo, 'build', 'tavora');
const missing = !existsSync(join(link, 'node_modules', 'node-opcua'))
  ? 'the link\'s packages are not installed (npm ci in link/)'
  : !existsSync(binary) ? `no program at ${binary}` : undefined;

const inputPeriod = 2; // s

function freePort() {
  return new Promise((done) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// A child process whose output is kept, with a wait for a line that matches.
function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  const lines = [];
  const waiters = [];
  let rest = '';
  const take = (chunk) => {
    rest += chunk;
    const parts = rest.split('\n');
    rest = parts.pop();
    for (const line of parts) {
      lines.push({ line, at: Date.now() });
      for (const w of [...waiters]) if (w.pattern.test(line)) { waiters.splice(waiters.indexOf(w), 1); w.done({ line, at: Date.now() }); }
    }
  };
  child.stdout.on('data', take);
  child.stderr.on('data', take);
  const ended = new Promise((done) => child.on('exit', (code, signal) => done(code ?? signal)));
  return {
    child,
    lines,
    ended,
    waitFor(pattern, seconds, from = 0) {
      const seen = lines.slice(from).find((l) => pattern.test(l.line));
      if (seen) return Promise.resolve(seen);
      return new Promise((done, fail) => {
        const w = { pattern, done: (x) => { clearTimeout(timer); done(x); } };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          fail(new Error(`no line like ${pattern} within ${seconds} s:\n${lines.map((l) => l.line).join('\n')}`));
        }, seconds * 1000);
        waiters.push(w);
      });
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return ended;
    },
  };
}

// The history, s from the simulator's start: steady first (the gateway connects meanwhile),
// then the speed drop, a failed casting-temperature reading, an out-of-range speed and a level
// that stops moving for longer than its signal allows.
function history() {
  const rows = ['time,speed,tcast,level'];
  for (let t = 0; t <= 45; ++t) {
    const speed = t < 10 ? 1.0 : t >= 20 && t < 26 ? 5.0 : t >= 26 ? 0.8 : 0.7;
    const tcast = t >= 14 && t < 18 ? 'bad' : (1560 + (t % 2) * 0.2).toFixed(1);
    const level = t >= 27 && t < 36 ? '100.0' : (100.5 + (t % 3) * 0.5).toFixed(1);
    rows.push(`${t},${speed},${tcast},${level}`);
  }
  return rows.join('\n') + '\n';
}

function mapping(port) {
  const out = (node, quantity, extra = {}) => ({ node: `ns=1;s=Model.${node}`, direction: 'out', quantity, ...extra });
  return {
    endpoint: `opc.tcp://127.0.0.1:${port}`,
    credentials: 'plant.credentials',
    trustUnknownServer: true,
    inputPeriod,
    outputPeriod: 1,
    heartbeatPeriod: 0.5,
    reconnect: { first: 0.5, longest: 2 },
    signals: [
      { node: 'ns=1;s=Caster.Speed', direction: 'in', quantity: 'speed', unit: 'm/min', range: [0.2, 2.5] },
      { node: 'ns=1;s=Caster.Tcast', direction: 'in', quantity: 'tcast', unit: '°C', range: [1450, 1650] },
      { node: 'ns=1;s=Caster.Level', direction: 'in', quantity: 'level', unit: 'mm', range: [0, 200], frozenAfter: 3 },
      out('Heartbeat', 'heartbeat'),
      out('Healthy', 'healthy'),
      out('State', 'state'),
      out('Speed', 'speed'),
      out('PoolLength', 'poolLength', { unit: 'm', scale: 0.001 }),
      out('MetallurgicalLength', 'metallurgicalLength', { unit: 'm', scale: 0.001 }),
      out('ShellSR', 'shellSR'),
      out('Pyrometer1', 'pyrometer1'),
      out('Zone1End', 'zone1.endTemperature'),
    ],
  };
}

async function api(address, path, body) {
  const url = new URL(path, address);
  if (body === undefined) return (await fetch(url)).json();
  const { token } = await (await fetch(new URL('/api/session', address))).json();
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Tavora-Token': token, Origin: url.origin },
    body: JSON.stringify(body),
  });
  return res.json();
}

const messages = async (address, code) =>
  (await api(address, '/api/messages')).messages.filter((m) => m.code === code);

async function until(what, seconds, check) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not within ${seconds} s`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('plant link on loopback', { skip: missing, timeout: 150000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'tavora-link-'));
  const port = await freePort();
  writeFileSync(join(folder, 'plant.credentials'), 'caster\nsecret-of-the-test\n');
  chmodSync(join(folder, 'plant.credentials'), 0o600);
  writeFileSync(join(folder, 'mapping.json'), JSON.stringify(mapping(port), null, 2));
  writeFileSync(join(folder, 'history.csv'), history());
  const simulatorArgs = [join(link, 'dist', 'simulator.js'), '--verbose', '--mapping', join(folder, 'mapping.json'),
    '--play', join(folder, 'history.csv'), '--credentials', join(folder, 'plant.credentials'), '--port', String(port),
    '--pki', join(folder, 'simulator-pki')];
  let simulator;
  const serve = start(binary, ['serve', '--ui-port', '0', '--pace', 'fast', '--caster', join(repo, 'tests', 'data', 'small-caster.xlsx'),
    '--link', join(folder, 'mapping.json')], { cwd: folder });
  try {
    const address = (await serve.waitFor(/open (http:\S+)/, 60)).line.match(/open (http:\S+)/)[1];
    // A live run that takes the plant's values.
    const started = await api(address, '/api/simulation/start', { calculationMode: 1 });
    assert.equal(started.running, true, JSON.stringify(started));

    simulator = start(process.execPath, simulatorArgs);
    await simulator.waitFor(/plant: listening/, 60);
    await serve.waitFor(/link: M 562 Plant link: connected to/, 30);

    // The speed drop reaches the live model within one input period.
    const drop = await simulator.waitFor(/row 10 s: speed=0.7/, 30);
    const followed = await until('model speed 0.7', 10, async () => {
      const o = await api(address, '/api/link/outputs');
      return o.speed === 0.7 && Date.now();
    });
    assert.ok(followed - drop.at <= inputPeriod * 1000, `speed followed after ${followed - drop.at} ms`);

    // The outputs appear on the simulator's nodes.
    for (const name of ['speed', 'poolLength', 'metallurgicalLength', 'shellSR', 'pyrometer1', 'zone1.endTemperature'])
      await simulator.waitFor(new RegExp(`plant: ${name.replace('.', '\\.')} = \\d`), 30);
    await simulator.waitFor(/plant: healthy = true/, 30);

    // The out-of-range speed is held (0.7), then 0.8 is taken.
    await simulator.waitFor(/row 20 s: speed=5/, 20);
    await new Promise((r) => setTimeout(r, 1.5 * inputPeriod * 1000));
    assert.equal((await api(address, '/api/link/outputs')).speed, 0.7, 'the out-of-range speed is not used');
    await until('model speed 0.8', 10, async () => (await api(address, '/api/link/outputs')).speed === 0.8);
    // The frozen level clears when it moves again (row 36), then each fault was said once.
    await simulator.waitFor(/row 36 s/, 30);
    await until('the level good again', 10, async () =>
      (await messages(address, 566)).some((m) => /level .* good again/.test(m.text)));
    for (const [code, what] of [[563, /tcast .* bad status BadSensorFailure; holding 1560/], [564, /speed .* 5 m\/min out of its range/], [565, /level .* frozen at 100 mm/]]) {
      const said = await messages(address, code);
      assert.equal(said.length, 1, `code ${code} said once: ${JSON.stringify(said)}`);
      assert.match(said[0].text, what);
    }
    assert.equal((await messages(address, 566)).length, 3, 'each fault cleared once');

    // The simulator stops and starts again: the link says so and reconnects.
    const lostBefore = (await messages(address, 561)).length;
    await simulator.stop();
    await until('connection lost said', 15, async () => (await messages(address, 561)).length === lostBefore + 1);
    simulator = start(process.execPath, simulatorArgs);
    await until('reconnected said', 30, async () =>
      (await messages(address, 562)).some((m) => /reconnected to .* after \d+ s/.test(m.text)));
    await simulator.waitFor(/plant: healthy = true/, 20);
    await simulator.waitFor(/plant: heartbeat = \d+/, 10);

    // `tavora serve` stops: the plant hears that the model stopped, and the heartbeat stops.
    assert.equal(await serve.stop(), 0);
    const stopped = await simulator.waitFor(/plant: state = stopped/, 10);
    const from = simulator.lines.length;
    await new Promise((r) => setTimeout(r, 2500));
    const beats = simulator.lines.slice(from).filter((l) => /heartbeat =/.test(l.line));
    assert.deepEqual(beats, [], 'no heartbeat after the model stopped');
    assert.ok(simulator.lines.some((l) => l.at <= stopped.at && /plant: healthy = false/.test(l.line)));
  } finally {
    await serve.stop();
    if (simulator) await simulator.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
