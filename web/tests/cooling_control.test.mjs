// The cooling modes in a real browser against a real program on a small mesh: the simulation
// panel changes the mode of a running simulation, the secondary-cooling editor's control page
// shows the loop's set-points moving, the home view names the mode, and the API refuses a mode
// it does not know.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { post, shoot, withApp } from './harness.mjs';

const control = (page) => page.evaluate(async () => (await fetch('/api/control')).json());

const setPoints = (page) =>
  page.locator('.cooling-control td[data-cell="setPoint"]').evaluateAll((cells) => cells.map((c) => c.textContent));

test('the panel switches a running simulation to the target loop; the control page shows its set-points moving', async () => {
  await withApp({ start: true }, async (page, address) => {
    // The plant's flows first, as the control page shows them in plant mode.
    await page.goto(address + '#/secondary');
    await page.getByRole('tab', { name: 'Control' }).click();
    await page.locator('.cooling-control[data-mode="plant"] td[data-cell="setPoint"]').first().waitFor({ timeout: 30000 });
    const plant = await setPoints(page);
    assert.ok(plant.length > 0);

    await page.goto(address + '#/simulation');
    const mode = page.locator('.simulation select[name="coolingMode"]');
    await mode.waitFor();
    assert.equal(await mode.inputValue(), 'plant');
    await mode.selectOption('target');
    // Taken at the run's next output.
    await page.locator('.cooling-now[data-mode="target"]').waitFor({ timeout: 30000 });
    assert.equal((await control(page)).mode, 'target');
    await shoot(page, 'cooling-mode-panel');

    // The loops move the set-points away from the plant's flows, output after output.
    await page.goto(address + '#/secondary');
    await page.getByRole('tab', { name: 'Control' }).click();
    await page.locator('.cooling-control[data-mode="target"] td[data-cell="setPoint"]').first().waitFor({ timeout: 30000 });
    await page.waitForFunction(
      (before) => {
        const now = [...document.querySelectorAll('.cooling-control td[data-cell="setPoint"]')].map((c) => c.textContent);
        return now.length === before.length && now.some((v, i) => v !== before[i]);
      },
      plant,
      { timeout: 60000, polling: 500 },
    );
    // A loaded machine gives fewer outputs per second: ask again until the history shows it.
    let moved = false;
    for (let tries = 0; tries < 60 && !moved; ++tries) {
      const history = await page.evaluate(async () => (await fetch('/api/control?history=1')).json());
      moved = history.zones.some((_, j) => new Set(history.history.setPoint.map((row) => row[j].toFixed(1))).size > 2);
      if (!moved) await page.waitForTimeout(1000);
    }
    assert.ok(moved, 'a zone\'s set-point took more than two values over the run');
    // Each row shows target, computed surface temperature, set-point and actual flow.
    const row = page.locator('.cooling-control tr[data-zone="1"]');
    for (const cell of ['target', 'computed', 'setPoint', 'flow'])
      assert.notEqual((await row.locator(`td[data-cell="${cell}"]`).textContent())?.trim(), '');
    await page.locator('.cooling-control [data-points]').waitFor({ timeout: 30000 });
    await shoot(page, 'cooling-control-page');

    await page.goto(address + '#/home');
    await page.locator('.cooling-panel[data-mode="target"]').waitFor({ timeout: 30000 });
    await shoot(page, 'cooling-home');

    const refused = await post(page, '/api/control', { mode: 'auto' });
    assert.equal(refused.status, 400);
    assert.match(refused.body.error.text, /plant, curve, dynamic, target, length/);
    assert.equal((await control(page)).requested, 'target', 'a refused mode changes nothing');
  });
});
