// "Replay" in the archive view recomputes a heat from its channel log beside the program: the
// progress line while it runs, then the report's table and its folder. A real program on the
// small caster, whose short study leaves the channel log in the output folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { binary, fixture, shoot, withApp } from './harness.mjs';

test('"Replay" in the archive view replays a channel log and shows the report\'s table', async () => {
  await withApp({}, async (page, address, serve) => {
    writeFileSync(join(serve.folder, 'history.csv'), 'time,speed:linear\n0,1.0\n60,0.9\n120,0.9\n');
    const study = spawnSync(binary, ['run', '--transient', 'history.csv', '--caster', fixture('small-caster.xlsx')], { cwd: serve.folder, encoding: 'utf8', timeout: 120000 });
    assert.equal(study.status, 0, study.stdout + study.stderr);

    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.goto(address + '#/load-heats');
    const view = page.locator('.editor-load-heats');
    const replay = view.locator('button[name="replay"]');
    await view.locator('button[name="select"]').click();
    await view.locator('.file-entry', { hasText: /^Field-/ }).first().click();
    assert.equal(await replay.isDisabled(), true, 'a result workbook is no channel log');
    await view.locator('.file-entry', { hasText: /^Heat/ }).click();
    assert.equal(await replay.isEnabled(), true);

    await replay.click();
    await view.locator('.replay[data-state="running"], .replay[data-state="done"]').waitFor({ timeout: 30000 });
    await view.locator('.replay[data-state="done"]').waitFor({ timeout: 120000 });
    const rows = view.locator('table[data-name="replay"] tbody tr');
    assert.ok((await rows.count()) >= 6);
    const ml = view.locator('tr[data-log="MetLenMax"]');
    assert.equal(await ml.locator('td').first().textContent(), 'metallurgical length');
    assert.equal(await ml.locator('td').nth(5).textContent(), 'within');
    assert.match((await view.locator('code[data-name="folder"]').textContent()) ?? '', /Output\/Replay-Heat\S+$/);
    await shoot(page, 'replay-done-1600');
    await page.setViewportSize({ width: 1280, height: 720 });
    await shoot(page, 'replay-done-1280');
  });
});
