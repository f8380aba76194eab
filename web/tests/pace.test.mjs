// The pace of a live run against the wall clock, in a real browser against a real program on a
// small mesh: the status bar and the simulation panel show it, the panel changes it during the
// run, and a live view says when it shows a catch-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { post, shoot, withApp } from './harness.mjs';

const pacePanel = (page) => page.locator('.status-bar [data-panel="pace"]');
const paceSelect = (page) => page.locator('.simulation select[name="pace"]');
const status = (page) => page.evaluate(async () => (await fetch('/api/status')).json());

async function waitForState(page, state) {
  await page.locator(`.status-bar [data-panel="pace"][data-state="${state}"]`).waitFor({ timeout: 30000 });
}

async function changePace(page, pace) {
  await paceSelect(page).selectOption(pace);
  await page.locator('.simulation button[name="change"]').click();
  await waitForState(page, pace);
}

test('real time shown in the status bar and the panel; the panel changes the running pace', async () => {
  await withApp({ start: true, pace: 'realtime' }, async (page, address) => {
    await page.goto(address + '#/simulation');
    await waitForState(page, 'realtime');
    assert.equal(await pacePanel(page).textContent(), 'Real time');
    assert.equal(await paceSelect(page).inputValue(), 'realtime');
    assert.equal(await page.locator('.simulation .pace-now').textContent(), 'Real time');
    // The program's own measure over the last second: one simulated second per second.
    await page.waitForFunction(async () => {
      const s = await (await fetch('/api/status')).json();
      return s.pace.ratio > 0.7 && s.pace.ratio < 1.3 && !s.pace.behind;
    }, null, { timeout: 20000, polling: 500 });
    await shoot(page, 'pace-realtime');

    await changePace(page, 'fast');
    await page.waitForFunction(() => /^×\d+$/.test(document.querySelector('[data-panel="pace"]')?.textContent ?? ''), null, { timeout: 20000 });
    assert.ok((await status(page)).pace.ratio > 2, 'as fast as possible runs ahead of the clock');
    await shoot(page, 'pace-fast');

    const refused = await post(page, '/api/simulation/change', { pace: 'slow' });
    assert.equal(refused.status, 400);
    assert.match(refused.body.error.text, /realtime, catchup or fast/);
    assert.equal((await status(page)).pace.setting, 'fast', 'a refused pace changes nothing');
  });
});

test('a catch-up is shown as one: status bar, panel and the banner of a live view', async () => {
  // A stated catch-up far longer than the test keeps the run catching up throughout.
  await withApp({ start: true, pace: 'catchup', catchUp: 1e6 }, async (page, address) => {
    await page.goto(address + '#/simulation');
    await waitForState(page, 'catchup');
    await page.waitForFunction(() => /^Catch-up ×\d+$/.test(document.querySelector('[data-panel="pace"]')?.textContent ?? ''), null, { timeout: 20000 });
    assert.match((await page.locator('.simulation .pace-now').textContent()) ?? '', /^Catch-up ×/);
    assert.equal(await page.locator('.simulation input[name="catchUpTime"]').inputValue(), '1000000');
    await page.locator('.catch-up-banner').waitFor();
    await shoot(page, 'pace-catchup');

    await page.goto(address + '#/temperature-history');
    await page.locator('.catch-up-banner').waitFor();
    await page.goto(address + '#/home');
    await page.locator('.home').waitFor();
    assert.equal(await page.locator('.catch-up-banner').count(), 0, 'the overview is no live view');

    // Real time chosen on the panel ends the catch-up; the banner goes with it.
    await page.goto(address + '#/simulation');
    await changePace(page, 'realtime');
    await page.locator('.catch-up-banner').waitFor({ state: 'detached' });
  });
});
