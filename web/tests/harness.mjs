// Starts a `tavora serve` of its own in a scratch folder on a free loopback port, and Debian's
// chromium headless with a fresh profile, for one browser test.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..', '..');
export const binary = process.env.TAVORA_BINARY ?? join(repo, 'build', 'tavora');
const browserPath = process.env.TAVORA_CHROMIUM ?? '/usr/bin/chromium';
export const screenshots = process.env.TAVORA_SCREENSHOTS ?? join(repo, 'build', 'screenshots');
const webRoot = process.env.TAVORA_WEB_ROOT ?? join(repo, 'web', 'dist');

export function fixture(name) {
  return join(repo, 'tests', 'data', name);
}

/// The program on a small mesh; resolves once it prints the address to open.
/// An empty `caster` means the built-in plant; `start` starts a simulation at once. Runs compute
/// as fast as possible unless `pace` says otherwise (`catchUp`: its stated time, s).
export async function startServe({ caster = fixture('small-caster.xlsx'), start = false, pace = 'fast', catchUp } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'tavora-web-'));
  const args = ['serve', '--ui-port', '0', '--web-root', webRoot, '--pace', pace];
  if (caster) args.push('--caster', caster);
  if (start) args.push('--start');
  if (catchUp !== undefined) args.push('--catch-up-time', String(catchUp));
  const child = spawn(binary, args, { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const address = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error('no address within 60 s:\n' + output)), 60000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = /open (http:\/\/\S+)/.exec(output);
      if (found) {
        clearTimeout(timer);
        done(found[1]);
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => fail(new Error(`tavora serve ended (${code}):\n${output}`)));
  });
  const stop = () =>
    new Promise((done) => {
      if (child.exitCode !== null) return done();
      const force = setTimeout(() => child.kill('SIGKILL'), 20000);
      child.on('exit', () => {
        clearTimeout(force);
        rmSync(folder, { recursive: true, force: true });
        done();
      });
      child.kill('SIGTERM');
    });
  return { address, folder, stop };
}

/// Chromium headless on loopback only, with a fresh profile.
export async function openBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'tavora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    viewport: { width: 1400, height: 900 },
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { page, close };
}

/// Program and browser for one test; `run` gets the page and the program's address.
export async function withApp(options, run) {
  const serve = await startServe(options);
  let browser;
  try {
    browser = await openBrowser();
    await run(browser.page, serve.address, serve);
  } finally {
    if (browser) await browser.close();
    await serve.stop();
  }
}

export async function shoot(page, name) {
  mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: join(screenshots, name + '.png') });
}

/// A state-changing request as the page makes it (session token in its header); the answer's
/// status and body.
export function post(page, path, body = {}) {
  return page.evaluate(
    async ([p, b]) => {
      const { token } = await (await fetch('/api/session')).json();
      const r = await fetch(p, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Tavora-Token': token }, body: JSON.stringify(b) });
      return { status: r.status, body: await r.json() };
    },
    [path, body],
  );
}
