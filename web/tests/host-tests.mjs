// The host's overlays in the page, played by touch in headless Chromium: the reward video
// (watched to its end, closed early, closed by back) with its event codes and its reward
// given once, the store's confirm form (buy, cancel), and the share, through the browser's
// share sheet when it takes files and else as a download and the clipboard. Screenshots of
// each overlay, in both languages and on a tall phone, go to SHOTS_DIR.
// Usage: node host-tests.mjs SITE_URL SHOTS_DIR
// One line a test, then "host: N passed, N failed".
import { mkdirSync, readFileSync } from 'node:fs';
import {
  HANG, LIGHT_PHONE, TALL, bounded, check, launch, open, ranUntilSaid, run, runUntil, saying, shot,
  started, storedFiles, storedSettings, suite, tapThrough,
} from './clocked-page.mjs';

const [site, shots] = process.argv.slice(2);
if (!site || !shots) {
  console.error('usage: node host-tests.mjs SITE_URL SHOTS_DIR');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });
const browser = await launch();
// A plain page of the test's own for decoding screenshots (never the game's page).
const lab = await (await browser.newContext()).newPage();
const { test, end } = suite('host');

// Where the game's buttons are drawn on each phone, in CSS pixels.
const PLACES = {
  phone: { claim: [113, 530], giftVideo: [273, 530], play: [195, 540], closeHelp: [195, 420], level1: [75, 215],
           shop: [367, 49], pack62: [116, 360], video: [195, 576], share: [227, 565] },
  tall: { claim: [104, 505], giftVideo: [252, 505], play: [180, 508], closeHelp: [180, 400], level1: [69, 210],
          shop: [339, 45], pack62: [107, 343], video: [180, 542] },
};
// The daily gift, and the reward of a video watched outside play and during it; the first
// pack of 62 gold is doubled.
const GIFT = 80;
const VIDEO_GOLD = { elsewhere: 80, inPlay: 20 };
const FIRST_PACK = 124;

async function phone(options, locale) {
  const context = await browser.newContext({ ...options, locale });
  const game = await open(context, '', site);
  game.at = options.viewport === TALL.viewport ? PLACES.tall : PLACES.phone;
  return game;
}
const overlay = (game, name) => game.page.locator(`[data-overlay="${name}"]`);
const showing = async (game, name) => (await overlay(game, name).count()) > 0;
const gold = async (game) => (await storedSettings(game.page)).gold ?? 0;
// A button of an overlay, tapped as a finger does.
const tapOn = (game, selector) => bounded(game.page.locator(selector).tap(), `a tap on ${selector}`);

// The first launch's daily gift, its video button tapped: the gift is given at once and
// the video starts.
async function giftVideo(game) {
  await started(game);
  await run(game, 2500);
  return startVideo(game, game.at.giftVideo);
}
// The menu (the gift taken) to level 1's board: how to play, the chooser.
async function intoLevelOne(game) {
  await tapThrough(lab, game, game.at.play, 'how to play after Play');
  await tapThrough(lab, game, game.at.closeHelp, 'the chooser after how to play');
  await tapThrough(lab, game, game.at.level1, 'level 1 after its button', 2500);
}
async function startVideo(game, point) {
  const from = game.lines.length;
  await bounded(game.page.touchscreen.tap(...point), 'a tap');
  await ranUntilSaid(game, /reward video showing \(event 4\)/, from, 5000, 50);
  await runUntil(game, 'the video overlay', () => showing(game, 'video'), 2000, 50);
  return from;
}
// The stand-in's lines name the codes it sent.
function codesSince(game, from) {
  return game.lines.slice(from).filter((l) => /reward video .*\(events? [\d, ]+\)/.test(l))
    .map((l) => l.match(/\(events? ([\d, ]+)\)/)[1]).join(', ');
}
// A video's end or early close, the gold stored after it, and no second reward later.
async function videoEnds(game, from, expected, watched) {
  const pattern = watched ? /watched to the end \(events 5, 1\)/ : /closed early; no reward \(event 0\)/;
  await ranUntilSaid(game, pattern, from, 8000, 50);
  await runUntil(game, 'the video overlay gone', async () => !(await showing(game, 'video')), 2000, 50);
  await runUntil(game, `gold ${expected} stored`, async () => (await gold(game)) === expected, 5000, 50);
  await run(game, 6000);
  const after = await gold(game);
  check(after === expected, `gold ${after} a while after the video, not ${expected}`);
  const codes = codesSince(game, from);
  check(codes === (watched ? '4, 5, 1' : '4, 0'), `the host sent ${codes}`);
}
async function askForPack(game) {
  const from = game.lines.length;
  await bounded(game.page.touchscreen.tap(...game.at.pack62), 'a tap');
  await ranUntilSaid(game, /purchase of com\.quenbrook\.gold60 .* waits for the player/, from, 5000, 50);
  await runUntil(game, 'the confirm overlay', () => showing(game, 'confirm'), 2000, 50);
  await run(game, 500);
}
const openPurchases = async (game) => {
  const journal = (await storedFiles(game.page, ['store-purchases.json']))['store-purchases.json'];
  return journal ? JSON.parse(journal).values.open || '' : '';
};

