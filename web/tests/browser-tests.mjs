// The browser build's tests: the site (served on 127.0.0.1) played in headless Chromium
// at a phone's size with touch, through playwright-core driving Debian's chromium.
// Usage: node browser-tests.mjs SITE_URL RECORDING SHOTS_DIR
// RECORDING is a desktop recording of level 1 (tools/record-level); screenshots of the
// screens go to SHOTS_DIR. One line a test, then "browser: N passed, N failed".
// Every wait is for something the page says or shows; the long limits only catch a hang.
import { chromium } from 'playwright-core';
import { execSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { analyseBoard, meanDifference, movingRegion, regionBrightness } from './pictures.mjs';

const [site, recording, shots] = process.argv.slice(2);
if (!site || !recording || !shots) {
  console.error('usage: node browser-tests.mjs SITE_URL RECORDING SHOTS_DIR');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });
const HANG = 120000;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const TALL = { viewport: { width: 360, height: 800 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

const browser = await chromium.launch({
  executablePath: execSync('command -v chromium').toString().trim(),
  args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--disable-quic'],
});
// A plain page of the test's own for decoding screenshots (never the game's page).
const lab = await (await browser.newContext()).newPage();

// A page of the game and what it has said on its console.
async function open(context, path = '') {
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('PAGEERROR ' + e.message));
  await page.goto(site + path);
  return { page, lines };
}
async function said(game, pattern, from = 0, limit = HANG) {
  const end = Date.now() + limit;
  for (;;) {
    const line = game.lines.slice(from).find((l) => pattern.test(l));
    if (line) return line;
    if (Date.now() > end) throw new Error(`the page never said ${pattern} (it said: ${game.lines.slice(-8).join(' | ')})`);
    await game.page.waitForTimeout(50);
  }
}
const started = (game, from = 0) => said(game, /first frame in/, from);
const shot = (page, name) => page.screenshot({ path: name ? `${shots}/${name}.png` : undefined, scale: 'css' });
async function settled(page, ms) { await page.waitForTimeout(ms); }
// A file of the browser's storage (the desktop data folder's), as text; null when absent.
async function storedFile(page, name) {
  return page.evaluate((file) => new Promise((resolve, reject) => {
    const opened = indexedDB.open('/data');
    opened.onerror = () => reject(opened.error);
    opened.onsuccess = () => {
      // Nothing stored yet: the game has not saved its first file.
      if (!opened.result.objectStoreNames.contains('FILE_DATA')) { resolve(null); return; }
      const read = opened.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/' + file);
      read.onsuccess = () => resolve(read.result && read.result.contents ? new TextDecoder().decode(read.result.contents) : null);
      read.onerror = () => reject(read.error);
    };
  }), name);
}

// What the browser's storage holds of the game's settings (the file the desktop keeps).
async function storedSettings(page) {
  const text = await storedFile(page, 'settings.json');
  return text ? JSON.parse(text).values : null;
}
async function until(what, check, page, limit = HANG) {
  const end = Date.now() + limit;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('never: ' + what);
    await page.waitForTimeout(200);
  }
}

