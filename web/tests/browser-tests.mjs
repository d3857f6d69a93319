// The browser build's tests: the site (served on 127.0.0.1) played in headless Chromium
// at a phone's size with touch, through playwright-core driving Debian's chromium.
// Usage: node browser-tests.mjs SITE_URL RECORDING SHOTS_DIR
// RECORDING is a desktop recording of level 1 (tools/record-level); screenshots of the
// screens go to SHOTS_DIR. One line a test, then "browser: N passed, N failed".
// Time in the game's pages is the test's own, and nothing sleeps (see harness.mjs).
import { mkdirSync, readFileSync } from 'node:fs';
import {
  LIGHT_PHONE, PHONE, TALL, board, bounded, check, flowing, hintedTile, intoLevelOne, lastWords, launch, open, pause,
  playToResult, ranUntilSaid, run, runUntil, said, saying, shot, started, storedSettings, tap,
} from './harness.mjs';
import { analyseBoard, meanDifference, regionBrightness } from './pictures.mjs';

const [site, recording, shots] = process.argv.slice(2);
if (!site || !recording || !shots) {
  console.error('usage: node browser-tests.mjs SITE_URL RECORDING SHOTS_DIR');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });
const { browser, lab } = await launch(site, shots);

const results = [];
// ORCHARD_BROWSER_ONLY=PATTERN runs only the tests whose names match (while working on
// them; a test that goes on in an earlier one's page needs that one too).
const only = process.env.ORCHARD_BROWSER_ONLY ? new RegExp(process.env.ORCHARD_BROWSER_ONLY) : null;
async function test(name, body) {
  if (only && !only.test(name)) return;
  const t0 = Date.now();
  try {
    await body();
    results.push(true);
    console.log(`ok ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (error) {
    results.push(false);
    console.log(`FAILED ${name}: ${error.message}`);
  }
}

// One phone plays level 1; the later tests of this group go on in its storage. The player
// reads every pair off screenshots taken at CSS pixels, so the drawing's own density adds
// nothing here but the rasteriser's time; the tall phone's test taps at two pixels a
// point, and the sound's at three.
const phone = await browser.newContext({ ...LIGHT_PHONE, locale: 'en-US' });
let first;
await test('level 1 is played to its result by touch', async () => {
  first = await open(phone);
  await intoLevelOne(first, 'en');
  const pairs = await playToResult(first, 'en');
  check(pairs >= 3, `only ${pairs} pairs were taken`);
  check(!first.lines.some((l) => l.startsWith('PAGEERROR')), 'the page threw: ' + first.lines.filter((l) => l.startsWith('PAGEERROR')));
});

await test('a reload keeps the stars and the gold', async () => {
  await said(first, /web: data stored/, first.lines.length - 1 >= 0 ? 0 : 0);
  const before = await storedSettings(first.page);
  check(before && before.gold > 0, 'no gold stored after the level: ' + JSON.stringify(before));
  const starKeys = Object.keys(before).filter((k) => /star/i.test(k) && before[k] > 0);
  check(starKeys.length > 0, 'no stars stored after the level: ' + JSON.stringify(before));
  const from = first.lines.length;
  await flowing(phone);
  await bounded(first.page.reload(), 'the reload');
  await started(first, from);
  await run(first, 1500);
  const after = await storedSettings(first.page);
  check(after.gold === before.gold, `gold ${before.gold} before the reload, ${after.gold} after`);
  for (const key of starKeys) check(after[key] === before[key], `${key}: ${before[key]} before, ${after[key]} after`);
});

await test('a second tab is told the game is open in another one', async () => {
  const second = await open(phone);
  try {
    await said(second, /open in another tab/);
    const text = await second.page.locator('#message').textContent();
    check(/another tab/.test(text) && await second.page.locator('#message').isVisible(), 'the page shows: ' + text);
    await shot(second.page, 'second-tab');
    check(!second.lines.some((l) => /first frame in/.test(l)), 'the second tab started the game too');
  } finally {
    await second.page.close();
    // The first tab's time is the test's again.
    await pause(first);
  }
});

await test('back on the main menu asks before leaving', async () => {
  const from = first.lines.length;
  await first.page.evaluate(() => history.back());
  await ranUntilSaid(first, /exit dialog: quit the game\?/, from, 5000);
  await run(first, 800);
  await shot(first.page, 'en-exit-dialog');
});

await test('with the network off after the first visit the game starts and plays', async () => {
  await bounded(first.page.evaluate(() => navigator.serviceWorker.ready), 'the service worker');
  await bounded(first.page.evaluate(() => navigator.serviceWorker.controller !== null || new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true), { once: true });
  })), 'the service worker to control the page');
  await phone.setOffline(true);
  try {
    const from = first.lines.length;
    await flowing(phone);
    await bounded(first.page.reload(), 'the reload');
    await started(first, from);
    await run(first, 1500);
    const before = await shot(first.page);
    await tap(first, first.at.play);
    const after = await shot(first.page);
    check(await meanDifference(lab, before, after) > 5, 'a tap on Play changed nothing offline');
  } finally {
    await phone.setOffline(false);
  }
});
await phone.close().catch(() => {});

// Leaving and back, on a phone of its own: the later test goes on in the level this one
// played into.
// Drawn at one device pixel a point: these tests look at regions and places, not at detail.
const away = await browser.newContext({ ...LIGHT_PHONE, locale: 'en-US' });
let leaving;
// The board's lower half, which the pause panel's veil dims, and the clock's bar.
const underPanel = [0, 600, 390, 244];
const clockBar = [50, 80, 230, 20];
const brightness = (png, [x, y, w, h]) => regionBrightness(lab, png, x, y, w, h);
await test('the page hidden during play opens the pause panel and stops the clock', async () => {
  const game = leaving = await open(away);
  await intoLevelOne(game);
  await run(game, 2500);
  const playing = await shot(game.page);
  const from = game.lines.length;
  const setHidden = (hidden) => game.page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await run(game, 1000);
  await setHidden(false);
  await run(game, 1500);
  const paused = await shot(game.page, 'en-pause');
  check(await brightness(paused, underPanel) < await brightness(playing, underPanel) - 15,
    'no pause panel dims the board after the page came back');
  await run(game, 3000);
  const later = await shot(game.page);
  check(await meanDifference(lab, paused, later, clockBar) < 1, 'the clock ran on while paused');
});

const backOn = async (game) => {
  await bounded(game.page.evaluate(() => history.back()), 'history.back');
  await run(game, 800);
};
await test('back on the pause panel plays on, and back in play opens the pause panel', async () => {
  check(leaving, 'no level to go on in');
  const game = leaving;
  const paused = await shot(game.page);
  const back = () => backOn(game);
  // As the back key on the pause panel: the panel closes and the clock runs again.
  await back();
  const playing = await shot(game.page);
  check(await brightness(playing, underPanel) > await brightness(paused, underPanel) + 15,
    'the pause panel stayed after back');
  // Two seconds take a few pixels off the clock's bar; behind a panel not one changes.
  await run(game, 2000);
  check(await meanDifference(lab, playing, await shot(game.page), clockBar) > 0.5, 'the clock stood still after the panel closed');
  // As the back key in play: the pause panel, and the clock stops.
  const before = await shot(game.page);
  await back();
  const again = await shot(game.page);
  check(await brightness(again, underPanel) < await brightness(before, underPanel) - 15,
    'no pause panel after back in play');
  await run(game, 2000);
  check(await meanDifference(lab, again, await shot(game.page), clockBar) < 0.5, 'the clock ran on behind the pause panel');
});

await test('a resize or a rotation after launch letterboxes the picture, and taps still land on it', async () => {
  check(leaving, 'no level to go on in');
  const game = leaving;
  await backOn(game);  // the pause panel of the test before goes
  const dark = async (png, region) => check(await brightness(png, region) < 3, `no bar at ${region}`);
  const lit = async (png, region) => check(await brightness(png, region) > 30, `no picture at ${region}`);
  // Wider: the picture keeps its launch shape and size, centred, with bars either side.
  // The browser tells the page of a new size in its own time: frames run until one is
  // drawn at it.
  const redrawn = async (region) => {
    let png;
    await runUntil(game, `a frame drawn at the new size (${region} lit)`,
      async () => brightness(png = await shot(game.page), region).then((b) => b > 30), 5000);
    return png;
  };
  await bounded(game.page.setViewportSize({ width: 600, height: 844 }), 'the resize');
  const wide = await redrawn([110, 0, 380, 844]);
  await dark(wide, [0, 0, 100, 844]);
  await dark(wide, [500, 0, 100, 844]);
  await lit(wide, [110, 0, 380, 844]);
  // The tutorial's pair taken by taps on the letterboxed picture: the score shows it.
  const score = [105 + 150, 45, 80, 25];
  for (let step = 0; step < 2; ++step) {
    const tile = await hintedTile(game, await analyseBoard(lab, await shot(game.page)), 105);
    check(tile, 'the tutorial\'s hand was not found in the letterboxed picture');
    await tap(game, [tile.x, tile.y], step === 0 ? 700 : 1500);
  }
  check(await meanDifference(lab, wide, await shot(game.page), score) > 5, 'the score did not change: the taps missed the pair');
  // Turned to landscape: the portrait picture, scaled to the height, centred.
  await bounded(game.page.setViewportSize({ width: 844, height: 390 }), 'the rotation');
  const scale = 390 / 844, left = (844 - 390 * scale) / 2;
  await redrawn([Math.ceil(left) + 4, 0, Math.floor(390 * scale) - 8, 390]);
  await run(game, 300);
  const turned = await shot(game.page, 'landscape');
  await dark(turned, [0, 0, Math.floor(left) - 4, 390]);
  await dark(turned, [Math.ceil(844 - left) + 4, 0, Math.floor(left) - 4, 390]);
  await lit(turned, [Math.ceil(left) + 4, 0, Math.floor(390 * scale) - 8, 390]);
  // Its pause button, where the picture shows it, opens the pause panel: its veil dims
  // the board below the panel.
  const below = [Math.ceil(left) + 4, 300, Math.floor(390 * scale) - 8, 85];
  await tap(game, [left + game.at.pause[0] * scale, game.at.pause[1] * scale], 800);
  check(await brightness(await shot(game.page), below) < await brightness(turned, below) - 15,
    'the pause button did not take the tap');
});
await away.close();

await test('a zh-CN browser shows the Chinese kit', async () => {
  const en = await browser.newContext({ ...LIGHT_PHONE, locale: 'en-US' });
  const zh = await browser.newContext({ ...LIGHT_PHONE, locale: 'zh-CN' });
  const pages = [await open(en), await open(zh)];
  for (const game of pages) { await started(game); await run(game, 2500); }
  const english = await shot(pages[0].page);
  const chinese = await shot(pages[1].page, 'zh-daily-gift');
  // The daily gift's title is a picture of the language's kit.
  check(await meanDifference(lab, english, chinese, [120, 255, 150, 40]) > 10, 'the title is the English one');
  await tap(pages[1], pages[1].at.claim);
  await shot(pages[1].page, 'zh-menu');
  await tap(pages[1], pages[1].at.play);
  await tap(pages[1], pages[1].at.closeHelp);
  await tap(pages[1], pages[1].at.level1, 500);
  await runUntil(pages[1], 'the board of level 1', async () => (await board(pages[1].page)).pairs.length > 0, 10000);
  await run(pages[1], 1500);
  await shot(pages[1].page, 'zh-level');
  await en.close();
  await zh.close();
});

await test('a tall viewport gets the tall layout, drawn at the device pixel size', async () => {
  const context = await browser.newContext({ ...TALL, locale: 'en-US' });
  const game = await open(context);
  await started(game);
  await run(game, 2500);
  const size = await game.page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  check(size[0] === 720 && size[1] === 1600, 'the canvas is ' + size.join('x'));
  const picture = await shot(game.page, 'tall-daily-gift');
  // No bars: the picture reaches the top and the bottom of the screen.
  check(await regionBrightness(lab, picture, 0, 0, 360, 4) > 30 && await regionBrightness(lab, picture, 0, 796, 360, 4) > 30,
    'the picture is letterboxed');
  // The daily gift's claim, where the tall layout puts it: a tap through the device
  // pixels lands on it and the gold is stored.
  const from = game.lines.length;
  await tap(game, [104, 505]);
  await said(game, /web: data stored/, from);
  const stored = await storedSettings(game.page);
  check(stored && stored.gold > 0, 'the claim was not taken: ' + JSON.stringify(stored));
  await shot(game.page, 'tall-menu');
  await context.close();
});

// What the page plays, as the test hears it (put into the page by the test, never part of
// the site): the audio contexts that play through a script processor, as SDL's sound does,
// and each block of samples they render, measured once the page has filled it. The promise
// settles once `wanted` blocks in a row were loud: music, which no effect lasts as long as.
function listenToSound(wanted) {
  const heard = window.orchardHeard = { contexts: [], blocks: 0, loudInARow: 0 };
  let settle;
  window.orchardMusic = new Promise((resolve) => { settle = resolve; });
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = make.apply(this, args);
    heard.contexts.push(this);
    let handler = null;
    Object.defineProperty(node, 'onaudioprocess', { configurable: true, get: () => handler, set: (h) => { handler = h; } });
    node.addEventListener('audioprocess', (event) => {
      if (handler) handler.call(node, event);
      let peak = 0;
      for (let c = 0; c < event.outputBuffer.numberOfChannels; ++c) {
        for (const v of event.outputBuffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
      }
      ++heard.blocks;
      heard.loudInARow = peak > 0.01 ? heard.loudInARow + 1 : 0;
      if (heard.loudInARow >= wanted) settle(true);
    });
    return node;
  };
}

await test('the sound starts, and the music with it, at the first touch and not before', async () => {
  const context = await browser.newContext({ ...PHONE, locale: 'en-US' });
  // About two seconds of SDL's blocks.
  await context.addInitScript(listenToSound, 80);
  const game = await open(context);
  await started(game);
  // The menu has asked for its music by now, and the sound device is open.
  await run(game, 1500);
  const hearing = () => game.page.evaluate(() => ({
    contexts: window.orchardHeard.contexts.map((c) => c.state), blocks: window.orchardHeard.blocks }));
  const before = await hearing();
  check(before.contexts.length === 1 && before.contexts[0] === 'suspended', 'before a touch the sound is ' + JSON.stringify(before));
  check(before.blocks === 0, `${before.blocks} blocks of sound were played before a touch`);
  // A touch on nothing (the daily gift's veil): the game's time stands still from here, so
  // no effect can start; what is heard is what was asked for before.
  await bounded(game.page.touchscreen.tap(20, 820), 'a tap');
  await bounded(game.page.evaluate(() => window.orchardMusic), 'two seconds of music after the first touch');
  const after = await hearing();
  check(after.contexts[0] === 'running', 'after the touch the sound is ' + JSON.stringify(after));
  await context.close();
});

await test('a desktop recording of level 1 replays in the page to the same stored settings', async () => {
  // The recording was made on a desktop screen of this phone's 390 x 844 pixels.
  const context = await browser.newContext({ ...LIGHT_PHONE });
  await context.route('**/level-one.rec', (route) => route.fulfill({ body: readFileSync(recording), contentType: 'text/plain' }));
  const game = await open(context, '#replay=level-one.rec');
  // The recording plays in the game's time, run here in steps of a second.
  await said(game, /first frame in|^replay: /);
  await pause(game);
  const line = await runUntil(game, lastWords(game, /^replay: /), async () => saying(game, /^replay: /, 0), 30 * 60000, 1000);
  check(/the same end as recorded/.test(line), line);
  await context.close();
});

await browser.close().catch(() => {});
const passed = results.filter(Boolean).length;
console.log(`browser: ${passed} passed, ${results.length - passed} failed`);
process.exit(passed === results.length ? 0 : 1);
