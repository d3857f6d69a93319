// The browser build's figures, in headless Chromium on this machine: navigation to the
// first drawn frame, the frame time of a recorded level replayed in the page at a phone's
// size (the game's pass, and the pass with its frame drawn), and the page's memory at the
// main menu and on that level.
// Usage: node benchmark.mjs SITE_URL RECORDING [RUNS]
// Prints one "name: value" line a figure.
import { chromium } from 'playwright-core';
import { execSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const [site, recording, runsText] = process.argv.slice(2);
const runs = Number(runsText || 10);
const browser = await chromium.launch({
  executablePath: execSync('command -v chromium').toString().trim(),
  // The whole browser on SwiftShader, compositing too, as a phone composites on its GPU:
  // with WebGL alone on it (headless Chromium's default) the page is composited in
  // software, which reads every frame of the canvas back from the GPU process.
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--disable-quic'],
});
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, locale: 'en-US' };
const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const spread = (values) => `median ${median(values).toFixed(1)}, min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}`;

async function waitFor(lines, page, pattern, limit = 600000) {
  const end = Date.now() + limit;
  while (!lines.some((l) => pattern.test(l))) {
    if (Date.now() > end) throw new Error('never said ' + pattern);
    await page.waitForTimeout(20);
  }
}
// The page's memory: the JavaScript heap and the program's linear memory.
async function memory(page, cdp) {
  const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const wasm = await page.evaluate(() => (typeof Module !== 'undefined' && Module.HEAP8 ? Module.HEAP8.length : 0));
  return { js: metrics.JSHeapUsedSize / 1048576, wasm: wasm / 1048576 };
}
// Each animation frame's callbacks timed (the game's pass runs in one), from the test;
// then the wait until the GPU has drawn what the pass asked for (a one-pixel read-back
// waits for every command before it), and the pass's WebGL draw calls and uploads.
const timeFrames = () => {
  const original = window.requestAnimationFrame.bind(window);
  const getContext = HTMLCanvasElement.prototype.getContext;
  let gl = null;
  const counts = { draws: 0, uploads: 0 };
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    const context = getContext.call(this, type, attributes);
    if (context && /^webgl/.test(type) && !gl) {
      gl = context;
      for (const [name, key] of [['drawArrays', 'draws'], ['drawElements', 'draws'],
        ['texImage2D', 'uploads'], ['texSubImage2D', 'uploads']]) {
        const call = gl[name].bind(gl);
        gl[name] = (...args) => { ++counts[key]; return call(...args); };
      }
    }
    return context;
  };
  const pixel = new Uint8Array(4);
  window.__passes = [];
  window.requestAnimationFrame = (callback) => original((stamp) => {
    counts.draws = counts.uploads = 0;
    const t0 = performance.now();
    callback(stamp);
    const t1 = performance.now();
    if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    window.__passes.push({ pass: t1 - t0, drawn: performance.now() - t1, stamp, ...counts });
  });
};

// Navigation to the first drawn frame: a fresh profile each time (no cache, no storage).
const firstFrames = [];
let menuMemory;
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const lines = [];
  let shownAt = 0;
  page.on('console', (m) => { lines.push(m.text()); if (!shownAt && /first frame in/.test(m.text())) shownAt = Date.now(); });
  const t0 = Date.now();
  await page.goto(site);
  await waitFor(lines, page, /first frame in/);
  firstFrames.push(shownAt - t0);
  if (i === runs - 1) {
    await page.waitForTimeout(3000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    menuMemory = await memory(page, cdp);
  }
  await context.close();
}
console.log(`navigation to the first drawn frame, ms: ${spread(firstFrames)}`);
console.log(`memory at the main menu, MB: JavaScript heap ${menuMemory.js.toFixed(1)}, program memory ${menuMemory.wasm.toFixed(1)}`);

// The recorded level replayed in the page: every pass timed.
{
  const context = await browser.newContext(PHONE);
  await context.addInitScript(timeFrames);
  await context.route('**/bench.rec', (route) => route.fulfill({ body: readFileSync(recording), contentType: 'text/plain' }));
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(site + '#replay=bench.rec');
  await waitFor(lines, page, /first frame in/);
  // Halfway through the level: the board at its fullest has gone, the level is in play.
  await page.waitForTimeout(4000);
  const inPlay = await memory(page, cdp);
  await waitFor(lines, page, /^replay: /);
  const passes = await page.evaluate(() => window.__passes);
  const line = lines.find((l) => /^replay: /.test(l));
  // The first passes load the content; the frames of play are the rest, and those that
  // drew something (an unchanged frame is not drawn again) are the frames that cost.
  const play = passes.slice(10);
  const drawing = play.filter((p) => p.draws > 0);
  const intervals = play.slice(1).map((p, i) => p.stamp - play[i].stamp);
  console.log(`replay: ${line}`);
  console.log(`pass of the recorded level at 390x844 (1170x2532 pixels), the game's own work, ms: ${spread(play.map((p) => p.pass))} over ${play.length} passes`);
  console.log(`frame of the recorded level, the pass and its drawing finished, ms: ${spread(drawing.map((p) => p.pass + p.drawn))} over the ${drawing.length} passes that drew`);
  console.log(`  of which the pass, ms: ${spread(drawing.map((p) => p.pass))}; waiting for the GPU to draw, ms: ${spread(drawing.map((p) => p.drawn))}`);
  console.log(`  WebGL draw calls a drawn frame: ${spread(drawing.map((p) => p.draws))}; picture uploads a pass: ${spread(play.map((p) => p.uploads))}`);
  console.log(`interval between animation frames, ms: ${spread(intervals)}`);
  console.log(`memory on the recorded level, MB: JavaScript heap ${inPlay.js.toFixed(1)}, program memory ${inPlay.wasm.toFixed(1)}`);
  await context.close();
}
await browser.close();
