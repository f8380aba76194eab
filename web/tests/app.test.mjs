// The application in a real browser against a real program on a small mesh.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fixture, shoot, withApp } from './harness.mjs';

const view = (page) => page.locator('main.main-area').getAttribute('data-view');
const entry = (page, caption) => page.locator(`button[data-entry="${caption}"]`);
const category = (page, caption) => page.locator(`button[data-category="${caption}"]`);
const button = (page, name) => page.locator(`.simulation button[name="${name}"]`);

async function openSimulation(page) {
  await entry(page, 'Simulation').click();
  await page.locator('.simulation input[name="timeStep"]').waitFor();
}

async function typeInto(page, name, value) {
  const input = page.locator(`.simulation input[name="${name}"]`);
  await input.fill(String(value));
  await input.press('Tab');
  return input.inputValue();
}

test('menu: one category open besides "Main", the shown entry closes its view, back and forward work', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address);
    await page.locator('.home .caster-drawing').waitFor();
    assert.equal(await view(page), '0');
    assert.ok(await entry(page, 'Home').isVisible(), '"Main" is open from the start');

    await category(page, 'Output').click();
    assert.ok(await entry(page, 'Cone').isVisible());
    await category(page, 'Tools').click();
    assert.equal(await entry(page, 'Cone').count(), 0, 'opening "Tools" closes "Output"');
    await category(page, 'Main').click();
    assert.ok(await entry(page, 'Simulation').isVisible(), '"Main" cannot be closed');
    assert.ok(await entry(page, 'Nozzles').isVisible(), 'and does not close the open category');

    // "Graph of Heat" and "Compare" do nothing.
    await entry(page, 'Graph of Heat').click();
    await entry(page, 'Compare').click();
    assert.equal(new URL(page.url()).hash, '#/home');

    await category(page, 'Output').click();
    await entry(page, 'Temperature field').click();
    assert.equal(new URL(page.url()).hash, '#/temperature-field');
    assert.equal(await view(page), '13');
    await entry(page, 'Temperature field').click();
    assert.equal(await view(page), 'none', 'choosing the shown view again empties the main area');

    await page.locator('.toolbar button', { hasText: 'Message' }).click();
    await page.locator('.toolbar button', { hasText: 'Message' }).click();
    assert.equal(await view(page), '1', '"Message" always reopens');

    await page.goBack();
    assert.equal(await view(page), 'none');
    await page.goBack();
    assert.equal(await view(page), '13');
    await page.goForward();
    await page.goForward();
    assert.equal(await view(page), '1');

    await page.goto(address + '#/liquidus-solidus');
    assert.equal(await view(page), '20', 'a bookmark opens its view');
  });
});

test('simulation panel: time step limits, casting mode stored on leaving, refusals shown', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/home');
    await openSimulation(page);
    assert.equal(await typeInto(page, 'timeStep', 3), '2');
    assert.equal(await typeInto(page, 'timeStep', 0.005), '0.01');
    assert.ok(await button(page, 'start').isEnabled());
    assert.ok(await button(page, 'stop').isDisabled());
    assert.ok(await button(page, 'change').isDisabled());

    await page.locator('.simulation select[name="castingMode"]').selectOption({ label: 'Tail Out' });
    await entry(page, 'Home').click();
    await page.locator('.home').waitFor();
    await openSimulation(page);
    assert.equal(await page.locator('.simulation select[name="castingMode"]').inputValue(), '4');
    assert.equal(await page.locator('.simulation input[name="timeStep"]').inputValue(), '0.01');

    await button(page, 'save-result').click();
    await page.locator('.notice.error', { hasText: '514' }).waitFor();
  });
});

