// Solver steps per second with the application open on the simulation panel against no browser,
// in one run of `tavora serve --start` on the built-in plant: periods without and with a headless
// browser in the order A B B A, so that a steady drift of the machine's load cancels out; the step
// counter is read at the start and end of each period.
// Usage: node bench/solver-load.mjs [seconds per period] [blocks of four periods]
import { openBrowser, startServe } from '../tests/harness.mjs';

const seconds = Number(process.argv[2] ?? 60);
const blocks = Number(process.argv[3] ?? 2);

const serve = await startServe({ caster: '', start: true });
const counter = async () => (await (await fetch(serve.address + 'api/status')).json()).counter;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Steps per second over one period; the counter wraps above 1 000 000.
async function period(withBrowser) {
  let browser;
  if (withBrowser) {
    browser = await openBrowser();
    await browser.page.goto(serve.address + '#/simulation');
    // The page's loading (the chart library is parsed once) is not part of the measurement.
    await browser.page.waitForFunction(() => document.querySelector('.chart')?.hasAttribute('data-points'));
    await sleep(5000);
  }
  const start = await counter();
  const begun = Date.now();
  await sleep(seconds * 1000);
  let steps = (await counter()) - start;
  if (steps < 0) steps += 1000001;
  const rate = steps / ((Date.now() - begun) / 1000);
  if (browser) await browser.close();
  return rate;
}

try {
  await sleep(10000); // past the start-up and the first outputs
  const without = [];
  const open = [];
  for (let i = 0; i < blocks; ++i) {
    without.push(await period(false));
    open.push(await period(true));
    open.push(await period(true));
    without.push(await period(false));
  }
  const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
  const a = mean(without);
  const b = mean(open);
  console.log('no browser   steps/s:', without.map((r) => r.toFixed(1)).join(', '), ' mean', a.toFixed(1));
  console.log('panel open   steps/s:', open.map((r) => r.toFixed(1)).join(', '), ' mean', b.toFixed(1));
  console.log('change with the application open:', (((b - a) / a) * 100).toFixed(1), '%');
} finally {
  await serve.stop();
}
