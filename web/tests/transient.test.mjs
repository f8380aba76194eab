// "Transient File" chosen on the simulation panel plays a file during a live run: the panel
// shows how far it has played, the model's speed follows the rows, and at the end of the file
// the last row holds while the run goes on. A real program on a small mesh, in a real browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { shoot, withApp } from './harness.mjs';

const heatSpeed = (page) =>
  page.evaluate(async () => (await (await fetch('/api/editor/heat')).json()).fields.CastSpeed);

test('"Transient File" on the panel plays a file during a live run and holds its last row', async () => {
  await withApp({ start: false }, async (page, address, serve) => {
    // Seconds of the run's clock: the live run follows the wall clock.
    writeFileSync(join(serve.folder, 'Input', 'heat-4711-transient.csv'), 'time,speed\n0,0.9\n3,0.8\n6,0.7\n');
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto(address + '#/simulation');
    const panel = page.locator('.simulation');
    await panel.locator('select[name="calculationMode"]').waitFor();
    await panel.locator('select[name="calculationMode"]').selectOption({ index: 2 });
    assert.equal(await panel.locator('select[name="calculationMode"] option:checked').textContent(), 'Transient File');
    await panel.locator('select[name="transientFile"]').selectOption('heat-4711-transient.csv');
    await panel.locator('input[name="timeInput"]').fill('1');
    await panel.locator('input[name="timeInput"]').dispatchEvent('change');
    await panel.locator('button[name="start"]').click();

    const progress = panel.locator('.transient-progress');
    await progress.waitFor({ timeout: 30000 });
    await page.waitForFunction(() => Number(document.querySelector('.transient-progress')?.getAttribute('data-row')) >= 1, null, { timeout: 30000 });
    assert.match((await progress.textContent()) ?? '', /heat-4711-transient\.csv: Row \d \/ 3/);
    await shoot(page, 'transient-playing-1600');

    await panel.locator('.transient-progress[data-state="ended"]').waitFor({ timeout: 30000 });
    assert.match((await progress.textContent()) ?? '', /end of file, the last row holds \(Row 3 \/ 3 · 0:06 \/ 0:06\)/);
    assert.equal(await heatSpeed(page), 0.7);
    const status = await page.evaluate(async () => (await fetch('/api/status')).json());
    assert.equal(status.running, true, 'a live run goes on at the end of the file');
    assert.equal(await panel.locator('button[name="stop"]').isEnabled(), true);
    await shoot(page, 'transient-ended-1600');
    await page.setViewportSize({ width: 1280, height: 720 });
    await shoot(page, 'transient-ended-1280');
  });
});
