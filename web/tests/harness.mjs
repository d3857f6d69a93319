// The game's pages in headless Chromium, for the browser tests and the screenshot script:
// the browser, the game's clock made the caller's own, waits that fail only on a hang, and
// a player's taps from the first launch to a level's result.
// Time in the game's pages is the caller's: each context's clock (Playwright's, which
// stands in for performance.now, Date, requestAnimationFrame and the timers) flows only
// while a page loads and is paused from the page's first frame on, so the game moves
// exactly as far as it is run, however fast the machine. Nothing sleeps: every wait is for
// something the page says or shows, and the long real-time limit only catches a hang.
import { chromium } from 'playwright-core';
import { execSync } from 'node:child_process';
import { analyseBoard, meanDifference, movingRegion } from './pictures.mjs';

let site, shots, lab;
// Debian's chromium, and a plain page of the caller's own for decoding screenshots (never
// the game's page); `where` is the site's address, `folder` where named screenshots go.
export async function launch(where, folder) {
  site = where;
  shots = folder;
  const browser = await chromium.launch({
    executablePath: execSync('command -v chromium').toString().trim(),
    // Compositing on SwiftShader too, as a phone composites on its GPU: with WebGL alone on
    // it the page is composited in software, which reads every canvas frame back and
    // nearly doubles a frame's time.
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-quic',
           // A phone's rule: a page makes no sound before the player has touched it.
           '--autoplay-policy=document-user-activation-required'],
  });
  lab = await (await browser.newContext()).newPage();
  return { browser, lab };
}

export const check = (fact, what) => { if (!fact) throw new Error(what); };

