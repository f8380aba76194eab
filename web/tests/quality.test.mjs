// The Quality and Soft reduction views in a real browser against a real program on a small mesh
// whose workbook has soft-reduction segments and holds its zones to ±1 K: the window is drawn
// over the segments once the centre line starts to solidify, a crossed indicator is warned of in
// the message list, and the home view shows the lights.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fixture, shoot, withApp } from './harness.mjs';

test('quality views: the window over the segments, a crossed indicator in the message list', async () => {
  await withApp({ caster: fixture('quality-caster.xlsx'), start: true }, async (page, address) => {
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto(address);
    await page.locator('button[data-category="Output"]').click();
    await page.locator('button[data-entry="Soft reduction"]').click();
    assert.equal(new URL(page.url()).hash, '#/soft-reduction');

    // The run starts from molten steel: the window appears once the centre line reaches the
    // first fraction inside the strand.
    await page.waitForFunction(() => document.querySelector('.sr-summary')?.getAttribute('data-window-start') !== '', null, { timeout: 180000 });
    const start = Number(await page.locator('.sr-summary').getAttribute('data-window-start'));
    assert.ok(start > 900 && start < 26000, `window start ${start} mm on the strand`);
    await page.locator('.strand-diagram rect.sr-window').waitFor();
    assert.equal(await page.locator('.strand-diagram .segment').count(), 14);
    assert.equal(await page.locator('.strand-diagram .segment[data-can-reduce="true"]').count(), 3);
    assert.match((await page.locator('.sr-summary').textContent()) ?? '', /fs 0\.3–0\.9/);
    await page.waitForFunction(() => Number(document.querySelector('.soft-reduction .chart')?.getAttribute('data-points')) > 10);
    await shoot(page, 'soft-reduction-1600');

    // Zones held to ±1 K of their targets: one crossed indicator at least, warned of once in the
    // message list.
    await page.locator('button[data-entry="Quality"]').click();  // "Output" is still open
    await page.locator('.indicator-table tr[data-crossed="true"]').first().waitFor({ timeout: 60000 });
    await page.waitForFunction(() => Number(document.querySelector('.quality .chart')?.getAttribute('data-points')) > 0);
    await shoot(page, 'quality-1600');
    await page.goto(address + '#/message');
    const row = page.locator('.message-list tr', { hasText: /Zone \d+: mean surface temperature/ }).first();
    await row.waitFor({ timeout: 30000 });
    assert.match((await row.textContent()) ?? '', /W/);
    assert.match((await row.textContent()) ?? '', /65[01]/);

    // The home view's lights: the zone family crossed.
    await page.goto(address + '#/home');
    await page.locator('.quality-lights .light[data-group="zone"].crossed').waitFor({ timeout: 30000 });
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.locator('.quality-panel').scrollIntoViewIfNeeded();
    await shoot(page, 'home-quality-1280');
    await page.goto(address + '#/soft-reduction');
    await page.locator('.strand-diagram rect.sr-window').waitFor();
    await shoot(page, 'soft-reduction-1280');
  });
});
