// The web page playing in headless Chromium in real time: the CPU share of
// all of Chromium's processes in three stretches, and the sound's state.
//   node bench/web_play.mjs [PAGE_FOLDER] [--leaflet S] [--still S] [--goodbye S]
// leaflet: S seconds (default 60) of the leaflet with sound, from its start;
// still: S seconds (default 20) of the question's screen, nothing moving;
// goodbye: S seconds (default 10) after the show's end, reached by leaving
// the leaflet. A stretch of 0 seconds is skipped. The page folder defaults
// to build-web/page.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Browser } from '../tests/web/browser.mjs';
import { serveFolder } from '../host/web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const kClockTicks = 100; // USER_HZ: the unit of /proc/PID/stat's times
const kLeafletStarts = 22; // seconds of show, with the sound question answered at once

function parseArguments(args) {
  const settings = { folder: path.join(root, 'build-web', 'page'), leaflet: 60, still: 20, goodbye: 10 };
  for (let i = 0; i < args.length; i++) {
    const name = args[i].replace(/^--/, '');
    if (args[i].startsWith('--') && name in settings && name !== 'folder' && i + 1 < args.length) {
      settings[name] = Number(args[++i]);
      if (!(settings[name] >= 0)) {
        throw new Error(`--${name} takes seconds`);
      }
    } else if (!args[i].startsWith('-')) {
      settings.folder = args[i];
    } else {
      throw new Error(`unknown option ${args[i]}`);
    }
  }
  return settings;
}

// CPU seconds used so far by a process and all its descendants.
function treeCpuSeconds(rootPid) {
  const processes = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      processes.set(Number(name), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // ended meanwhile
    }
  }
  const tree = new Set([rootPid]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, { parent }] of processes) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  let ticks = 0;
  for (const pid of tree) {
    ticks += processes.get(pid)?.ticks ?? 0;
  }
  return ticks / kClockTicks;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const showSeconds = (page) => page.evaluate(() => qolmPage.showSeconds());

async function measure(browser, page, name, seconds) {
  const cpuBefore = treeCpuSeconds(browser.pid);
  const showBefore = await showSeconds(page);
  const wallBefore = performance.now();
  await sleep(seconds * 1000);
  const cpu = treeCpuSeconds(browser.pid) - cpuBefore;
  const wall = (performance.now() - wallBefore) / 1000;
  const show = (await showSeconds(page)) - showBefore;
  console.log(
    `${name}: ${((100 * cpu) / wall).toFixed(1)} % of one core ` +
      `(${cpu.toFixed(1)} CPU s in ${wall.toFixed(1)} s, ${show.toFixed(2)} s of show)`,
  );
}

async function openPage(browser, url) {
  const page = await browser.newPage({ width: 960, height: 760 });
  await page.goto(url);
  await page.waitFor(() => document.body.dataset.phase === 'question', null, { timeout: 60000 });
  return page;
}

const settings = parseArguments(process.argv.slice(2));
const { server, url } = await serveFolder(settings.folder);
const browser = await Browser.launch();
try {
  if (settings.still > 0) {
    const page = await openPage(browser, url);
    // The browser's own start-up work settles first.
    await sleep(8000);
    await measure(browser, page, 'still screen (the question)', settings.still);
    await page.close();
  }
  if (settings.leaflet > 0 || settings.goodbye > 0) {
    const page = await openPage(browser, url);
    await page.click('#play-sound');
    await page.waitFor((at) => qolmPage.showSeconds() >= at, kLeafletStarts, { timeout: 60000 });
    if (settings.leaflet > 0) {
      await measure(browser, page, 'leaflet with sound', settings.leaflet);
      const sound = await page.evaluate(() => ({ ...document.body.dataset }));
      console.log(`sound: ${sound.soundRate} Hz, ${sound.soundPlayed} s played, ran dry ${sound.soundDry} times`);
    }
    if (settings.goodbye > 0) {
      await page.keyDown('Escape');
      await sleep(3000);
      await page.keyUp('Escape');
      await page.waitFor(() => document.body.dataset.phase === 'ended', null, { timeout: 120000 });
      await sleep(1000);
      await measure(browser, page, 'after the goodbye', settings.goodbye);
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
