// The Forecast view in a real browser against a real program on a small mesh: the inputs start
// from the live run, a forecast draws its curves beside the live values, a long one can be
// cancelled, and a wrong input is said before anything starts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shoot, withApp } from './harness.mjs';

const button = (page, name) => page.locator(`.forecast button[name="${name}"]`);
const input = (page, name) => page.locator(`.forecast [name="${name}"]`);
const phase = (page) => page.locator('.forecast .progress').getAttribute('data-phase');

async function fill(page, name, value) {
  await input(page, name).fill(String(value));
  await input(page, name).press('Tab');
}

async function waitPhase(page, wanted, timeout = 120000) {
  await page.waitForFunction(
    (p) => document.querySelector('.forecast .progress')?.getAttribute('data-phase') === p,
    wanted,
    { timeout },
  );
}

test('forecast view: no run, no forecast; the entry sits in the Tools menu', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address);
    await page.locator('button[data-category="Tools"]').click();
    await page.locator('button[data-entry="Forecast"]').click();
    assert.equal(new URL(page.url()).hash, '#/forecast');
    await button(page, 'forecast').waitFor();
    assert.ok(await button(page, 'forecast').isDisabled());
    assert.ok(await button(page, 'cancel').isDisabled());
    await page.locator('.forecast .hint-line').waitFor();
  });
});

test('forecast view: a speed step with advice is drawn beside the live values; a long one is cancelled', async () => {
  await withApp({ start: true }, async (page, address) => {
    await page.goto(address + '#/forecast');
    await page.waitForFunction(() => document.querySelector('.forecast button[name="forecast"]')?.disabled === false, null, { timeout: 60000 });
    // The inputs start from the live run's heat.
    assert.ok(Number(await input(page, 'speed').inputValue()) > 0);
    assert.ok(Number(await input(page, 'limit').inputValue()) > 1000);

    await fill(page, 'zones', 'two=5');
    await button(page, 'forecast').click();
    await page.locator('.forecast .notice.error', { hasText: 'Zone flows' }).waitFor();
    await fill(page, 'zones', '');

    await fill(page, 'speed', 0.8);
    await fill(page, 'horizon', 5);
    await input(page, 'advice').check();
    await button(page, 'forecast').click();
    await waitPhase(page, 'done');
    await page.waitForFunction(() => Number(document.querySelector('.forecast .chart[data-name="lengths"]')?.getAttribute('data-points')) > 2);
    const table = (await page.locator('.forecast table[data-name="compare"]').textContent()) ?? '';
    assert.match(table, /Forecast \+5:00/);
    assert.match(table, /0\.80 m\/min/);
    await page.locator('.forecast .advice', { hasText: 'm/min' }).waitFor();
    assert.ok(await button(page, 'forecast').isEnabled());
    await shoot(page, 'forecast-done');

    await fill(page, "horizon", 360);
    await input(page, 'advice').uncheck();
    await button(page, 'forecast').click();
    await page.waitForFunction(() => document.querySelector('.forecast button[name="cancel"]')?.disabled === false);
    assert.ok(await button(page, 'forecast').isDisabled(), 'one forecast at a time');
    await button(page, 'cancel').click();
    await waitPhase(page, 'cancelled', 60000);
    assert.equal(await phase(page), 'cancelled');
    assert.ok(await button(page, 'forecast').isEnabled());
  });
});