// The first launch of a phone at 390 x 844: the daily gift, the menu, how to play, the
// chooser, level 1.
const at = { claim: [113, 530], play: [195, 540], closeHelp: [195, 420], level1: [75, 215], pause: [34, 45], refresh: [105, 752] };
async function tap(page, [x, y], ms = 1200) {
  await page.touchscreen.tap(x, y);
  await settled(page, ms);
}
async function board(page) {
  return analyseBoard(lab, await shot(page));
}
// Taps and waits until the screen has changed and come to rest again.
async function tapThrough(page, point, what) {
  const before = await shot(page);
  await page.touchscreen.tap(...point);
  await until(what, async () => (await meanDifference(lab, before, await shot(page))) > 6, page, HANG);
  await settled(page, 1200);
}
async function intoLevelOne(game, prefix) {
  await started(game);
  // The daily gift of a first launch, claimed once it has come in: 80 gold are stored.
  await settled(game.page, 2500);
  if (prefix) await shot(game.page, prefix + '-daily-gift');
  await until('the daily gift claimed', async () => {
    await tap(game.page, at.claim, 1500);
    const stored = await storedSettings(game.page);
    return stored && stored.gold > 0;
  }, game.page);
  await settled(game.page, 500);
  if (prefix) await shot(game.page, prefix + '-menu');
  await tapThrough(game.page, at.play, 'how to play after Play');
  await tapThrough(game.page, at.closeHelp, 'the chooser after how to play');
  if (prefix) await shot(game.page, prefix + '-chooser');
  await tapThrough(game.page, at.level1, 'level 1 after its button');
  await until('the board of level 1', async () => (await board(game.page)).pairs.length > 0, game.page);
  await settled(game.page, 1500);
}
// The tile the tutorial's hand points at, if it shows: the hand is the one thing on the
// board that moves, swinging below and right of its tile by about a tile.
async function hintedTile(page, seen) {
  const a = await shot(page);
  await settled(page, 450);
  const b = await shot(page);
  const moved = await movingRegion(lab, a, b, [0, 170, 390, 480]);
  if (moved.count < 150 || moved.w > 140 || moved.h > 140 || seen.tiles.length === 0) return null;
  const w = seen.tiles.reduce((s, t) => s + t.w, 0) / seen.tiles.length;
  const target = { x: moved.x - 1.0 * w, y: moved.y - 0.95 * w };
  const after = await analyseBoard(lab, b);
  const pool = after.tiles.length ? after.tiles : seen.tiles;
  return pool.reduce((best, t) => (Math.hypot(t.x - target.x, t.y - target.y) < Math.hypot(best.x - target.x, best.y - target.y) ? t : best));
}
// Plays by touch: the tile the tutorial points at while it does, then pairs of free tiles
// of the same picture found in a screenshot, until the level's result is reported.
async function playToResult(game, prefix) {
  const from = game.lines.length;
  let taken = 0;
  let tutorial = true;  // until a round sees no hand
  let stuck = 0;
  for (let round = 0; round < 120; ++round) {
    if (game.lines.slice(from).some((l) => /reported to leaderboard/.test(l))) break;
    const seen = await board(game.page);
    if (round === 0 && prefix) await shot(game.page, prefix + '-level');
    if (process.env.ORCHARD_TEST_ROUNDS) await shot(game.page, `round-${round}`);
    const hinted = tutorial ? await hintedTile(game.page, seen) : null;
    tutorial = hinted !== null;
    if (hinted) {
      await game.page.touchscreen.tap(hinted.x, hinted.y);
      await settled(game.page, 700);
      ++taken;
      continue;
    }
    if (seen.pairs.length === 0) {
      // Free tiles but no free pair among them: as a player would, the refresh prop.
      stuck = seen.tiles.length > 0 ? stuck + 1 : 0;
      if (stuck >= 3) {
        await tap(game.page, at.refresh, 1500);
        stuck = 0;
      }
      await settled(game.page, 400);
      continue;
    }
    stuck = 0;
    // Every pair of this picture whose tiles no closer pair has taken: taking pairs only
    // frees more tiles, so they stay free while the others go.
    const used = new Set();
    for (const [a, b] of seen.pairs) {
      const keys = [`${a.x},${a.y}`, `${b.x},${b.y}`];
      if (keys.some((k) => used.has(k))) continue;
      keys.forEach((k) => used.add(k));
      await game.page.touchscreen.tap(a.x, a.y);
      await settled(game.page, 120);
      await game.page.touchscreen.tap(b.x, b.y);
      await settled(game.page, 250);
      taken += 2;
    }
    await settled(game.page, 500);
  }
  await said(game, /reported to leaderboard/, from);
  await settled(game.page, 2500);
  if (prefix) await shot(game.page, prefix + '-result');
  return taken / 2;
}

const results = [];
async function test(name, body) {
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
const check = (fact, what) => { if (!fact) throw new Error(what); };

// One phone plays level 1; the later tests of this group go on in its storage.
const phone = await browser.newContext({ ...PHONE, locale: 'en-US' });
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
  await first.page.reload();
  await started(first, from);
  await settled(first.page, 1500);
  const after = await storedSettings(first.page);
  check(after.gold === before.gold, `gold ${before.gold} before the reload, ${after.gold} after`);
  for (const key of starKeys) check(after[key] === before[key], `${key}: ${before[key]} before, ${after[key]} after`);
});

await test('a second tab is told the game is open in another one', async () => {
  const second = await open(phone);
  await said(second, /open in another tab/);
  const text = await second.page.locator('#message').textContent();
  check(/another tab/.test(text) && await second.page.locator('#message').isVisible(), 'the page shows: ' + text);
  await shot(second.page, 'second-tab');
  check(!second.lines.some((l) => /first frame in/.test(l)), 'the second tab started the game too');
  await second.page.close();
});

