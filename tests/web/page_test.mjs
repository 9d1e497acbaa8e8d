// The web page in headless Chromium against the native programs: record
// mode reports the frames qolm-record forms, frame for frame, and the page
// in normal mode shows the question's text screen and takes keys.
//   QOLM_WEB_PAGE  the built page folder (build-web/page)
//   QOLM_RECORD    the native qolm-record
//   QOLM_DATA_DIR  the show's data folder
//   QOLM_WEB_OUT   where the screenshots go (default: a temporary folder)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { serveFolder } from '../../host/web/serve.mjs';
import { Browser, dumpDom } from './browser.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function setting(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set`);
  return value;
}

// The frame log lines of qolm-record for these keys and this duration.
async function nativeFrameLog(keys, until) {
  const folder = mkdtempSync(path.join(tmpdir(), 'qolm-web-test-'));
  try {
    const log = path.join(folder, 'frames.jsonl');
    const args = ['--data', setting('QOLM_DATA_DIR'), '--keys', keys, '--until', String(until), '--frame-log', log];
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

function unescapeHtml(text) {
  return text.replaceAll('&lt;', '<').replaceAll('&gt;', '>').replaceAll('&quot;', '"').replaceAll('&amp;', '&');
}

let server;
let baseUrl;

before(async () => {
  ({ server, url: baseUrl } = await serveFolder(setting('QOLM_WEB_PAGE')));
});

after(() => server?.close());

describe('record mode', () => {
  // The opening titles run from the start and the reveal from about 13 s to
  // about 18 s; with and without the music, whose timer interrupts are on
  // the same clock.
  for (const { keys, until } of [
    { keys: 'n@0', until: 19 },
    { keys: 'y@0', until: 19 },
    { keys: 'y@0.5', until: 2 },
  ]) {
    test(`keys ${keys} until ${until} s: the frames of qolm-record`, async () => {
      const query = new URLSearchParams({ keys, until: String(until) });
      const [dom, native] = await Promise.all([
        dumpDom(`${baseUrl}?record&${query}`),
        nativeFrameLog(keys, until),
      ]);
      const match = dom.match(/<pre id="frame-log" data-exit="(\d+)">([^<]*)<\/pre>/);
      assert.ok(match, 'the page wrote no frame log');
      assert.equal(match[1], '0');
      const lines = unescapeHtml(match[2]).split('\n').filter(Boolean);
      assert.ok(native.length > 60 * until, `only ${native.length} native frames`);
      assert.equal(lines.length, native.length);
      for (let i = 0; i < native.length; i++) {
        assert.equal(lines[i], native[i], `frame ${i}`);
      }
    });
  }

  test('a bad setting is reported in the page', async () => {
    const dom = await dumpDom(`${baseUrl}?record&until=soon`);
    assert.match(dom, /<pre id="frame-log" data-exit="1"><\/pre>/);
    assert.match(dom, /until "soon" is not a number of seconds/);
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

  // FNV-1a 64 over the canvas's RGB bytes, as the frame log hashes frames.
  const canvasHash = () => {
    const canvas = document.getElementById('screen');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let hash = 0xcbf29ce484222325n;
    for (let i = 0; i < data.length; i++) {
      if (i % 4 !== 3) {
        hash = BigInt.asUintN(64, (hash ^ BigInt(data[i])) * 0x100000001b3n);
      }
    }
    return hash.toString(16).padStart(16, '0');
  };

  test('the question shows the text screen, and N starts the titles', async () => {
    const question = new Set((await nativeFrameLog('n@5', 2)).map((line) => JSON.parse(line).hash));
    const page = await browser.newPage({ width: 1000, height: 800 });
    await page.goto(baseUrl);
    await page.waitFor(() => document.getElementById('screen').width === 720);
    await sleep(500);

    assert.ok(question.has(await page.evaluate(canvasHash)), 'the canvas is not a frame of the question');
    const box = await page.box('#screen');
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `the screen is ${box.width}x${box.height}`);
    assert.equal(await page.evaluate(() => document.title), 'qolm');
    await page.screenshot(path.join(out, 'question.png'));

    await page.press('KeyN');
    await page.waitFor(() => document.getElementById('screen').width === 360, null, { timeout: 10000 });
    await sleep(3000);
    await page.screenshot(path.join(out, 'titles.png'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the button and Alt+Enter toggle full screen, the picture kept at 4:3', async () => {
    const page = await browser.newPage({ width: 1000, height: 600 });
    await page.goto(baseUrl);
    await page.waitFor(() => document.getElementById('screen').width === 720);
    await page.click('#full-screen');
    await page.waitFor(() => document.fullscreenElement?.id === 'stage');
    const box = await page.box('#screen');
    assert.deepEqual([box.width, box.height], [800, 600]);
    await page.press('Enter', { modifiers: 1 });
    await page.waitFor(() => document.fullscreenElement === null);
    await page.close();
  });

  test('Y starts the sound at the card\'s rate, and the music plays', async () => {
    const page = await browser.newPage();
    await page.goto(baseUrl);
    await page.waitFor(() => document.getElementById('screen').width === 720);
    await page.press('KeyY');
    // The music starts at the first title's hold, within a few seconds.
    await page.waitFor(() => Number(document.body.dataset.soundPeak) > 0.01, null, { timeout: 20000 });
    const sound = await page.evaluate(() => ({ ...document.body.dataset }));
    assert.equal(sound.soundRate, '30870'); // 617400 Hz over the player's 20 voices
    assert.ok(Number(sound.soundPlayed) > 0.5, `${sound.soundPlayed} s played`);
    await page.close();
  });

  test('the show keeps to the clock, waits while the page is hidden, and goes on without catching up', async () => {
    const page = await browser.newPage();
    await page.goto(baseUrl);
    await page.waitFor(() => document.getElementById('screen').width === 720);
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
    assert.ok(after > 1.6 && after < 2.2, `${after} s of show in 2 s after the page came back`);
    await page.close();
  });
});
