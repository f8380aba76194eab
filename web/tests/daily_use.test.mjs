// The application as an engineer uses it every day, in a real browser against a real program on
// a small mesh: tables that line up and round, charts that are there at once and keep the
// user's zoom and edits, exports that do not overwrite each other, editors that keep what fits,
// a message list that is readable, and an Exit that ends the program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { post, shoot, withApp } from './harness.mjs';

const status = (page) => page.evaluate(async () => (await fetch('/api/status')).json());

/// Started with an output every second; resolves after `outputs` outputs.
async function runFor(page, address, outputs) {
  await page.goto(address + '#/home');
  await post(page, '/api/simulation/start', { timeOutput: 1 });
  for (let waited = 0; (await status(page)).output < outputs; waited += 250) {
    assert.ok(waited < 120000, `${outputs} outputs within two minutes`);
    await page.waitForTimeout(250);
  }
}

test('channel table: the value beside the name, rounded to its "Dec", headings over their columns at 1280 × 720', async () => {
  await withApp({}, async (page, address) => {
    await page.setViewportSize({ width: 1280, height: 720 });
    await runFor(page, address, 2);
    await page.goto(address + '#/table');
    await page.locator('.channel-table button[data-page="3"]').click(); // "Data Output"
    await page.locator('.channel-table td.value').first().waitFor();
    const heading = page.locator('.channel-table th.value');
    const box = await heading.boundingBox();
    assert.ok(box && box.x + box.width <= 1280, 'the value column is in sight without scrolling');

    // Scrolled sideways, every heading stays over its column.
    await page.locator('.channel-table .table-body').evaluate((el) => (el.scrollLeft = 400));
    const offsets = await page.evaluate(() => {
      const heads = [...document.querySelectorAll('.channel-table th')];
      const cells = [...document.querySelector('.channel-table tr[data-row]').children];
      return heads.map((h, i) => Math.abs(h.getBoundingClientRect().left - cells[i].getBoundingClientRect().left));
    });
    assert.ok(Math.max(...offsets) < 1, `headings shifted against their cells: ${offsets}`);

    const rows = await page.evaluate(() =>
      [...document.querySelectorAll('.channel-table tr[data-row]')].map((tr) => {
        const cells = [...tr.children].map((c) => c.textContent);
        const dec = [...document.querySelectorAll('.channel-table th')].findIndex((h) => h.dataset.column === 'Dec');
        return { value: tr.querySelector('td.value').textContent, dec: Number(cells[dec]) };
      }),
    );
    assert.ok(rows.length > 5);
    for (const { value, dec } of rows) {
      const decimals = value.includes('.') ? value.split('.')[1].length : 0;
      assert.equal(decimals, dec, `"${value}" with ${dec} decimals`);
    }
    await shoot(page, 'daily-channel-table-1280');
  });
});

test('simulation panel: its chart is drawn at the first opening, with no run going', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/home');
    await page.locator('.home .caster-drawing').waitFor();
    await page.locator('button[data-entry="Simulation"]').click();
    await page.waitForFunction(() => document.querySelector('.simulation .chart .main-svg .xtitle')?.textContent === 'Length [mm]');
    await page.locator('.simulation input[name="timeStep"]').waitFor();
    assert.ok(await page.locator('.simulation .chart .main-svg').first().isVisible(), 'the drawn chart survives the controls arriving');
    assert.equal(await page.locator('.simulation .chart').getAttribute('data-points'), '0', 'no field: no temperature line');
  });
});

test('after Stop, "Save result" saves the last computed state; both file buttons say where they wrote', async () => {
  await withApp({}, async (page, address, serve) => {
    await runFor(page, address, 1);
    await page.goto(address + '#/simulation');
    await page.locator('.simulation button[name="stop"]:not([disabled])').click();
    await page.locator('.simulation button[name="start"]:not([disabled])').waitFor();
    await page.locator('.simulation button[name="save-result"]').click();
    const saved = page.locator('.simulation .notice:not(.error)');
    await saved.waitFor();
    const [, file, folder] = /: (\S+\.xlsx) \(\S+ (.+)\)$/i.exec(await saved.textContent()) ?? [];
    assert.ok(file && existsSync(join(folder, file)), await saved.textContent());
    assert.ok(folder.startsWith(serve.folder));

    await page.locator('.simulation button[name="save-boundary"]').click();
    await page.locator('.simulation .notice:not(.error)', { hasText: 'Boundary conditions written to' }).waitFor();
  });
});

