// The result views in a real browser after a short run on a small mesh: every view opens and
// draws data from the program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shoot, withApp } from './harness.mjs';

const CHART_VIEWS = [
  ['temperature-history', '12', '-K-'],
  ['temperature-field', '13', '-F-'],
  ['surface-temperature', '14', '-F-'],
  ['3-band-graph', '15', '-3-'],
  ['boundary', '16', 'HTC_'],
  ['9-temperature-curve', '18', '-K2-'],
  ['liquidus-solidus', '20', '-M1-'],
  ['time-of-solidification', '21', '-In-'],
  ['secondary-cooling', '22', '-SS-'],
];

async function waitForOutput(address) {
  const deadline = Date.now() + 120000;
  while (Date.now() < deadline) {
    const status = await (await fetch(new URL(address).origin + '/api/status')).json();
    if (status.output >= 2) return;
    await new Promise((r) => setTimeout(r, 500));
  }
  throw new Error('no output of the solver within 120 s');
}

test('result views: every chart view and the channel table open and show data after a short run', async () => {
  await withApp({ start: true }, async (page, address) => {
    await waitForOutput(address);
    for (const [where, number, tag] of CHART_VIEWS) {
      await page.goto(address + '#/' + where);
      assert.equal(await page.locator('main.main-area').getAttribute('data-view'), number, where);
      const chart = page.locator(`[data-result-view="${number}"] [data-chart][data-tag="${tag}"]`).first();
      await chart.waitFor({ timeout: 30000 });
      await page.waitForFunction((el) => Number(el.getAttribute('data-points')) > 0, await chart.elementHandle(), { timeout: 30000 });
      assert.ok(await chart.locator('.main-svg').count(), `${where} is drawn by the chart library`);
      await shoot(page, 'result-' + where);
    }

    await page.goto(address + '#/table');
    const rows = page.locator('.channel-table [data-rows]');
    await rows.waitFor();
    const input = Number(await rows.getAttribute('data-rows'));
    await page.locator('.channel-table button[data-page="1"]').click();
    const output = Number(await rows.getAttribute('data-rows'));
    assert.equal(input + output, 871, 'the input and output pages list every channel once');
    assert.equal(await page.locator('.channel-table th').count(), 15);
    // Only the rows in sight are in the page, also at the end of the list (the last channel is
    // a secondary-cooling input).
    await page.locator('.channel-table button[data-page="0"]').click();
    assert.ok((await page.locator('.channel-table [data-row]').count()) < 120);
    await page.locator('.channel-table .table-body').evaluate((el) => (el.scrollTop = el.scrollHeight));
    await page.waitForFunction(() => document.querySelector('.channel-table [data-row="870"]') !== null);
    await shoot(page, 'result-table');
  });
});
