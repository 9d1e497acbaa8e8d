// The web page in headless Chromium against the native programs: record
// mode reports the frames qolm-record forms, frame for frame, over the
// whole show; in normal mode the page loads with progress or says why it
// cannot, starts from its overlay with a key, a click or a tap, scales the
// picture with even pixels, keeps to the clock, and stops at the end.
//   QOLM_WEB_PAGE  the built page folder (build-web/page)
//   QOLM_RECORD    the native qolm-record
//   QOLM_DATA_DIR  the show's data folder
//   QOLM_WEB_OUT   where the screenshots go (default: a temporary folder)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { serveFolder } from '../../host/web/serve.mjs';
import { Browser } from './browser.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function setting(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set`);
  return value;
}

// The frame log lines of qolm-record for these keys, up to `until` seconds
// or the show's end.
async function nativeFrameLog(keys, until) {
  const folder = mkdtempSync(path.join(tmpdir(), 'qolm-web-test-'));
  try {
    const log = path.join(folder, 'frames.jsonl');
    const args = ['--data', setting('QOLM_DATA_DIR'), '--keys', keys, '--frame-log', log];
    if (until !== undefined) {
      args.push('--until', String(until));
    }
    await run(setting('QOLM_RECORD'), args).catch((error) => {
      // Exit 3: the show waits for a key no scripted key answers.
      if (error.code !== 3) {
        throw error;
      }
    });
    return readFileSync(log, 'utf8').split('\n').filter(Boolean);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

let server;
let baseUrl;

before(async () => {
  ({ server, url: baseUrl } = await serveFolder(setting('QOLM_WEB_PAGE')));
});

after(() => server?.close());

describe('record mode', () => {
  let browser;

  before(async () => {
    browser = await Browser.launch();
  });

  after(() => browser?.close());

  // The page's frame log, exit code and status line once record mode ends.
  async function recordInPage(query) {
    const page = await browser.newPage();
    try {
      await page.goto(`${baseUrl}?record&${query}`);
      await page.waitFor(() => document.getElementById('frame-log') !== null, null, {
        timeout: 300000,
        what: 'the frame log',
      });
      return await page.evaluate(() => {
        const log = document.getElementById('frame-log');
        return { exit: log.dataset.exit, lines: log.textContent.split('\n').filter(Boolean), status: document.getElementById('status').textContent };
      });
    } finally {
      await page.close();
    }
  }

  // The whole show with the music, a page of the leaflet turned and the
  // leaflet left with ESC held, to the goodbye; and the question answered
  // late, without sound.
  for (const { keys, until } of [
    { keys: 'y@0,space@24,esc@28/0.5', until: undefined },
    { keys: 'n@0.5', until: 3 },
  ]) {
    test(`keys ${keys}${until ? ` until ${until} s` : ''}: the frames of qolm-record`, async () => {
      const query = new URLSearchParams({ keys });
      if (until !== undefined) {
        query.set('until', String(until));
      }
      const [recorded, native] = await Promise.all([recordInPage(query), nativeFrameLog(keys, until)]);
      assert.equal(recorded.exit, '0');
      assert.ok(native.length > 60 * (until ?? 50), `only ${native.length} native frames`);
      assert.equal(recorded.lines.length, native.length);
      for (let i = 0; i < native.length; i++) {
        assert.equal(recorded.lines[i], native[i], `frame ${i}`);
      }
    });
  }

  test('a bad setting is reported in the page as the command line reports it', async () => {
    for (const [query, message] of [
      ['until=soon', /^qolm: --until "soon" is not a number of seconds/],
      ['keys=y@x', /^qolm: --keys: /],
    ]) {
      const recorded = await recordInPage(query);
      assert.deepEqual([recorded.exit, recorded.lines], ['2', []], query);
      assert.match(recorded.status, message);
    }
  });
});

describe('normal mode', () => {
  let browser;
  let out;

  before(async () => {
    browser = await Browser.launch();
    out = process.env.QOLM_WEB_OUT ?? mkdtempSync(path.join(tmpdir(), 'qolm-web-shots-'));
    mkdirSync(out, { recursive: true });
  });

  after(async () => {
    await browser?.close();
    // Screenshots are kept only where QOLM_WEB_OUT asks for them.
    if (!process.env.QOLM_WEB_OUT) {
      rmSync(out, { recursive: true, force: true });
    }
  });

  // FNV-1a 64 over the latest picture's RGB bytes, as the frame log hashes
  // frames, with its size.
  const pictureHash = () => {
    const picture = qolmPage.picture();
    if (!picture) {
      return null;
    }
    let hash = 0xcbf29ce484222325n;
    const { data } = picture;
    for (let i = 0; i < data.length; i++) {
      if (i % 4 !== 3) {
        hash = BigInt.asUintN(64, (hash ^ BigInt(data[i])) * 0x100000001b3n);
      }
    }
    return { width: picture.width, height: picture.height, hash: hash.toString(16).padStart(16, '0') };
  };

  async function openAtQuestion(viewport) {
    const page = await browser.newPage(viewport);
    await page.goto(baseUrl);
    await page.waitFor(() => document.body.dataset.phase === 'question', null, { what: 'the question' });
    return page;
  }

  test('loading counts the bytes of the three files, then the overlay asks; N starts the titles', async () => {
    const question = new Set((await nativeFrameLog('n@5', 2)).map((line) => JSON.parse(line).hash));
    const page = await openAtQuestion({ width: 1000, height: 800 });
    await sleep(500);
    const sizes = JSON.parse(readFileSync(path.join(setting('QOLM_WEB_PAGE'), 'files.json'), 'utf8'));
    const total = Object.values(sizes).reduce((a, b) => a + b, 0);
    assert.equal(await page.evaluate(() => Number(document.body.dataset.loaded)), total);
    assert.ok(question.has((await page.evaluate(pictureHash)).hash), 'the picture is not a frame of the question');
    assert.equal(await page.evaluate(() => document.getElementById('start').hidden), false);
    const box = await page.box('#screen');
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `the screen is ${box.width}x${box.height}`);
    assert.equal(await page.evaluate(() => document.title), 'qolm');
    await page.screenshot(path.join(out, 'overlay.png'));

    await page.press('KeyN');
    await page.waitFor(() => qolmPage.picture()?.width === 360, null, { timeout: 10000, what: 'the titles' });
    assert.equal(await page.evaluate(() => document.getElementById('start').hidden), true);
    assert.equal(await page.evaluate(() => document.body.dataset.soundRate), undefined);
    await sleep(3000);
    await page.screenshot(path.join(out, 'titles.png'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('on a phone, a tap on "Play silent" answers the question', async () => {
    const page = await openAtQuestion({ width: 390, height: 844, scale: 3, touch: true });
    await page.screenshot(path.join(out, 'phone-question.png'));
    await page.tap('#play-silent');
    await page.waitFor(() => qolmPage.picture()?.width === 360, null, { timeout: 10000, what: 'the titles' });
    assert.equal(await page.evaluate(() => document.body.dataset.soundRate), undefined);
    await sleep(2500);
    await page.screenshot(path.join(out, 'phone-titles.png'));
    const box = await page.box('#screen');
    assert.ok(box.width <= 390 && Math.abs(box.width / box.height - 4 / 3) < 0.01, `the screen is ${box.width}x${box.height}`);
    await page.close();
  });

  // One-pixel stripes of a 320x200 picture, across and down, at sizes and
  // pixel ratios of screens: each stripe is as wide as the others, to one
  // screen pixel, and the canvas is shown at its own pixels.
  test('the picture is scaled with even pixels at any size', async () => {
    const stripes = (across) => {
      const width = 320;
      const height = 200;
      const rgba = new Uint8Array(width * height * 4);
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const on = (across ? x : y) % 2 === 0 ? 255 : 0;
          rgba.set([on, on, on, 255], (y * width + x) * 4);
        }
      }
      qolmPage.drawFrame(rgba, width, height, 0, height);
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    };
    // The widths of the light and dark runs along the canvas's middle row
    // (or column), without the two at the edges.
    const runs = (across) => {
      const canvas = qolmPage.screenPixels();
      const { data } = canvas;
      const count = across ? canvas.width : canvas.height;
      const at = (i) => (across ? ((canvas.height >> 1) * canvas.width + i) * 4 : (i * canvas.width + (canvas.width >> 1)) * 4);
      const widths = [];
      let start = 0;
      for (let i = 1; i <= count; i++) {
        if (i === count || data[at(i)] >= 128 !== data[at(start)] >= 128) {
          widths.push(i - start);
          start = i;
        }
      }
      const box = document.getElementById('screen').getBoundingClientRect();
      const ratio = window.devicePixelRatio;
      return {
        widths: widths.slice(1, -1),
        canvas: [canvas.width, canvas.height],
        shown: [box.width * ratio, box.height * ratio, box.left * ratio, box.top * ratio],
      };
    };
    for (const viewport of [
      { width: 1000, height: 800, scale: 1 },
      { width: 1366, height: 768, scale: 1 },
      { width: 1280, height: 720, scale: 1.5 },
      { width: 801, height: 633, scale: 1.25 },
      { width: 390, height: 844, scale: 3 },
      { width: 700, height: 500, scale: 1 },
    ]) {
      const page = await browser.newPage(viewport);
      await page.goto(`${baseUrl}?record&until=0.1`);
      await page.waitFor(() => document.getElementById('frame-log') !== null);
      for (const across of [true, false]) {
        await page.evaluate(stripes, across);
        const { widths, canvas, shown } = await page.evaluate(runs, across);
        const name = `${viewport.width}x${viewport.height}@${viewport.scale} ${across ? 'across' : 'down'}`;
        assert.equal(widths.length, (across ? 320 : 200) - 2, `${name}: ${widths.length} stripes`);
        const spread = Math.max(...widths) - Math.min(...widths);
        assert.ok(spread <= 1, `${name}: stripes ${Math.min(...widths)} to ${Math.max(...widths)} pixels wide`);
        for (const [i, value] of shown.entries()) {
          const expected = i < 2 ? canvas[i] : Math.round(value);
          assert.ok(Math.abs(value - expected) < 0.01, `${name}: the canvas is shown at ${shown}, not 1:1`);
        }
      }
      await page.close();
    }
  });

  test('the button and Alt+Enter toggle full screen, the picture kept at 4:3', async () => {
    const page = await openAtQuestion({ width: 1000, height: 600 });
    await page.click('#full-screen');
    await page.waitFor(() => document.fullscreenElement?.id === 'stage');
    await page.waitFor(() => qolmPage.screenPixels().width === 800, null, { what: 'an 800x600 canvas' });
    const box = await page.box('#screen');
    assert.deepEqual([box.width, box.height], [800, 600]);
    await page.press('Enter', { modifiers: 1 });
    await page.waitFor(() => document.fullscreenElement === null);
    await page.close();
  });

  test('"Play with sound" starts the sound at the card\'s rate, and the volume is remembered', async () => {
    const page = await openAtQuestion({ width: 1000, height: 800 });
    await page.click('#play-sound');
    // The music starts at the first title's hold, within a few seconds.
    await page.waitFor(() => Number(document.body.dataset.soundPeak) > 0.01, null, { timeout: 20000, what: 'music' });
    const sound = await page.evaluate(() => ({ ...document.body.dataset }));
    assert.equal(sound.soundRate, '30870'); // 617400 Hz over the player's 20 voices
    assert.ok(Number(sound.soundPlayed) > 0.5, `${sound.soundPlayed} s played`);

    await page.evaluate(() => {
      const slider = document.getElementById('volume');
      slider.value = '50';
      slider.dispatchEvent(new Event('input'));
    });
    assert.equal(await page.evaluate(() => document.body.dataset.gain), '0.250');
    await page.click('#mute');
    assert.equal(await page.evaluate(() => document.body.dataset.gain), '0.000');
    await page.goto(baseUrl);
    await page.waitFor(() => document.body.dataset.phase === 'question');
    const kept = await page.evaluate(() => ({
      gain: document.body.dataset.gain,
      volume: document.getElementById('volume').value,
      mute: document.getElementById('mute').getAttribute('aria-pressed'),
    }));
    assert.deepEqual(kept, { gain: '0.000', volume: '50', mute: 'true' });
    await page.close();
  });

  test('the show keeps to the clock, waits while the page is hidden, and goes on without catching up', async () => {
    const page = await openAtQuestion({ width: 1000, height: 800 });
    await page.press('KeyY');
    await page.waitFor(() => document.body.dataset.soundRate !== undefined);
    await sleep(1000);
    // Seconds of show that pass in `ms` milliseconds of the page's time.
    const showFor = (ms) =>
      page.evaluate(async (wait) => {
        const before = qolmPage.showSeconds();
        await new Promise((resolve) => setTimeout(resolve, wait));
        return qolmPage.showSeconds() - before;
      }, ms);
    const setHidden = (hidden) =>
      page.evaluate((hide) => {
        if (hide) {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        } else {
          delete document.hidden;
        }
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);

    // A loaded machine may hold the show back a little, never ahead.
    const shown = await showFor(3000);
    assert.ok(shown > 2.5 && shown < 3.2, `${shown} s of show in 3 s`);
    await setHidden(true);
    await sleep(300);
    const whileHidden = await showFor(2000);
    assert.ok(whileHidden < 0.05, `${whileHidden} s of show in 2 s hidden`);
    await setHidden(false);
    await sleep(300);
    const after = await showFor(2000);
    // Starting the sound again takes a moment of its own on a busy machine.
    assert.ok(after > 1.2 && after < 2.2, `${after} s of show in 2 s after the page came back`);
    await page.close();
  });

  test('the leaflet\'s keys turn a page and leave it; after the goodbye the machine stops until "Play again"', async () => {
    // The goodbye under the cursor, on or off: the last 720x400 frames.
    const native = (await nativeFrameLog('n@0,esc@23/4')).map((line) => JSON.parse(line));
    const goodbye = new Set();
    for (let i = native.length - 1; i >= 0 && native[i].width === 720; i--) {
      goodbye.add(native[i].hash);
    }
    const page = await openAtQuestion({ width: 1000, height: 800 });
    await page.click('#play-silent');
    await page.waitFor(() => document.body.dataset.scene === 'leaflet', null, { timeout: 40000, what: 'the leaflet' });
    assert.equal(await page.evaluate(() => document.getElementById('leaflet-keys').hidden), false);
    await page.screenshot(path.join(out, 'leaflet.png'));
    await page.click('#next-page');
    await page.click('#leave');
    await page.waitFor(() => document.body.dataset.phase === 'ended', null, { timeout: 60000, what: 'the end' });
    await sleep(300);
    await page.screenshot(path.join(out, 'goodbye.png'));
    const last = await page.evaluate(pictureHash);
    assert.deepEqual([last.width, last.height], [720, 400]);
    assert.ok(goodbye.has(last.hash), `the last picture ${last.hash} is not the goodbye`);
    const before = await page.evaluate(() => qolmPage.showSeconds());
    await sleep(1500);
    assert.equal(await page.evaluate(() => qolmPage.showSeconds()), before, 'the machine runs on after the end');
    assert.equal(await page.evaluate(() => document.getElementById('leaflet-keys').hidden), true);
    await page.click('#play-again');
    await page.waitFor(() => document.body.dataset.phase === 'question', null, { what: 'the question again' });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('loading that fails', () => {
  let browser;
  let folder;
  let broken;

  before(async () => {
    browser = await Browser.launch();
    folder = mkdtempSync(path.join(tmpdir(), 'qolm-web-broken-'));
    cpSync(setting('QOLM_WEB_PAGE'), folder, { recursive: true });
    rmSync(path.join(folder, 'qolm.data'));
    rmSync(path.join(folder, 'qolm.data.gz'), { force: true });
    rmSync(path.join(folder, 'qolm.data.br'), { force: true });
    broken = await serveFolder(folder);
  });

  after(async () => {
    broken?.server.close();
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  for (const { name, url, message } of [
    { name: 'a missing file is named, with the reason', url: () => broken.url, message: /qolm\.data could not be loaded: 404/ },
    {
      name: 'a page opened from disk says how to serve it',
      url: () => pathToFileURL(path.join(setting('QOLM_WEB_PAGE'), 'index.html')).href,
      message: /from a file on disk.*scripts\/web/,
    },
  ]) {
    test(name, async () => {
      const page = await browser.newPage();
      await page.goto(url());
      await page.waitFor(() => document.body.dataset.phase === 'failed', null, { what: 'the failure' });
      const text = await page.evaluate(() => document.getElementById('failure').textContent);
      assert.match(text, message);
      await page.close();
    });
  }
});