test('zoom and Chart Manager edits survive refreshes until reset; two maps export into two files', async () => {
  await withApp({}, async (page, address, serve) => {
    await runFor(page, address, 1);
    await page.goto(address + '#/temperature-history');
    const chart = page.locator('[data-chart]').first();
    await page.waitForFunction(() => Number(document.querySelector('[data-chart]')?.getAttribute('data-draws')) >= 1);
    const range = () => chart.evaluate((el) => el._fullLayout.xaxis.range.map(Math.round));
    const full = await range();

    // The user drags a zoom box over the plot area, then edits the title.
    const area = await page.locator('[data-chart] .nsewdrag').first().boundingBox();
    await page.mouse.move(area.x + area.width * 0.3, area.y + area.height * 0.5);
    await page.mouse.down();
    await page.mouse.move(area.x + area.width * 0.5, area.y + area.height * 0.6, { steps: 5 });
    await page.mouse.up();
    const zoomed = await range();
    assert.ok(zoomed[1] - zoomed[0] < (full[1] - full[0]) / 2, `zoomed in: ${zoomed} of ${full}`);
    await page.locator('.toolbar button', { hasText: 'Edit' }).click();
    await page.locator('.chart-manager input[name="title"]').fill('My title');
    await page.locator('.chart-manager button[name="apply"]').click();

    const draws = Number(await chart.getAttribute('data-draws'));
    await page.waitForFunction((n) => Number(document.querySelector('[data-chart]').getAttribute('data-draws')) >= n + 2, draws, { timeout: 60000 });
    assert.deepEqual(await range(), zoomed, 'the zoom is kept across refreshes');
    assert.equal(await page.locator('[data-chart] .gtitle').textContent(), 'My title');

    await page.locator('.toolbar button', { hasText: 'Edit' }).click();
    await page.locator('.chart-manager button[name="reset"]').click();
    await page.waitForFunction((t) => document.querySelector('[data-chart] .gtitle')?.textContent !== t, 'My title');
    assert.deepEqual(await range(), full, 'reset: the view\'s own ranges again');

    // The temperature field's two maps: two files, and the notice says where they went.
    await page.goto(address + '#/temperature-field');
    await page.waitForFunction(() => [...document.querySelectorAll('[data-chart]')].filter((e) => e.getAttribute('data-draws')).length === 2);
    await page.locator('.toolbar button', { hasText: 'Export' }).click();
    const notice = page.locator('.graph-notice', { hasText: '.jpg' });
    await notice.waitFor();
    const output = join(serve.folder, 'Output');
    const files = readdirSync(output).filter((f) => f.includes('-F-'));
    assert.equal(files.length, 2, files.join(', '));
    assert.ok(files.some((f) => f.endsWith('-field-thickness.jpg')) && files.some((f) => f.endsWith('-field-width.jpg')), files.join(', '));
    assert.ok((await notice.textContent()).includes(output), 'the notice names the folder');
  });
});

test('settings editor: leaving it with one refused field keeps the other edits', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/setting');
    const field = (name) => page.locator(`.editor-setting [name="${name}"]`);
    await field('TimeInput').waitFor();
    const folder = await field('DirInput').inputValue();
    await field('TimeInput').fill('7');
    await field('DirInput').fill('/no/such/folder');
    await field('DirInput').press('Tab');
    await page.goto(address + '#/home');
    await page.locator('.home').waitFor();

    await page.goto(address + '#/setting');
    await page.waitForFunction(() => document.querySelector('.editor-setting [name="TimeInput"]')?.value === '7');
    assert.equal(await field('DirInput').inputValue(), folder, 'the refused folder keeps its value');
    await page.goto(address + '#/message');
    await page.locator('.message-list tr', { hasText: 'refused fields kept as they were (DirInput)' }).waitFor();
  });
});

