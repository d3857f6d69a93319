// A gold pack bought in the page is credited exactly once, whenever the page is reloaded:
// right after the player confirms, right after the game credits the pack, and right after
// it finishes the payment with the store. The browser's storage is made slow to answer,
// as a busy disk is, so that a save is still under way when the next one is made.
// Usage: node purchase-tests.mjs SITE_URL
// One line a test, then "purchase: N passed, N failed". Every wait is for something the
// page says, shows or stores; the long limits only catch a hang.
import { chromium } from 'playwright-core';
import { execSync } from 'node:child_process';

const [site] = process.argv.slice(2);
if (!site) {
  console.error('usage: node purchase-tests.mjs SITE_URL');
  process.exit(2);
}
const HANG = 120000;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
// The daily gift of a first launch, then the first pack of 62 gold, doubled.
const GIFT = 80;
const PACK = 124;
const at = { claim: [113, 530], play: [195, 540], closeHelp: [195, 420], level1: [75, 215],
             shop: [367, 49], pack62: [116, 360], buy: [271, 471] };

// Before the page's own scripts: the storage's listing of what it holds (the first step of
// every save) answers a while later.
function slowStorage() {
  const open = IDBIndex.prototype.openKeyCursor;
  IDBIndex.prototype.openKeyCursor = function (...args) {
    const request = open.apply(this, args);
    let handler = null;
    Object.defineProperty(request, 'onsuccess', { configurable: true, get: () => handler, set: (h) => { handler = h; } });
    // Only the end of the listing waits: the transaction needs nothing more by then.
    request.addEventListener('success', (event) => {
      if (!handler) return;
      if (request.result) handler.call(request, event);
      else setTimeout(() => handler.call(request, event), 150);
    });
    return request;
  };
}

const browser = await chromium.launch({
  executablePath: execSync('command -v chromium').toString().trim(),
  args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--disable-quic'],
});

async function open(context) {
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('PAGEERROR ' + e.message));
  await page.goto(site);
  return { page, lines };
}
async function said(game, pattern, from = 0) {
  const end = Date.now() + HANG;
  for (;;) {
    if (game.lines.slice(from).some((l) => pattern.test(l))) return;
    if (Date.now() > end) throw new Error(`the page never said ${pattern} (it said: ${game.lines.slice(-8).join(' | ')})`);
    await game.page.waitForTimeout(20);
  }
}
async function until(what, check, page) {
  const end = Date.now() + HANG;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('never: ' + what);
    await page.waitForTimeout(10);
  }
}
const tap = async (page, [x, y], ms) => { await page.touchscreen.tap(x, y); await page.waitForTimeout(ms); };

// The game's two files as one consistent state: in the browser's storage (one read-only
// transaction) or in the page's memory. Absent files read as empty.
function parse(files) {
  const values = (text) => (text ? JSON.parse(text).values : {});
  const settings = values(files.settings), journal = values(files.journal);
  return {
    gold: settings.gold ?? 0,
    credited: (settings.creditedPurchases || '').split('\n').filter(Boolean),
    open: (journal.open || '').split('\n').filter(Boolean),
    // In a new profile the store writes its journal first when it takes a payment.
    journal: Boolean(files.journal),
  };
}
async function stored(page) {
  return parse(await page.evaluate(() => new Promise((resolve, reject) => {
    const opened = indexedDB.open('/data');
    opened.onerror = () => reject(opened.error);
    opened.onsuccess = () => {
      const db = opened.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve({}); return; }
      const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      const files = {};
      const read = (key, name) => {
        const r = store.get('/data/' + name);
        r.onsuccess = () => { if (r.result && r.result.contents) files[key] = new TextDecoder().decode(r.result.contents); };
      };
      read('settings', 'settings.json');
      read('journal', 'store-purchases.json');
      store.transaction.oncomplete = () => { db.close(); resolve(files); };
      store.transaction.onerror = () => reject(store.transaction.error);
    };
  })));
}
async function inMemory(page) {
  return parse(await page.evaluate(() => {
    const text = (name) => { try { return FS.readFile('/data/' + name, { encoding: 'utf8' }); } catch { return ''; } };
    return { settings: text('settings.json'), journal: text('store-purchases.json') };
  }));
}

// A payment the storage holds is open there or credited there, never finished alone.
function watchStorage(seen, state) {
  if (!state.journal) return;
  seen.paid = true;
  if (state.open.length === 0 && state.credited.length === 0) {
    seen.lost = `the storage holds the payment finished but not its credit (gold ${state.gold})`;
  }
}

