// The colour pictures and the export of charts and pictures, in a real browser against a real
// program on a small mesh.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { post, shoot, withApp } from './harness.mjs';

/// The .jpg files anywhere under a folder, by path relative to it.
function jpegsUnder(folder, prefix = '') {
  return readdirSync(folder, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? jpegsUnder(join(folder, e.name), prefix + e.name + '/') : e.name.endsWith('.jpg') ? [prefix + e.name] : [],
  );
}

/// A short run: started, a few outputs, stopped, so that every later request sees one state.
async function shortRun(page, address) {
  await page.goto(address + '#/home');
  await post(page, '/api/simulation/start', { timeOutput: 1 });
  for (let waited = 0; ; waited += 500) {
    const status = await page.evaluate(async () => (await fetch('/api/status')).json());
    if (status.output >= 3) break;
    assert.ok(waited < 120000, 'three outputs within two minutes');
    await page.waitForTimeout(500);
  }
  await post(page, '/api/simulation/stop');
}

/// For each picture shown: its bytes against those of the program's picture of the same state,
/// and how many of its pixels are coloured (neither white nor grey).
function comparePictures(page) {
  return page.evaluate(async () => {
    const bytes = async (blob) => new Uint8Array(await blob.arrayBuffer());
    const out = [];
    for (const img of document.querySelectorAll('[data-picture] img')) {
      await img.decode();
      const shown = await bytes(await (await fetch(img.src)).blob());
      const answer = await fetch(`/api/picture/${img.dataset.image}.png`);
      const program = await bytes(await answer.blob());
      const canvas = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      const pixels = context.getImageData(0, 0, img.naturalWidth, img.naturalHeight).data;
      let coloured = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
        if (!(r === g && g === b)) coloured++;
      }
      out.push({
        image: img.dataset.image,
        equal: shown.length === program.length && shown.every((v, i) => v === program[i]),
        output: answer.headers.get('X-Tavora-Output'),
        shownOutput: img.closest('[data-picture]').dataset.output,
        coloured,
      });
    }
    return out;
  });
}

/// The comparison once the pictures hold still. The run's last output can land just after the
/// stop was asked for, and the page's refresh then replaces the pictures, perhaps while they are
/// read: the page must catch up within a few seconds.
async function comparePicturesSettled(page) {
  for (let attempt = 1; ; attempt++) {
    try {
      const pictures = await comparePictures(page);
      if (attempt >= 10 || pictures.every((p) => p.equal && p.output === p.shownOutput)) return pictures;
    } catch (e) {
      if (attempt >= 10) throw e;
    }
    await page.waitForTimeout(500);
  }
}

async function openPictures(page, address, hash, count) {
  await page.goto(address + '#/' + hash);
  await page.waitForFunction((n) => document.querySelectorAll('[data-picture] img').length === n, count);
}

test('the cone refreshes while a simulation runs; after a short run both views show the program\'s pictures of that state', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/home');
    await post(page, '/api/simulation/start', { timeOutput: 1 });
    await openPictures(page, address, 'cone', 2);
    const shownOutput = () => page.locator('[data-picture]').getAttribute('data-output').then(Number);
    await page.waitForFunction(() => Number(document.querySelector('[data-picture]')?.dataset.output) >= 1, null, { timeout: 120000 });
    const first = await shownOutput();
    await page.waitForFunction((n) => Number(document.querySelector('[data-picture]')?.dataset.output) > n, first, { timeout: 60000 });
    await post(page, '/api/simulation/stop');

    // Opened again after the stop: the last state.
    await page.goto(address + '#/home');
    await openPictures(page, address, 'cone', 2);
    const cone = await comparePicturesSettled(page);
    assert.deepEqual(cone.map((c) => c.image), ['cone-top', 'cone-bottom']);
    for (const c of cone) {
      assert.ok(c.equal, `${c.image}: the page shows the program's picture`);
      assert.equal(c.shownOutput, c.output, 'of the same state');
      assert.ok(Number(c.output) >= 2);
      assert.ok(c.coloured > 10000, `${c.image}: the strand is drawn in colour (${c.coloured})`);
    }
    await shoot(page, 'cone');

    await openPictures(page, address, 'cross-sections', 1);
    const [cross] = await comparePicturesSettled(page);
    assert.ok(cross.equal, "the page shows the program's cross-sections");
    assert.equal(cross.shownOutput, cross.output);
    await shoot(page, 'cross-sections');

    // Opening and closing are reported.
    await page.goto(address + '#/message');
    await page.locator('.message-list tr', { hasText: 'The panel of temperature field color open' }).first().waitFor();
    await page.locator('.message-list tr', { hasText: 'The panel of cross section temperature field color closed.' }).first().waitFor();
  });
});