await test('back on the main menu asks before leaving', async () => {
  const from = first.lines.length;
  await first.page.evaluate(() => history.back());
  await said(first, /exit dialog: quit the game\?/, from);
  await settled(first.page, 800);
  await shot(first.page, 'en-exit-dialog');
});

await test('with the network off after the first visit the game starts and plays', async () => {
  await first.page.evaluate(() => navigator.serviceWorker.ready);
  await until('the service worker controls the page', () => first.page.evaluate(() => !!navigator.serviceWorker.controller), first.page);
  await phone.setOffline(true);
  try {
    const from = first.lines.length;
    await first.page.reload();
    await started(first, from);
    await settled(first.page, 1500);
    const before = await shot(first.page);
    await tap(first.page, at.play);
    const after = await shot(first.page);
    check(await meanDifference(lab, before, after) > 5, 'a tap on Play changed nothing offline');
  } finally {
    await phone.setOffline(false);
  }
});
await phone.close().catch(() => {});

// Leaving and back, on a phone of its own.
await test('the page hidden during play opens the pause panel and stops the clock', async () => {
  const context = await browser.newContext({ ...PHONE, locale: 'en-US' });
  const game = await open(context);
  await intoLevelOne(game);
  await settled(game.page, 2500);
  const playing = await shot(game.page);
  const from = game.lines.length;
  const setHidden = (hidden) => game.page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await settled(game.page, 1000);
  await setHidden(false);
  await settled(game.page, 1500);
  const paused = await shot(game.page, 'en-pause');
  check(await regionBrightness(lab, paused, 0, 600, 390, 244) < await regionBrightness(lab, playing, 0, 600, 390, 244) - 15,
    'no pause panel dims the board after the page came back');
  await settled(game.page, 3000);
  const later = await shot(game.page);
  check(await meanDifference(lab, paused, later, [50, 80, 230, 20]) < 1, 'the clock ran on while paused');
  await context.close();
});

await test('a zh-CN browser shows the Chinese kit', async () => {
  const en = await browser.newContext({ ...PHONE, locale: 'en-US' });
  const zh = await browser.newContext({ ...PHONE, locale: 'zh-CN' });
  const pages = [await open(en), await open(zh)];
  for (const game of pages) { await started(game); await settled(game.page, 2500); }
  const english = await shot(pages[0].page);
  const chinese = await shot(pages[1].page, 'zh-daily-gift');
  // The daily gift's title is a picture of the language's kit.
  check(await meanDifference(lab, english, chinese, [120, 255, 150, 40]) > 10, 'the title is the English one');
  await tap(pages[1].page, at.claim);
  await shot(pages[1].page, 'zh-menu');
  await tap(pages[1].page, at.play);
  await tap(pages[1].page, at.closeHelp);
  await tap(pages[1].page, at.level1, 500);
  await until('the board of level 1', async () => (await board(pages[1].page)).pairs.length > 0, pages[1].page);
  await settled(pages[1].page, 1500);
  await shot(pages[1].page, 'zh-level');
  await en.close();
  await zh.close();
});

await test('a tall viewport gets the tall layout, drawn at the device pixel size', async () => {
  const context = await browser.newContext({ ...TALL, locale: 'en-US' });
  const game = await open(context);
  await started(game);
  await settled(game.page, 2500);
  const size = await game.page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  check(size[0] === 720 && size[1] === 1600, 'the canvas is ' + size.join('x'));
  const picture = await shot(game.page, 'tall-daily-gift');
  // No bars: the picture reaches the top and the bottom of the screen.
  check(await regionBrightness(lab, picture, 0, 0, 360, 4) > 30 && await regionBrightness(lab, picture, 0, 796, 360, 4) > 30,
    'the picture is letterboxed');
  await tap(game.page, [104, 505]);
  await shot(game.page, 'tall-menu');
  await context.close();
});

await test('a desktop recording of level 1 replays in the page to the same stored settings', async () => {
  const context = await browser.newContext({ ...PHONE });
  await context.route('**/level-one.rec', (route) => route.fulfill({ body: readFileSync(recording), contentType: 'text/plain' }));
  const game = await open(context, '#replay=level-one.rec');
  const line = await said(game, /^replay: /, 0, 10 * HANG);
  check(/the same end as recorded/.test(line), line);
  await context.close();
});

await browser.close().catch(() => {});
const passed = results.filter(Boolean).length;
console.log(`browser: ${passed} passed, ${results.length - passed} failed`);
process.exit(passed === results.length ? 0 : 1);