// One phone goes through the overlays in turn; each test goes on where the last one left.
let game;
await test('the daily gift\'s video watched to its end sends 4, 5, 1 and rewards once', async () => {
  game = await phone(LIGHT_PHONE, 'en-US');
  const from = await giftVideo(game);
  await run(game, 1200);
  await shot(game.page, `${shots}/en-video.png`);
  const countdown = await game.page.locator('.countdown').textContent();
  check(countdown === '4', `the countdown shows ${countdown} after a second`);
  await videoEnds(game, from, GIFT + VIDEO_GOLD.elsewhere, true);
});

await test('the store\'s confirm form: cancel buys nothing, back leaves it standing, buy credits the pack once', async () => {
  check(game, 'no game from the test before');
  await intoLevelOne(game);
  await tapThrough(lab, game, game.at.shop, 'the shop after its button');
  const before = await gold(game);
  await askForPack(game);
  const question = await game.page.locator('.confirm-question').textContent();
  check(question === 'Buy 62 gold for $0.99?', 'the form asks ' + question);
  check(/doubled to 124/.test(await game.page.locator('.confirm-note').textContent()), 'no word of the doubled first purchase');
  await shot(game.page, `${shots}/en-confirm.png`);
  await tapOn(game, '.confirm-decline');
  await runUntil(game, 'the confirm overlay gone', async () => !(await showing(game, 'confirm')), 2000, 50);
  await run(game, 3000);
  check(await gold(game) === before, 'gold changed after Cancel');
  check(await openPurchases(game) === '', 'a cancelled purchase is open');

  // Back leaves the store's form standing, as on the desktop, where the store's form
  // hears no keys and the game's back goes to its own panels; the form still answers.
  await askForPack(game);
  const backed = game.lines.length;
  await bounded(game.page.evaluate(() => history.back()), 'back');
  await run(game, 1500);
  check(await showing(game, 'confirm'), 'back took the store\'s form away');
  check(!saying(game, /exit dialog/, backed), 'back asked the exit dialog');
  await tapOn(game, '.confirm-buy');
  await runUntil(game, 'the pack credited and finished in the storage',
    async () => (await gold(game)) === before + FIRST_PACK && (await openPurchases(game)) === '', 10000, 50);
  await run(game, 3000);
  check(await gold(game) === before + FIRST_PACK, 'the pack was credited more than once');
});

await test('the shop\'s video closed early by its button or by back sends 0 and rewards nothing; watched, it rewards once', async () => {
  check(game, 'no game from the test before');
  // The gold the pack brought lights the shop's video offer; each video closed loads the next.
  for (const how of ['button', 'watched', 'back']) {
    const before = await gold(game);
    const from = await startVideo(game, game.at.video);
    await run(game, 1000);
    if (how === 'button') await tapOn(game, '.video-close');
    else if (how === 'back') await bounded(game.page.evaluate(() => history.back()), 'back');
    await videoEnds(game, from, before + (how === 'watched' ? VIDEO_GOLD.inPlay : 0), how === 'watched');
    check(!saying(game, /exit dialog/, from), 'back also asked the exit dialog');
  }
});
if (game) await game.page.context().close();

// The overlays as a Chinese browser and a tall phone show them: laid out in CSS pixels, so
// drawn at one device pixel a point.
const LANGUAGES = [
  ['zh', LIGHT_PHONE, 'zh-CN', { title: '奖励视频', buy: '购买' }],
  ['tall', { ...TALL, deviceScaleFactor: 1 }, 'en-US', { title: 'Reward video', buy: 'Buy' }],
  ['tall-zh', { ...TALL, deviceScaleFactor: 1 }, 'zh-CN', { title: '奖励视频', buy: '购买' }],
];
for (const [name, options, locale, words] of LANGUAGES) {
  await test(`the overlays on the ${name} phone speak its language and fit its screen`, async () => {
    const game = await phone(options, locale);
    const width = options.viewport.width;
    const inside = async (selector) => {
      const box = await game.page.locator(selector).boundingBox();
      check(box && box.x >= 0 && box.x + box.width <= width, `${selector} is ${box && box.width} wide on a ${width} screen`);
    };
    try {
      const from = await giftVideo(game);
      await run(game, 1200);
      await shot(game.page, `${shots}/${name}-video.png`);
      const title = await game.page.locator('.video-title').textContent();
      check(title === words.title, 'the video is titled ' + title);
      await inside('.video-screen');
      await inside('.video-close');
      await tapOn(game, '.video-close');
      await ranUntilSaid(game, /closed early; no reward \(event 0\)/, from, 3000, 50);
      await run(game, 1500);
      await intoLevelOne(game);
      await tapThrough(lab, game, game.at.shop, 'the shop after its button');
      await askForPack(game);
      await shot(game.page, `${shots}/${name}-confirm.png`);
      const button = await game.page.locator('.confirm-buy').textContent();
      check(button === words.buy, 'the confirm button reads ' + button);
      await inside('.confirm-card');
      await tapOn(game, '.confirm-decline');
      await runUntil(game, 'the confirm overlay gone', async () => !(await showing(game, 'confirm')), 2000, 50);
    } finally {
      await game.page.context().close();
    }
  });
}

