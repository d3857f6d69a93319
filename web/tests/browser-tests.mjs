// The browser build's tests: the site (served on 127.0.0.1) played in headless Chromium
// at a phone's size with touch, through playwright-core driving Debian's chromium.
// Usage: node browser-tests.mjs SITE_URL RECORDING SHOTS_DIR
// RECORDING is a desktop recording of level 1 (tools/record-level); screenshots of the
// screens go to SHOTS_DIR. One line a test, then "browser: N passed, N failed".
// Time in the game's pages is the test's own: each context's clock (Playwright's, which
// stands in for performance.now, Date, requestAnimationFrame and the timers) flows only
// while a page loads and is paused from the page's first frame on, so the game moves
// exactly as far as a test runs it, however fast the machine. Nothing sleeps: every wait
// is for something the page says or shows, and the long real-time limit only catches a hang.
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
         '--disable-component-update', '--disable-sync', '--disable-quic',
         // A phone's rule: a page makes no sound before the player has touched it.
         '--autoplay-policy=document-user-activation-required'],
});
// A plain page of the test's own for decoding screenshots (never the game's page).
const lab = await (await browser.newContext()).newPage();

// A wait on the browser that fails only when it hangs; `what` says what never came.
async function bounded(promise, what, limit = HANG) {
  let timer;
  const hang = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`hung ${limit / 1000} s waiting for ${typeof what === 'function' ? what() : what}`)), limit);
  });
  try {
    return await Promise.race([promise, hang]);
  } finally {
    clearTimeout(timer);
  }
}
// The clock of a context: installed before its first page loads, flowing in real time
// while a page starts (loading is the network's and the compiler's time, not the game's).
const clocked = new WeakSet();
async function flowing(context) {
  if (!clocked.has(context)) {
    clocked.add(context);
    await context.clock.install();
  } else {
    await context.clock.resume();
  }
}
// Stops the clock of the game's context where it stands: from here on only run() moves it.
async function pause(game) {
  for (let margin = 50; ; margin *= 4) {
    const now = await bounded(game.page.evaluate(() => Date.now()), 'the page\'s time');
    try {
      await bounded(game.page.context().clock.pauseAt(now + margin), 'the clock to pause');
      return;
    } catch (error) {
      // The clock flowed past the moment asked for on a slow machine: ask for a later one.
      if (!/past/.test(error.message) || margin > 60000) throw error;
    }
  }
}
// Moves the game's time on by `ms`: every frame and timer due in it runs, however long
// the machine takes over them.
const run = (game, ms) => bounded(game.page.clock.runFor(ms), `${ms} ms of the game's time to run`);
// Runs the game's time in small steps until `check` holds, for at most `most` ms of it.
async function runUntil(game, what, check, most = 30000, step = 100) {
  for (let ran = 0; ; ran += step) {
    const value = await bounded(check(), what);
    if (value) return value;
    if (ran >= most) throw new Error(`never within ${most / 1000} s of the game's time: ${typeof what === 'function' ? what() : what}`);
    await run(game, step);
  }
}
// A page of the game and what it has said on its console.
async function open(context, path = '') {
  await flowing(context);
  const page = await context.newPage();
  const lines = [];
  const listeners = new Set();
  const heard = (line) => { lines.push(line); for (const listener of [...listeners]) listener(); };
  page.on('console', (m) => heard(m.text()));
  page.on('pageerror', (e) => heard('PAGEERROR ' + e.message));
  await page.goto(site + path);
  return { page, lines, listeners };
}
const saying = (game, pattern, from) => game.lines.slice(from).find((l) => pattern.test(l));
const lastWords = (game, pattern) => () => `the page to say ${pattern} (it said: ${game.lines.slice(-8).join(' | ')})`;
// Waits in real time for a line of the page's console: what the page says of something
// outside the game's time (its storage, its lock, its loading).
function said(game, pattern, from = 0, limit = HANG) {
  return bounded(new Promise((resolve) => {
    const look = () => {
      const line = saying(game, pattern, from);
      if (line) { game.listeners.delete(look); resolve(line); }
    };
    game.listeners.add(look);
    look();
  }), lastWords(game, pattern), limit);
}
// Runs the game's time until the page has said a line, for at most `most` ms of it.
const ranUntilSaid = (game, pattern, from = 0, most = 30000) =>
  runUntil(game, lastWords(game, pattern), async () => saying(game, pattern, from), most);
// The game's first frame, in real time (it loads), then its clock is the test's.
async function started(game, from = 0) {
  const line = await said(game, /first frame in/, from);
  await pause(game);
  return line;
}
const shot = (page, name) => bounded(page.screenshot({ path: name ? `${shots}/${name}.png` : undefined, scale: 'css' }), 'a screenshot');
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

