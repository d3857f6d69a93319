// Screenshots of the page for the docs: the daily gift, the menu, the chooser, a level, the
// pause panel and the result panel, in English and in Chinese, on a 390 x 844 phone and on a
// tall 412 x 915 one, each a first launch played by touch to level 1's result.
// Usage: node screenshots.mjs SITE_URL FOLDER [en|zh|tall-en|tall-zh ...]
// with the site served (./web.sh --serve PORT); the pictures are FOLDER/PREFIX-SCREEN.png,
// PREFIX being en, zh, tall or tall-zh. The game's time is the script's own, as in the
// tests, so a busy machine changes nothing in them.
import { mkdirSync } from 'node:fs';
import { PHONE, bounded, intoLevelOne, launch, open, playToResult, run, shot } from './harness.mjs';

const [site, folder, ...asked] = process.argv.slice(2);
// A tall phone of a common size (a Pixel 7's screen).
const TALL = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
const phones = {
  en: { ...PHONE, locale: 'en-US', prefix: 'en' },
  zh: { ...PHONE, locale: 'zh-CN', prefix: 'zh' },
  'tall-en': { ...TALL, locale: 'en-US', prefix: 'tall' },
  'tall-zh': { ...TALL, locale: 'zh-CN', prefix: 'tall-zh' },
};
const chosen = asked.length ? asked : Object.keys(phones);
if (!site || !folder || chosen.some((name) => !phones[name])) {
  console.error('usage: node screenshots.mjs SITE_URL FOLDER [en|zh|tall-en|tall-zh ...]');
  process.exit(2);
}
mkdirSync(folder, { recursive: true });
const { browser } = await launch(site, folder);

let failed = false;
for (const name of chosen) {
  const { prefix, ...device } = phones[name];
  const context = await browser.newContext(device);
  try {
    const game = await open(context);
    await intoLevelOne(game, prefix);
    // The pause panel as the back key opens it, and back again to play on.
    const back = async () => {
      await bounded(game.page.evaluate(() => history.back()), 'history.back');
      await run(game, 900);
    };
    await back();
    await shot(game.page, prefix + '-pause');
    await back();
    await playToResult(game, prefix);
    console.log(`${name}: ${['daily-gift', 'menu', 'chooser', 'level', 'pause', 'result'].map((s) => `${prefix}-${s}.png`).join(' ')}`);
  } catch (error) {
    failed = true;
    console.log(`${name}: FAILED ${error.message}`);
  } finally {
    await context.close();
  }
}
await browser.close();
process.exit(failed ? 1 : 0);
