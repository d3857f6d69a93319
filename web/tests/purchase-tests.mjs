// A gold pack bought in the page is credited exactly once, whenever the page is reloaded:
// right after the payment reaches the browser's storage, right after the game credits
// the pack, and right after it finishes the payment with the store. The browser's
// storage is made slow to answer, as a busy disk is, so that a save is still under way
// when the next one is made.
// Usage: node purchase-tests.mjs SITE_URL
// One line a test, then "purchase: N passed, N failed". The game's time is the test's own
// (see clocked-page.mjs): the test runs it frame by frame until the moment it wants.
import {
  LIGHT_PHONE, bounded, check, launch, memoryFiles, open, ranUntilSaid, reload, run, runUntil, started,
  storedFiles, suite, tapThrough,
} from './clocked-page.mjs';

const [site] = process.argv.slice(2);
if (!site) {
  console.error('usage: node purchase-tests.mjs SITE_URL');
  process.exit(2);
}
// The daily gift of a first launch, then the first pack of 62 gold, doubled.
const GIFT = 80;
const PACK = 124;
// Where the game's buttons are drawn at 390 x 844, in CSS pixels.
const at = { claim: [113, 530], play: [195, 540], closeHelp: [195, 420], level1: [75, 215],
             shop: [367, 49], pack62: [116, 360] };
// One frame of the game's time, the step at which a test looks for its moment.
const FRAME = 16;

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

const browser = await launch();
// A plain page of the test's own for decoding screenshots (never the game's page).
const lab = await (await browser.newContext()).newPage();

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
const FILES = { settings: 'settings.json', journal: 'store-purchases.json' };
const named = (files) => ({ settings: files[FILES.settings], journal: files[FILES.journal] });
const stored = async (page) => parse(named(await storedFiles(page, Object.values(FILES))));
const inMemory = async (page) => parse(named(await memoryFiles(page, Object.values(FILES))));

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
  await started(game);
  await run(game, 2500);
  await tapThrough(lab, game, at.claim, 'the menu after the daily gift');
  await runUntil(game, 'the daily gift stored', async () => (await stored(game.page)).gold === GIFT, 10000, 50);
  await tapThrough(lab, game, at.play, 'how to play after Play');
  await tapThrough(lab, game, at.closeHelp, 'the chooser after how to play');
  await tapThrough(lab, game, at.level1, 'level 1 after its button', 2500);
  await tapThrough(lab, game, at.shop, 'the shop after its button');
  const from = game.lines.length;
  await bounded(game.page.touchscreen.tap(...at.pack62), 'a tap');
  await ranUntilSaid(game, /purchase of com\.quenbrook\.gold60 .* waits for the player/, from, 5000, 50);
  await runUntil(game, 'the confirm overlay', async () => (await game.page.locator('.confirm-buy').count()) > 0, 2000, 50);
}

// Reloads the page the moment `moment` holds after Buy, then lets the game settle and
// checks the pack was credited exactly once if the storage ever held the payment, else
// not at all (a reload before the store took it).
async function reloadAt(name, moment) {
  const context = await browser.newContext(LIGHT_PHONE);
  await context.addInitScript(slowStorage);
  try {
    const game = await open(context, '', site);
    const { page } = game;
    await toConfirmForm(game);
    const seen = { paid: false, lost: null };
    await bounded(page.locator('.confirm-buy').tap(), 'a tap on Buy');
    // Frame by frame up to the moment, so that the reload comes right at it.
    await runUntil(game, name, () => moment(page), 10000, FRAME);
    watchStorage(seen, await stored(page));
    await reload(game);
    // Settled: nothing open in memory or in the storage, and the storage holds the memory.
    const end = await runUntil(game, 'the purchase settled after the reload', async () => {
      const now = await stored(page);
      watchStorage(seen, now);
      const memory = await inMemory(page);
      return now.open.length === 0 && memory.open.length === 0 && memory.gold === now.gold &&
        memory.credited.length === now.credited.length && now;
    }, 20000, 50);
    check(!seen.lost, seen.lost);
    check(!seen.paid || end.credited.length === 1, `the payment was credited ${end.credited.length} times`);
    check(end.credited.length <= 1, `credited ${end.credited.length} times for one payment`);
    const expected = GIFT + PACK * end.credited.length;
    check(end.gold === expected, `gold ${end.gold} after ${end.credited.length} credit(s), not ${expected}`);
    // And it stays so: nothing told again later credits it a second time.
    await run(game, 3000);
    const later = await stored(page);
    check(later.gold === end.gold && later.credited.length === end.credited.length,
      `gold ${later.gold} a while later, not ${end.gold}`);
  } finally {
    await context.close();
  }
}

const { test, end } = suite('purchase');
await test('a reload once the payment reaches the storage credits it once', () =>
  reloadAt('the payment stored', async (page) => (await stored(page)).journal));
await test('a reload right after the credit credits the pack once', () =>
  reloadAt('the pack credited', async (page) => (await inMemory(page)).credited.length > 0));
await test('a reload right after the finish credits the pack once', () =>
  reloadAt('the payment finished', async (page) => {
    const m = await inMemory(page);
    return m.credited.length > 0 && m.open.length === 0;
  }));

// The page's files tell their write times in whole seconds (of the game's clock): a save
// of the same size within a second of the last must still reach the storage. The saves
// are made as the game makes them, written aside and renamed over the file.
await test('two saves of the same size within one second both reach the storage', async () => {
  const context = await browser.newContext(LIGHT_PHONE);
  try {
    const game = await open(context, '', site);
    await started(game);
    await run(game, 2000);
    const save = (gold) => game.page.evaluate((g) => {
      FS.writeFile('/data/settings.json.tmp', JSON.stringify({ values: { gold: g }, version: 1 }) + '\n');
      FS.rename('/data/settings.json.tmp', '/data/settings.json');
      return Date.now();
    }, gold);
    // From the start of a second of the game's clock, a few frames apart; tried again in
    // the next second should the storage take longer than the rest of this one.
    for (let gold = 100; ; gold += 2) {
      await run(game, 1000 - (await game.page.evaluate(() => Date.now())) % 1000);
      const first = await save(gold);
      await runUntil(game, 'the first save stored', async () => (await stored(game.page)).gold === gold, 5000, FRAME);
      const second = await save(gold + 1);
      await runUntil(game, 'the second save stored', async () => (await stored(game.page)).gold === gold + 1, 5000, FRAME);
      if (Math.floor(first / 1000) === Math.floor(second / 1000)) break;
      check(gold < 120, 'no two saves ever fell in one second');
    }
  } finally {
    await context.close();
  }
});

await browser.close().catch(() => {});
process.exit(end());