// The first launch of a phone at 390 x 844: the daily gift, the menu, how to play, the
// chooser, level 1.
const at = { claim: [113, 530], play: [195, 540], closeHelp: [195, 420], level1: [75, 215], pause: [34, 45], refresh: [105, 752] };
async function tap(game, [x, y], ms = 1200) {
  await bounded(game.page.touchscreen.tap(x, y), 'a tap');
  await run(game, ms);
}
async function board(page) {
  return analyseBoard(lab, await shot(page));
}
// Taps and waits until the screen has changed and come to rest again.
async function tapThrough(game, point, what) {
  const before = await shot(game.page);
  await bounded(game.page.touchscreen.tap(...point), 'a tap');
  await runUntil(game, what, async () => (await meanDifference(lab, before, await shot(game.page))) > 6, 10000);
  await run(game, 1200);
}
async function intoLevelOne(game, prefix) {
  await started(game);
  // The daily gift of a first launch, claimed once it has come in: 80 gold are stored.
  await run(game, 2500);
  if (prefix) await shot(game.page, prefix + '-daily-gift');
  const from = game.lines.length;
  await tap(game, at.claim, 1500);
  await said(game, /web: data stored/, from);
  const stored = await storedSettings(game.page);
  check(stored && stored.gold > 0, 'no gold stored after the daily gift: ' + JSON.stringify(stored));
  await run(game, 500);
  if (prefix) await shot(game.page, prefix + '-menu');
  await tapThrough(game, at.play, 'how to play after Play');
  await tapThrough(game, at.closeHelp, 'the chooser after how to play');
  if (prefix) await shot(game.page, prefix + '-chooser');
  await tapThrough(game, at.level1, 'level 1 after its button');
  await runUntil(game, 'the board of level 1', async () => (await board(game.page)).pairs.length > 0, 10000);
  await run(game, 1500);
}
// The tile the tutorial's hand points at, if it shows: the hand is the one thing on the
// board that moves, swinging below and right of its tile by about a tile.
// `left` is where the game's picture begins in the page (past a bar of a letterbox).
async function hintedTile(game, seen, left = 0) {
  const a = await shot(game.page);
  await run(game, 450);
  const b = await shot(game.page);
  const moved = await movingRegion(lab, a, b, [left, 170, 390, 480]);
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
    const hinted = tutorial ? await hintedTile(game, seen) : null;
    tutorial = hinted !== null;
    if (hinted) {
      await tap(game, [hinted.x, hinted.y], 700);
      ++taken;
      continue;
    }
    if (seen.pairs.length === 0) {
      // Free tiles but no free pair among them: as a player would, the refresh prop.
      stuck = seen.tiles.length > 0 ? stuck + 1 : 0;
      if (stuck >= 3) {
        await tap(game, at.refresh, 1500);
        stuck = 0;
      }
      await run(game, 400);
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
      await tap(game, [a.x, a.y], 120);
      await tap(game, [b.x, b.y], 250);
      taken += 2;
    }
    await run(game, 500);
  }
  await ranUntilSaid(game, /reported to leaderboard/, from, 10000);
  await run(game, 2500);
  if (prefix) await shot(game.page, prefix + '-result');
  return taken / 2;
}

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
    await tap(first, at.play);
    const after = await shot(first.page);
    check(await meanDifference(lab, before, after) > 5, 'a tap on Play changed nothing offline');
  } finally {
    await phone.setOffline(false);
  }
});
await phone.close().catch(() => {});

// Leaving and back, on a phone of its own: the later test goes on in the level this one
// played into.
const away = await browser.newContext({ ...PHONE, locale: 'en-US' });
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
  await bounded(game.page.setViewportSize({ width: 600, height: 844 }), 'the resize');
  await run(game, 300);
  const wide = await shot(game.page);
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
  await run(game, 300);
  const turned = await shot(game.page, 'landscape');
  const scale = 390 / 844, left = (844 - 390 * scale) / 2;
  await dark(turned, [0, 0, Math.floor(left) - 4, 390]);
  await dark(turned, [Math.ceil(844 - left) + 4, 0, Math.floor(left) - 4, 390]);
  await lit(turned, [Math.ceil(left) + 4, 0, Math.floor(390 * scale) - 8, 390]);
  // Its pause button, where the picture shows it, opens the pause panel: its veil dims
  // the board below the panel.
  const below = [Math.ceil(left) + 4, 300, Math.floor(390 * scale) - 8, 85];
  await tap(game, [left + at.pause[0] * scale, at.pause[1] * scale], 800);
  check(await brightness(await shot(game.page), below) < await brightness(turned, below) - 15,
    'the pause button did not take the tap');
});
await away.close();

await test('a zh-CN browser shows the Chinese kit', async () => {
  const en = await browser.newContext({ ...PHONE, locale: 'en-US' });
  const zh = await browser.newContext({ ...PHONE, locale: 'zh-CN' });
  const pages = [await open(en), await open(zh)];
  for (const game of pages) { await started(game); await run(game, 2500); }
  const english = await shot(pages[0].page);
  const chinese = await shot(pages[1].page, 'zh-daily-gift');
  // The daily gift's title is a picture of the language's kit.
  check(await meanDifference(lab, english, chinese, [120, 255, 150, 40]) > 10, 'the title is the English one');
  await tap(pages[1], at.claim);
  await shot(pages[1].page, 'zh-menu');
  await tap(pages[1], at.play);
  await tap(pages[1], at.closeHelp);
  await tap(pages[1], at.level1, 500);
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
  await tap(game, [104, 505]);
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
  const context = await browser.newContext({ ...PHONE });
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