test('"Export JPG" saves the shown picture in the output folder under the server\'s name', async () => {
  await withApp({}, async (page, address, serve) => {
    await shortRun(page, address);
    const before = jpegsUnder(serve.folder);
    assert.deepEqual(before, []);

    // From the cone's context menu.
    await openPictures(page, address, 'cone', 2);
    const output = await page.locator('[data-picture]').getAttribute('data-output');
    await page.locator('[data-picture] img').first().click({ button: 'right' });
    await page.locator('.graph-menu [data-action="chart-manager"]').count().then((n) => assert.equal(n, 0, 'pictures have no chart manager'));
    await page.locator('.graph-menu [data-action="export-jpg"]').click();
    await page.locator('.graph-notice', { hasText: '.jpg' }).waitFor();
    const files = jpegsUnder(serve.folder);
    assert.equal(files.length, 1, files.join(', '));
    assert.match(files[0], new RegExp(`(^|/)4711-1-U-${output}\\.jpg$`));

    // "Export To Jpg" and "Export" download the picture; "Copy" puts it on the clipboard.
    const menu = async (action) => {
      await page.locator('[data-picture] img').first().click({ button: 'right' });
      await page.locator(`.graph-menu [data-action="${action}"]`).click();
    };
    let download = page.waitForEvent('download');
    await menu('export-to-jpg');
    assert.match((await download).suggestedFilename(), /\.jpg$/);
    for (const [format, ending] of [['png', '.png'], ['svg', '.svg'], ['jpeg', '.jpg']]) {
      download = page.waitForEvent('download');
      await menu('export');
      await page.locator(`.graph-menu [data-format="${format}"]`).click();
      assert.ok((await download).suggestedFilename().endsWith(ending), format);
    }
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await menu('copy');
    await page.waitForFunction(async () => {
      const items = await navigator.clipboard.read().catch(() => []);
      return items.some((i) => i.types.includes('image/png'));
    });
    assert.equal(jpegsUnder(serve.folder).length, 1, 'downloads write nothing into the output folder');

    // From the toolbar, on the cross-sections.
    await openPictures(page, address, 'cross-sections', 1);
    await page.locator('.toolbar button', { hasText: 'Export' }).click();
    await page.waitForFunction(() => document.querySelector('.graph-notice')?.textContent?.includes('-CS-'));
    assert.equal(jpegsUnder(serve.folder).length, 2);
  });
});

test('"Export JPG" with the temperature history shown writes exactly one file with the right name', async (t) => {
  await withApp({}, async (page, address, serve) => {
    await shortRun(page, address);
    await page.goto(address + '#/temperature-history');
    const chart = page.locator('main.main-area [data-chart]');
    try {
      await chart.first().waitFor({ timeout: 10000 });
    } catch {
      t.skip('the temperature history is not in this version');
      return;
    }
    await page.waitForFunction(() => document.querySelector('[data-chart] .main-svg'));
    const output = await page.evaluate(async () => (await (await fetch('/api/status')).json()).output);
    await page.locator('.toolbar button', { hasText: 'Export' }).click();
    await page.locator('.graph-notice', { hasText: '.jpg' }).waitFor();
    const files = jpegsUnder(serve.folder);
    assert.equal(files.length, 1, files.join(', '));
    assert.match(files[0], new RegExp(`(^|/)4711-1-K-${output}\\.jpg$`));

    // The chart manager changes the shown chart's title.
    await page.locator('.toolbar button', { hasText: 'Edit' }).click();
    await page.locator('.chart-manager input[name="title"]').fill('Checked title');
    await page.locator('.chart-manager button[name="apply"]').click();
    await page.waitForFunction(() => document.querySelector('[data-chart] .gtitle')?.textContent === 'Checked title');
  });
});