// Both ways of sharing, from one result panel (level 1 let run out of time). At one device
// pixel a CSS pixel: the same layout, and the level's minute and more of frames in a
// ninth of the drawing.
await test('share hands the picture and the text to the share sheet, else downloads and copies them', async () => {
  const context = await browser.newContext({ ...LIGHT_PHONE, locale: 'en-US', acceptDownloads: true });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const game = await open(context, '', site);
  game.at = PLACES.phone;
  await started(game);
  await run(game, 2500);
  await tapThrough(lab, game, game.at.claim, 'the menu after the daily gift');
  await intoLevelOne(game);
  await ranUntilSaid(game, /full-screen advert requested/, 0, 10 * 60000, 2000);
  await run(game, 3000);
  // A browser whose share sheet takes files: a stand-in of the test's own that keeps what
  // it was handed.
  await game.page.evaluate(() => {
    Navigator.prototype.canShare = function (data) { return Boolean(data && data.files && data.files.length); };
    Navigator.prototype.share = async function (data) {
      const files = await Promise.all((data.files || []).map(async (f) => ({
        name: f.name, type: f.type, size: f.size, head: [...new Uint8Array(await f.slice(0, 3).arrayBuffer())] })));
      window.handedToShareSheet = { text: data.text, files };
    };
  });
  let from = game.lines.length;
  await bounded(game.page.touchscreen.tap(...game.at.share), 'a tap');
  const sharedLine = await ranUntilSaid(game, /host: share: "/, from, 5000, 50);
  const text = sharedLine.match(/share: "(.*)"$/)[1];
  check(/^I just got a high score of \d+ in Orchard Tiles! Can you beat it\? https:\/\//.test(text), 'the share text is ' + text);
  const handed = await runUntil(game, 'the share sheet handed the picture',
    () => game.page.evaluate(() => window.handedToShareSheet || null), 2000, 50);
  check(handed.text === text, 'the share sheet got the text ' + handed.text);
  check(handed.files.length === 1 && handed.files[0].type === 'image/jpeg' && handed.files[0].size > 1000 &&
        handed.files[0].head.join() === '255,216,255', 'the share sheet got ' + JSON.stringify(handed.files));
  check(!saying(game, /share picture downloaded/, from), 'the picture was downloaded as well');

  // Without a share sheet for files: the picture is downloaded and the text copied.
  await game.page.evaluate(() => { delete Navigator.prototype.share; delete Navigator.prototype.canShare; });
  await run(game, 1000);
  from = game.lines.length;
  const download = game.page.waitForEvent('download', { timeout: HANG });
  await bounded(game.page.touchscreen.tap(...game.at.share), 'a tap');
  await ranUntilSaid(game, /web: share picture downloaded/, from, 5000, 50);
  const file = await bounded(download, 'the download');
  const bytes = readFileSync(await bounded(file.path(), 'the downloaded file'));
  check(file.suggestedFilename().endsWith('.jpg') && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes.length > 1000,
    `the download is ${file.suggestedFilename()} of ${bytes.length} bytes`);
  await ranUntilSaid(game, /web: share text copied/, from, 2000, 50);
  const copied = await bounded(game.page.evaluate(() => navigator.clipboard.readText()), 'the clipboard');
  check(copied === text, 'the clipboard holds ' + copied);
  await runUntil(game, 'the note of the share', () => showing(game, 'share'), 1000, 50);
  await shot(game.page, `${shots}/en-share-note.png`);
  check(/downloaded.*copied/.test(await overlay(game, 'share').textContent()), 'the note does not say what happened');
  await run(game, 5000);
  check(!(await showing(game, 'share')), 'the note stays up');
  await context.close();
});

await browser.close().catch(() => {});
process.exit(end());