// The first launch up to the confirm form of the 62 gold pack in level 1.
async function toConfirmForm(game) {
  const { page } = game;
  await said(game, /first frame in/);
  await page.waitForTimeout(2500);
  await until('the daily gift claimed', async () => {
    await tap(page, at.claim, 1500);
    return (await stored(page)).gold === GIFT;
  }, page);
  await tap(page, at.play, 2500);
  await tap(page, at.closeHelp, 2500);
  await tap(page, at.level1, 4000);
  await tap(page, at.shop, 2500);
  const from = game.lines.length;
  await page.touchscreen.tap(...at.pack62);
  await said(game, /purchase of com\.quenbrook\.gold60 .* waits for the player/, from);
  await page.waitForTimeout(1500);
}

// Reloads the page the moment `moment` holds after Buy, then lets the game settle and
// checks the pack was credited exactly once if the storage ever held the payment, else
// not at all (a reload before the store took it).
async function reloadAt(name, moment) {
  const context = await browser.newContext(PHONE);
  await context.addInitScript(slowStorage);
  try {
    const game = await open(context);
    const { page } = game;
    await toConfirmForm(game);
    const seen = { paid: false, lost: null };
    await page.touchscreen.tap(...at.buy);
    await until(name, () => moment(page), page);
    watchStorage(seen, await stored(page));
    const from = game.lines.length;
    await page.reload();
    await said(game, /first frame in/, from);
    // Settled: nothing open in memory or in the storage, and the storage holds the memory.
    const end = await until('the purchase settled after the reload', async () => {
      const now = await stored(page);
      watchStorage(seen, now);
      const memory = await inMemory(page);
      return now.open.length === 0 && memory.open.length === 0 && memory.gold === now.gold &&
        memory.credited.length === now.credited.length && now;
    }, page);
    if (seen.lost) throw new Error(seen.lost);
    if (seen.paid && end.credited.length !== 1) throw new Error(`the payment was credited ${end.credited.length} times`);
    if (end.credited.length > 1) throw new Error(`credited ${end.credited.length} times for one payment`);
    const expected = GIFT + PACK * end.credited.length;
    if (end.gold !== expected) throw new Error(`gold ${end.gold} after ${end.credited.length} credit(s), not ${expected}`);
  } finally {
    await context.close();
  }
}

let passed = 0, failed = 0;
async function test(name, body) {
  const t0 = Date.now();
  try {
    await body();
    passed++;
    console.log(`ok ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed++;
    console.log(`FAILED ${name}: ${error.message}`);
  }
}

await test('a reload once the payment reaches the storage credits it once', () =>
  reloadAt('the payment stored', async (page) => (await stored(page)).journal));
await test('a reload right after the credit credits the pack once', () =>
  reloadAt('the pack credited', async (page) => (await inMemory(page)).credited.length > 0));
await test('a reload right after the finish credits the pack once', () =>
  reloadAt('the payment finished', async (page) => {
    const m = await inMemory(page);
    return m.credited.length > 0 && m.open.length === 0;
  }));

// The page's files tell their write times in whole seconds: a save of the same size
// within a second of the last must still reach the storage. The saves are made as the
// game makes them, written aside and renamed over the file.
await test('two saves of the same size within one second both reach the storage', async () => {
  const context = await browser.newContext(PHONE);
  try {
    const game = await open(context);
    await said(game, /first frame in/);
    await game.page.waitForTimeout(2000);
    const save = (gold) => game.page.evaluate((g) => {
      FS.writeFile('/data/settings.json.tmp', JSON.stringify({ values: { gold: g }, version: 1 }) + '\n');
      FS.rename('/data/settings.json.tmp', '/data/settings.json');
      return Date.now();
    }, gold);
    // Both in the same second of the clock, a few frames apart; tried again in the next
    // second when a slow machine took longer.
    for (let gold = 100; ; gold += 2) {
      await until('the start of a second', async () => (await game.page.evaluate(() => Date.now() % 1000)) < 200, game.page);
      const first = await save(gold);
      await until('the first save stored', async () => (await stored(game.page)).gold === gold, game.page);
      const second = await save(gold + 1);
      await until('the second save stored', async () => (await stored(game.page)).gold === gold + 1, game.page);
      if (Math.floor(first / 1000) === Math.floor(second / 1000)) break;
    }
  } finally {
    await context.close();
  }
});

await browser.close();
console.log(`purchase: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