test('a started simulation: the chart and the step counter move; the panel opened during the run', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/simulation');
    await typeInto(page, 'timeOutput', 1);
    await button(page, 'start').click();
    await page.waitForFunction(() => document.querySelector('.simulation button[name="stop"]')?.disabled === false);
    assert.ok(await button(page, 'start').isDisabled());
    assert.ok(await button(page, 'change').isEnabled());

    const chart = page.locator('.simulation .chart');
    await page.waitForFunction(() => Number(document.querySelector('.chart')?.getAttribute('data-points')) > 0, null, { timeout: 60000 });
    const firstLength = Number(await chart.getAttribute('data-cast-length'));
    await page.waitForFunction(
      (before) => Number(document.querySelector('.chart')?.getAttribute('data-cast-length')) > before,
      firstLength,
      { timeout: 60000 },
    );
    const counter = page.locator('.status-bar [data-panel="counter"]');
    const steps = Number(await counter.textContent());
    await page.waitForFunction((before) => Number(document.querySelector('[data-panel="counter"]')?.textContent) > before, steps);
    assert.match((await page.locator('.status-bar .cpu-text').textContent()) ?? '', /^CPU: [ \d]{2}\d\.\d %$/);
    await shoot(page, 'simulation-running');

    // Leaving and opening the panel again while the run goes on.
    await entry(page, 'Home').click();
    await page.locator('.home .caster-drawing').waitFor();
    await shoot(page, 'home');
    await openSimulation(page);
    await page.waitForFunction(() => document.querySelector('.simulation button[name="start"]')?.disabled === true);
    assert.ok(await button(page, 'stop').isEnabled());
    assert.ok(await button(page, 'change').isEnabled());

    await button(page, 'erase').click();
    await page.locator('.notice.error', { hasText: '514' }).waitFor();
    await button(page, 'save-result').click();
    await page.locator('.notice:not(.error)').waitFor();
    await button(page, 'stop').click();
    await page.waitForFunction(() => document.querySelector('.simulation button[name="start"]')?.disabled === false);
    assert.ok(await button(page, 'stop').isDisabled());
  });
});

test('a start that the run control refuses leaves "Start" enabled', async () => {
  await withApp({ caster: fixture('small-caster-refused.xlsx') }, async (page, address) => {
    await page.goto(address + '#/simulation');
    await button(page, 'start').waitFor();
    await button(page, 'start').click();
    await page.locator('.notice.error').waitFor();
    assert.ok(await button(page, 'start').isEnabled());
    assert.ok(await button(page, 'stop').isDisabled());
  });
});

test('message list: reports arrive while hidden, filter by kind; help view and about box', async () => {
  await withApp({}, async (page, address) => {
    await page.goto(address + '#/message');
    const rows = page.locator('.message-list tbody tr');
    await rows.first().waitFor();
    assert.ok((await rows.filter({ hasText: 'Programm start' }).count()) === 1);

    await openSimulation(page); // reports 421 while the list is hidden
    await page.locator('.toolbar button', { hasText: 'Message' }).click();
    await rows.filter({ hasText: 'Simulation panel is open' }).waitFor();
    const closing = rows.filter({ hasText: 'Simulation panel is close' });
    await closing.waitFor();
    assert.equal(await closing.locator('td').nth(2).textContent(), '422');
    await shoot(page, 'message');

    await page.locator('.message-list input[data-kind="M"]').uncheck();
    assert.equal(await rows.filter({ hasText: 'Simulation panel is open' }).count(), 0);
    for (const kind of await rows.locator('td:nth-child(2)').allTextContents()) assert.notEqual(kind, 'M');

    await page.locator('.toolbar button[aria-label="Html manual"]').click();
    const manual = page.frameLocator('iframe.help');
    await manual.locator('h1').waitFor();
    assert.match(await manual.locator('body').textContent(), /Getting started/);
    await shoot(page, 'help');

    await page.locator('.toolbar .title').click();
    await page.locator('.modal.about td[data-about="Cores"]', { hasText: /\d/ }).waitFor();
    assert.match(await page.locator('.modal.about td[data-about="Version"]').textContent(), /^\d+\.\d+\.\d+$/);
    await shoot(page, 'about');
    await page.locator('.modal.about button').click();
    assert.equal(await page.locator('.modal.about').count(), 0);
  });
});
