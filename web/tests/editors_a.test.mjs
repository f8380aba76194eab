// The settings, workbook, mesh, heat and archive editors in a real browser against a real
// program on a small mesh: their edge cases, write-back on leaving, and a heat change that
// reaches a running simulation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shoot, withApp } from './harness.mjs';

const view = (page) => page.locator('main.main-area').getAttribute('data-view');
const entry = (page, caption) => page.locator(`button[data-entry="${caption}"]`);
const category = (page, caption) => page.locator(`button[data-category="${caption}"]`);
const field = (page, name) => page.locator(`.editor [name="${name}"]`);

async function openEditor(page, caption, name) {
  if (!(await entry(page, caption).isVisible())) await category(page, 'Input').click();
  await entry(page, caption).click();
  await page.locator(`.editor-${name} .groups`).waitFor();
}

async function typeInto(page, name, value) {
  await field(page, name).fill(String(value));
  await field(page, name).press('Tab');
  return field(page, name).inputValue();
}

async function api(page, path) {
  return page.evaluate((p) => fetch(p).then((r) => r.json()), path);
}

test('mesh editor from the overview: "Billet" and the other mode recomputed, written on leaving', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/home');
    await page.locator('.home .cross-section').click();
    await page.locator('.editor-slab .groups').waitFor();
    assert.equal(await view(page), '5', 'the cross-section opens the mesh editor');
    assert.ok(await field(page, 'dw').getAttribute('readonly') !== null, 'lengths follow the counts');

    await field(page, 'CasterType').selectOption({ label: 'Billet' });
    const dw = Number(await field(page, 'dw').inputValue());
    await typeInto(page, 'nw', 11);
    await page.waitForFunction((before) => Number(document.querySelector('.editor [name="dw"]').value) !== before, dw);
    assert.equal((await api(page, '/api/editor/slab')).fields.nw, 11, 'applied at once');

    // After "Return data" a change is shown, recomputed, and written only on leaving.
    await page.locator('.editor-slab button[name="return"]').click();
    await field(page, 'Mode').selectOption({ label: 'Dimension of element' });
    assert.equal(await field(page, 'nw').getAttribute('readonly'), '');
    await typeInto(page, 'dw', 50);
    await page.waitForFunction(() => document.querySelector('.editor [name="nw"]').value === '16');
    assert.equal((await api(page, '/api/editor/slab')).fields.nw, 11);
    await shoot(page, 'editor-slab');

    await page.goBack(); // the browser's back button leaves the editor
    await page.locator('.home').waitFor();
    // Leaving sends the write without waiting for it: wait for it to arrive.
    await page.waitForFunction(
      () => fetch('/api/editor/slab').then((r) => r.json()).then((d) => d.fields.nw === 16),
      null, { timeout: 10000, polling: 200 });
    const slab = await api(page, '/api/editor/slab');
    assert.equal(slab.fields.CasterType, 1, 'the caster type is ctBillet');
    assert.equal(slab.fields.nw, 16);
    assert.equal(slab.fields.Mode, 1);
  });
});

test('workbook editor: column 27 is "AB", a cell edited and written under a new name', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/excel');
    await page.locator('.editor-excel .file-bar').waitFor();
    await page.locator('.editor-excel button[name="choose"]').click();
    // The start-up copy of the caster workbook lies in the output folder.
    const copy = page.locator('.file-folder', { hasText: 'Output' }).locator('.file-entry').first();
    await copy.click();
    await page.locator('.editor-excel .cells').waitFor();
    assert.equal(await page.locator('.cells th[data-col="27"]').textContent(), 'AB');
    assert.equal(await page.locator('.cells th[data-col="0"]').textContent(), 'A');

    await page.locator('.cells tbody tr').nth(2).locator('td').nth(1).click();
    assert.equal(await page.locator('[data-reference]').textContent(), 'B3');
    await page.locator('.editor-excel input[name="cell"]').fill('edited');
    await page.locator('.editor-excel input[name="cell"]').press('Enter');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.locator('[data-reference]').textContent(), 'C4', 'Enter goes down, arrows move');
    await page.locator('.editor-excel input[name="file"]').fill('edited.xlsx');
    await shoot(page, 'editor-excel');
    await page.locator('.editor-excel button[name="write"]').click();
    await page.locator('.editor-excel .notice:not(.error)').waitFor();

    await page.locator('.editor-excel input[name="file"]').fill('edited.xlsx');
    await page.locator('.editor-excel button[name="read"]').click();
    await page.locator('.cells tbody tr').nth(2).locator('td', { hasText: 'edited' }).waitFor();

    await page.locator('.editor-excel input[name="file"]').fill('../outside.xlsx');
    await page.locator('.editor-excel button[name="write"]').click();
    await page.locator('.editor-excel .notice.error', { hasText: '808' }).waitFor();
  });
});