export const HANG = 120000;
export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
// The same phone drawn at one device pixel a point, a ninth of the software rasteriser's
// work: for tests that look at regions, places, storage and the page's overlays rather
// than at the drawing's detail (the screenshots are read at CSS pixels either way).
export const LIGHT_PHONE = { ...PHONE, deviceScaleFactor: 1 };
export const TALL = { viewport: { width: 360, height: 800 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// A wait on the browser that fails only when it hangs; `what` says what never came.
export async function bounded(promise, what, limit = HANG) {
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
export async function flowing(context) {
  if (!clocked.has(context)) {
    clocked.add(context);
    await context.clock.install();
  } else {
    await context.clock.resume();
  }
}
// Stops the clock of the game's context where it stands: from here on only run() moves it.
export async function pause(game) {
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
export const run = (game, ms) => bounded(game.page.clock.runFor(ms), `${ms} ms of the game's time to run`);
// Runs the game's time in small steps until `check` holds, for at most `most` ms of it.
export async function runUntil(game, what, check, most = 30000, step = 100) {
  for (let ran = 0; ; ran += step) {
    const value = await bounded(check(), what);
    if (value) return value;
    if (ran >= most) throw new Error(`never within ${most / 1000} s of the game's time: ${typeof what === 'function' ? what() : what}`);
    await run(game, step);
  }
}
// A page of the game and what it has said on its console.
// `where` is the site's address, when not the one `launch` was given.
export async function open(context, path = '', where = site) {
  await flowing(context);
  const page = await context.newPage();
  const lines = [];
  const listeners = new Set();
  const heard = (line) => { lines.push(line); for (const listener of [...listeners]) listener(); };
  page.on('console', (m) => heard(m.text()));
  page.on('pageerror', (e) => heard('PAGEERROR ' + e.message));
  await page.goto(where + path);
  const size = page.viewportSize();
  return { page, lines, listeners, size, at: placesFor(size) };
}
export const saying = (game, pattern, from) => game.lines.slice(from).find((l) => pattern.test(l));
export const lastWords = (game, pattern) => () => `the page to say ${pattern} (it said: ${game.lines.slice(-8).join(' | ')})`;
// Waits in real time for a line of the page's console: what the page says of something
// outside the game's time (its storage, its lock, its loading).
export function said(game, pattern, from = 0, limit = HANG) {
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
export const ranUntilSaid = (game, pattern, from = 0, most = 30000) =>
  runUntil(game, lastWords(game, pattern), async () => saying(game, pattern, from), most);
// The game's first frame, in real time (it loads), then its clock is the test's.
export async function started(game, from = 0) {
  const line = await said(game, /first frame in/, from);
  await pause(game);
  return line;
}
export const shot = (page, name) => bounded(page.screenshot({ path: name ? `${shots}/${name}.png` : undefined, scale: 'css' }), 'a screenshot');
// A file of the browser's storage (the desktop data folder's), as text; null when absent.
export async function storedFile(page, name) {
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
export async function storedSettings(page) {
  const text = await storedFile(page, 'settings.json');
  return text ? JSON.parse(text).values : null;
}

// The first launch of a phone at 390 x 844: the daily gift, the menu, how to play, the
// chooser, level 1.
export const at = { claim: [113, 530], play: [195, 540], closeHelp: [195, 420], level1: [75, 215], pause: [34, 45], refresh: [105, 752] };
// The same places on a phone of another size: the game's picture is 720 design units
// wide, and its screens stand centred in its height.
export function placesFor({ width, height }) {
  const x = width / 390;
  const shift = (height * 720 / width - 844 * 720 / 390) / 2;
  return Object.fromEntries(Object.entries(at).map(([name, [px, py]]) =>
    [name, [px * x, (py * 720 / 390 + shift) * width / 720]]));
}
export async function tap(game, [x, y], ms = 1200) {
  await bounded(game.page.touchscreen.tap(x, y), 'a tap');
  await run(game, ms);
}
export async function board(page) {
  const { width, height } = page.viewportSize();
  return analyseBoard(lab, await shot(page), Math.min(width / 390, height / 844));
}
// Taps and waits until the screen has changed and come to rest again.
export async function tapThrough(game, point, what) {
  const before = await shot(game.page);
  await bounded(game.page.touchscreen.tap(...point), 'a tap');
  await runUntil(game, what, async () => (await meanDifference(lab, before, await shot(game.page))) > 6, 10000);
  await run(game, 1200);
}
export async function intoLevelOne(game, prefix) {
  await started(game);
  // The daily gift of a first launch, claimed once it has come in: 80 gold are stored.
  await run(game, 2500);
  if (prefix) await shot(game.page, prefix + '-daily-gift');
  const from = game.lines.length;
  await tap(game, game.at.claim, 1500);
  await said(game, /web: data stored/, from);
  const stored = await storedSettings(game.page);
  check(stored && stored.gold > 0, 'no gold stored after the daily gift: ' + JSON.stringify(stored));
  await run(game, 500);
  if (prefix) await shot(game.page, prefix + '-menu');
  await tapThrough(game, game.at.play, 'how to play after Play');
  await tapThrough(game, game.at.closeHelp, 'the chooser after how to play');
  if (prefix) await shot(game.page, prefix + '-chooser');
  await tapThrough(game, game.at.level1, 'level 1 after its button');
  await runUntil(game, 'the board of level 1', async () => (await board(game.page)).pairs.length > 0, 10000);
  await run(game, 1500);
}
// The tile the tutorial's hand points at, if it shows: the hand is the one thing on the
// board that moves, swinging below and right of its tile by about a tile.
// `left` is where the game's picture begins in the page (past a bar of a letterbox).
export async function hintedTile(game, seen, left = 0) {
  const a = await shot(game.page);
  await run(game, 450);
  const b = await shot(game.page);
  const tall = game.size.height / 844;
  const moved = await movingRegion(lab, a, b, [left, Math.round(170 * tall), game.size.width, Math.round(480 * tall)]);
  if (moved.count < 150 || moved.w > 140 || moved.h > 140 || seen.tiles.length === 0) return null;
  const w = seen.tiles.reduce((s, t) => s + t.w, 0) / seen.tiles.length;
  const target = { x: moved.x - 1.0 * w, y: moved.y - 0.95 * w };
  const after = await analyseBoard(lab, b, Math.min(game.size.width / 390, game.size.height / 844));
  const pool = after.tiles.length ? after.tiles : seen.tiles;
  return pool.reduce((best, t) => (Math.hypot(t.x - target.x, t.y - target.y) < Math.hypot(best.x - target.x, best.y - target.y) ? t : best));
}
const near = (a, b) => Math.hypot(a.x - b.x, a.y - b.y) < 8;
const pairKey = (a, b) => [a, b].map((t) => `${Math.round(t.x / 8)},${Math.round(t.y / 8)}`).sort().join(' ');
// Plays by touch: the tile the tutorial points at while it does, then pairs of free tiles
// of the same picture found in a screenshot, until the level's result is reported.
export async function playToResult(game, prefix) {
  const from = game.lines.length;
  let taken = 0;
  let tutorial = true;  // until a round sees no hand
  let stuck = 0;
  // The pairs tried on this board without a match, and the free tiles of the last reading.
  const tried = new Set();
  let previous = [];
  let lastTapped = null;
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
      // No two free tiles look alike, yet some pictures are drawn in variants (an apple is
      // any of four apples): as a player would, the likeliest pair not tried yet. The tile a
      // failed try leaves selected is drawn lit, not cream, and may be missing from a
      // reading; any other tile gone means the try matched and the board is a new one.
      if (previous.some((t) => !seen.tiles.some((s) => near(s, t)) && !(lastTapped && near(t, lastTapped)))) tried.clear();
      previous = seen.tiles;
      // The tile left selected goes with any other: its first tap leaves it selected.
      const hidden = lastTapped && !seen.tiles.some((t) => near(t, lastTapped)) ? lastTapped : null;
      const withHidden = hidden ? seen.tiles.map((t) => [hidden, t]) : [];
      const next = [...seen.likeliest, ...withHidden].find(([a, b]) => !tried.has(pairKey(a, b)));
      if (next) {
        tried.add(pairKey(...next));
        await tap(game, [next[0].x, next[0].y], 120);
        await tap(game, [next[1].x, next[1].y], 500);
        lastTapped = next[1];
        continue;
      }
      // Every pair tried, or too few free tiles: as a player would, the refresh prop, which
      // deals the pictures anew.
      stuck = seen.tiles.length > 0 ? stuck + 1 : 0;
      if (stuck >= 3) {
        await tap(game, game.at.refresh, 1500);
        stuck = 0;
        tried.clear();
      }
      await run(game, 400);
      continue;
    }
    stuck = 0;
    tried.clear();
    previous = [];
    lastTapped = null;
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
