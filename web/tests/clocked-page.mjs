// The game's page in headless Chromium on the test's own time, for the test files that
// drive the host's overlays and the store. Each context's clock (Playwright's, which stands
// in for performance.now, Date, requestAnimationFrame and the timers) flows only while a
// page loads and is paused from the page's first frame on, so the game moves exactly as
// far as a test runs it, however fast the machine. Nothing sleeps: every wait is for
// something the page says, shows or stores, and the long real-time limit only catches a hang.
import { chromium } from 'playwright-core';
import { execSync } from 'node:child_process';
import { meanDifference } from './pictures.mjs';

// The clock, the waits and the phone shapes are the browser tests' own.
import {
  HANG, LIGHT_PHONE, PHONE, TALL, bounded, check, flowing, lastWords, open, pause, run, runUntil, said, saying, started,
} from './harness.mjs';
export { HANG, LIGHT_PHONE, PHONE, TALL, bounded, check, flowing, lastWords, open, pause, run, runUntil, said, saying, started };

// Debian's chromium; the store and host tests make no sound, so no autoplay rule is set.
export async function launch() {
  return chromium.launch({
    executablePath: execSync('command -v chromium').toString().trim(),
    // Compositing on SwiftShader too, as a phone composites on its GPU: with WebGL alone on
    // it the page is composited in software, which reads every canvas frame back and
    // nearly doubles a frame's time.
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
}

// Runs the game's time until the page has said a line, for at most `most` ms of it.
export const ranUntilSaid = (game, pattern, from = 0, most = 30000, step = 100) =>
  runUntil(game, lastWords(game, pattern), async () => saying(game, pattern, from), most, step);
// Reloads the page and waits for its first frame, the clock flowing while it loads.
export async function reload(game) {
  const from = game.lines.length;
  await flowing(game.page.context());
  await bounded(game.page.reload(), 'the reload');
  await started(game, from);
}
export const shot = (page, path) => bounded(page.screenshot({ path, scale: 'css' }), 'a screenshot');

// Taps and runs the game's time until the screen has changed and come to rest again.
export async function tapThrough(lab, game, point, what, settle = 1200) {
  const before = await shot(game.page);
  await bounded(game.page.touchscreen.tap(...point), 'a tap');
  await runUntil(game, what, async () => (await meanDifference(lab, before, await shot(game.page))) > 6, 10000);
  await run(game, settle);
}

// The game's files in the browser's storage (one read-only transaction) or in the page's
// memory, as text by name; absent files are missing.
export async function storedFiles(page, names) {
  return page.evaluate((wanted) => new Promise((resolve, reject) => {
    const opened = indexedDB.open('/data');
    opened.onerror = () => reject(opened.error);
    opened.onsuccess = () => {
      const db = opened.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve({}); return; }
      const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      const files = {};
      for (const name of wanted) {
        const r = store.get('/data/' + name);
        r.onsuccess = () => { if (r.result && r.result.contents) files[name] = new TextDecoder().decode(r.result.contents); };
      }
      store.transaction.oncomplete = () => { db.close(); resolve(files); };
      store.transaction.onerror = () => reject(store.transaction.error);
    };
  }), names);
}
export async function memoryFiles(page, names) {
  return page.evaluate((wanted) => {
    const files = {};
    for (const name of wanted) {
      try { files[name] = FS.readFile('/data/' + name, { encoding: 'utf8' }); } catch { /* absent */ }
    }
    return files;
  }, names);
}
// The settings the game stores, as the browser's storage holds them ({} before the first save).
export async function storedSettings(page) {
  const text = (await storedFiles(page, ['settings.json']))['settings.json'];
  return text ? JSON.parse(text).values : {};
}

// One line a test, then "NAME: N passed, N failed".
export function suite(name) {
  let passed = 0, failed = 0;
  return {
    async test(title, body) {
      const t0 = Date.now();
      try {
        await body();
        passed++;
        console.log(`ok ${title} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (error) {
        failed++;
        console.log(`FAILED ${title}: ${error.message}`);
      }
    },
    end() {
      console.log(`${name}: ${passed} passed, ${failed} failed`);
      return failed ? 1 : 0;
    },
  };
}
