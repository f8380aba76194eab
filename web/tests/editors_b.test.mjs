// The steel, mould, secondary-cooling, caster and nozzle-type editors in a real browser against
// a real program: each opens with the model's data, and what is typed reaches the model when the
// editor is left.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shoot, withApp } from './harness.mjs';

const model = async (address, editor) => (await fetch(new URL(`/api/editor/${editor}`, address))).json();

async function open(page, address, view, field) {
  await page.goto(new URL(`/#/${view}`, address).href);
  await page.locator(`.editor input[name="${field}"], .editor select[name="${field}"]`).first().waitFor();
}

async function typeInto(page, name, value) {
  const input = page.locator(`.editor input[name="${name}"]`);
  await input.fill(String(value));
  await input.press('Tab');
}

// Leaving the editor: another view chosen in the menu.
async function leave(page) {
  await page.locator('button[data-entry="Home"]').click();
  await page.locator('.editor').waitFor({ state: 'detached' });
}

async function until(check, what) {
  for (let i = 0; i < 100; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`not reached: ${what}`);
}

test('caster editor: a new strand number is stored on leaving, the tables stay as they were', async () => {
  await withApp({}, async (page, address) => {
    const before = await model(address, 'caster');
    await open(page, address, 'caster', 'Strand');
    assert.equal(await page.locator('.editor input[name="Radius"]').inputValue(), String(before.fields.Radius));
    await shoot(page, 'editor-caster');
    await typeInto(page, 'Strand', 2);
    await typeInto(page, 'Radius', 9100);
    await page.locator('.tab', { hasText: 'Segments' }).click();
    assert.equal(await page.locator('table[data-table="Segments"] tbody tr').count(), before.tables.Segments.rows.length);
    await leave(page);
    await until(async () => (await model(address, 'caster')).fields.Strand === 2, 'strand 2 in the caster');
    const after = await model(address, 'caster');
    assert.equal(after.fields.Radius, 9100);
    assert.deepEqual(after.tables.Segments, before.tables.Segments);
    assert.ok(after.shown.Length > before.shown.Length, 'a larger radius makes a longer machine');
    delete after.shown.Length;
    delete before.shown.Length;
    assert.deepEqual(after.shown, before.shown, 'the counts are shown only');
  });
});

test('steel, mould, secondary-cooling and nozzle editors open with their data and write back', async () => {
  await withApp({}, async (page, address) => {
    // Steel: the composition with a range, the property chart, the phase temperatures.
    await open(page, address, 'steels', 'Mn');
    const points = () => page.locator('.editor-chart[data-editor-chart="Enthalpy"]').getAttribute('data-points');
    await until(async () => Number(await points()) > 10, 'the enthalpy chart drawn');
    await shoot(page, 'editor-steel');
    // The toolbar's "Export" saves the property chart shown, under the steel's picture tag.
    await page.locator('button[data-hint="Export"]').click();
    await page.locator('.graph-notice', { hasText: 'Steel_' }).waitFor();
    await typeInto(page, 'Mn', 1.2);
    await page.locator('button[name="recalculation"]').click();
    await until(async () => (await page.locator('[data-shown="Tlikvidus"]').textContent()) !== '', 'liquidus shown');
    await leave(page);
    await until(async () => (await model(address, 'steels')).fields.Mn === 1.2, 'Mn 1.2 in the steel');

    // Mould: a face's flow, then "Calculate" shows the face heat.
    await open(page, address, 'mold', 'FlowSR');
    await typeInto(page, 'FlowSR', 3100);
    await page.locator('button[name="calculate"]').click();
    await until(async () => Number(await page.locator('[data-shown="Q0"]').textContent()) > 0, 'face heat shown');
    await shoot(page, 'editor-mould');
    await leave(page);
    await until(async () => (await model(address, 'mold')).fields.FlowSR === 3100, 'flow 3100 in the mould');

    // Secondary cooling: choosing zone 2 stores zone 1 first.
    await open(page, address, 'secondary', 'Flow');
    await page.locator('.editor-chart[data-editor-chart="curve"]').waitFor();
    await typeInto(page, 'Flow', 55);
    await page.locator('.editor select[name="Zone"]').selectOption('2');
    await until(async () => (await page.locator('.editor select[name="Zone"]').inputValue()) === '2', 'zone 2 shown');
    await until(async () => (await model(address, 'secondary')).table.rows[0][2] === 55, 'zone 1 stored with flow 55');
    await shoot(page, 'editor-secondary');
    await typeInto(page, 'NumberNozzles', 7);
    await leave(page);
    await until(async () => (await model(address, 'secondary')).table.rows[1][6] === 7, 'zone 2 stored with 7 nozzles');

    // Nozzle types: shown only; "Calculation" redraws the heat-transfer chart.
    await open(page, address, 'nozzles', 'WaterFlow');
    await page.locator('.editor-chart[data-editor-chart="heatTransfer"]').waitFor();
    await typeInto(page, 'WaterFlow', 25);
    await page.locator('button[name="calculation"]').click();
    await until(async () => Number(await page.locator('.editor-chart[data-editor-chart="heatTransfer"]').getAttribute('data-points')) > 2, 'chart drawn');
    await shoot(page, 'editor-nozzles');
    await leave(page);
  });
});