test('heat editor: 1700 °C is stored as 1600; settings and archive editors open and close', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/home');
    await openEditor(page, 'Heat', 'heat');
    assert.equal(await typeInto(page, 'TCast', 1700), '1600');
    assert.equal(await typeInto(page, 'Level', 502), '500');
    await shoot(page, 'editor-heat');
    await entry(page, 'Home').click();
    await page.locator('.home').waitFor();
    assert.equal((await api(page, '/api/editor/heat')).fields.TCast, 1600);

    await page.locator('.toolbar button[aria-label="Global setting"]').click();
    await page.locator('.editor-setting .groups').waitFor();
    assert.equal(await typeInto(page, 'TimeStep', 5), '2');
    // A refused field is shown at the field and nothing is written.
    const output = await field(page, 'DirOutput').inputValue();
    await typeInto(page, 'DirOutput', '/no/such/folder');
    await page.locator('.editor-setting button[name="save"]').click();
    await page.locator('.field-error[data-field-error="DirOutput"]').waitFor();
    await page.locator('.editor-setting .notice.error', { hasText: '840' }).waitFor();
    await shoot(page, 'editor-setting-refused');
    await typeInto(page, 'DirOutput', output);
    await shoot(page, 'editor-setting');
    await page.locator('.editor-setting button[name="save"]').click();
    await page.locator('.editor-setting .notice:not(.error)').waitFor();

    await page.goto(address + '#/load-heats');
    await page.locator('.editor-load-heats button[name="select"]').click();
    await page.locator('.editor-load-heats .file-entry').first().waitFor();
    await shoot(page, 'editor-load-heats');

    await page.goto(address + '#/message');
    const rows = page.locator('.message-list tbody tr');
    for (const code of ['501', '503', '702', '701']) await rows.locator('td:nth-child(3)', { hasText: code }).first().waitFor();
  });
});

test('during a run, a casting speed changed in the heat editor moves the pool once the editor is left', async () => {
  await withApp({ start: true }, async (page, address) => {
    await page.goto(address + '#/home');
    const status = () => api(page, '/api/status');
    // Wait for a settled pool at the starting speed.
    let before = await status();
    const deadline = Date.now() + 90000;
    while (Date.now() < deadline) {
      await page.waitForTimeout(2000);
      const now = await status();
      if (now.output > 3 && now.pool > 0 && Math.abs(now.pool - before.pool) < 1) break;
      before = now;
    }
    const settled = (await status()).pool;
    assert.ok(settled > 0, 'a pool exists at the starting speed');

    await openEditor(page, 'Heat', 'heat');
    const speed = Number(await field(page, 'CastSpeed').inputValue());
    await typeInto(page, 'CastSpeed', Math.min(8, speed * 2.5));
    await entry(page, 'Home').click(); // leaving writes the heat; the solver takes it at its next pass
    await page.locator('.home').waitFor();

    await page.waitForFunction(
      (pool) => fetch('/api/status').then((r) => r.json()).then((s) => s.pool > pool * 1.2),
      settled,
      { timeout: 120000, polling: 1000 },
    );
  });
});