test('message list: the step lines hidden until asked for, a repeated message one row with its count', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/home');
    await post(page, '/api/simulation/start', { timeOutput: 0.2 });
    await page.waitForFunction(async () => {
      const { messages } = await (await fetch('/api/messages?from=0')).json();
      return messages.some((m) => m.code === 113);
    }, null, { timeout: 120000 });
    // A, B, A: the second A is a new report (only the same text twice in a row is dropped).
    for (const text of ['first thing', 'second thing', 'first thing']) await post(page, '/api/client-error', { text });

    await page.goto(address + '#/message');
    const list = page.locator('.message-list');
    await list.locator('tr', { hasText: 'first thing' }).waitFor();
    await list.locator('tr', { hasText: 'first thing' }).locator('td.count', { hasText: '× 2' }).waitFor();
    assert.equal(await list.locator('tr', { hasText: 'first thing' }).count(), 1);
    assert.equal(await list.locator('tbody td:nth-child(3)', { hasText: /^113$/ }).count(), 0, 'step lines hidden');
    await list.locator('input[data-filter="details"]').check();
    await list.locator('tbody td:nth-child(3)', { hasText: /^113$/ }).first().waitFor();
    await shoot(page, 'daily-message-list');
  });
});

test('Exit asks, stops the run, saves the settings and ends the program', async () => {
  await withApp({}, async (page, address, serve) => {
    await runFor(page, address, 1);
    await page.locator('button[data-entry="Exit"]').click();
    await page.locator('[data-exit="asked"] button[name="cancel"]').click();
    assert.ok((await status(page)).running, 'cancelled: nothing ends');

    await page.locator('button[data-entry="Exit"]').click();
    await page.locator('[data-exit="asked"] button[name="exit"]').click();
    await page.locator('[data-exit="ended"]', { hasText: 'The simulation was stopped.' }).waitFor();
    for (let waited = 0; ; waited += 250) {
      const gone = await page.evaluate(() => fetch('/api/status').then(() => false, () => true));
      if (gone) break;
      assert.ok(waited < 30000, 'the program ends');
      await page.waitForTimeout(250);
    }
    assert.ok(existsSync(join(serve.folder, 'tavora.XLSX')), 'the settings workbook is there');
  });
});

test('mould powder page and simulation panel say what the model uses', async () => {
  await withApp({}, async (page, address) => {
    // The powder page beside the basic page's consumption: the same consumption, the viscosity
    // it comes from, the heat it gives, and the properties nobody gave said to be not given.
    await page.goto(address + '#/mold');
    const basic = await page.locator('.editor-mold [data-shown="Qpowder"]').textContent();
    await page.locator('.editor-mold .tab', { hasText: 'Powder' }).click();
    assert.equal(await page.locator('.editor-mold [data-shown="Qpowder"]').textContent(), basic);
    assert.notEqual(Number(basic), 0);
    assert.equal(await page.locator('.editor-mold input[name="ViscosityPr"]').inputValue(), '9');
    const heat = page.locator('.editor-mold [data-shown="HeatPowder"]');
    assert.equal(await heat.textContent(), '–', 'no heat balance yet');
    await page.locator('.editor-mold button[name="calculate"]').click();
    await page.waitForFunction(() => document.querySelector('.editor-mold [data-shown="HeatPowder"]')?.textContent !== '–');
    const q = Number(await page.locator('.editor-mold [data-shown="Qpowder"]').textContent());
    assert.ok(Math.abs(Number((await heat.textContent()).replace(/\s/g, '')) - (q * 10800 + 7560)) < 10, 'the heat of that consumption');
    await page.locator('.editor-mold [data-shown="powder-not-given"]').waitFor();
    await shoot(page, 'daily-use-mould-powder');

    // The built-in plant casts in the plain phase (operation mode 1): the panel says "Casting".
    await page.goto(address + '#/simulation');
    const mode = page.locator('.simulation select[name="castingMode"]');
    await mode.waitFor();
    assert.equal(await mode.inputValue(), '3');
  });
});
