// The web page playing in headless Chromium in real time: the CPU share of
// all of Chromium's processes while the show plays, and the sound's state.
//   node bench/web_play.mjs [SECONDS] [PAGE_FOLDER]
// SECONDS of the show are measured from 10 s after the Y key (default 60);
// the page folder defaults to build-web/page.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { chromiumFlags, chromiumPath } from '../tests/web/browser.mjs';
import { serveFolder } from '../host/web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const seconds = Number(process.argv[2] ?? 60);
const folder = process.argv[3] ?? path.join(root, 'build-web', 'page');
const kClockTicks = 100; // USER_HZ: the unit of /proc/PID/stat's times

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

const { server, url } = await serveFolder(folder);
const browserServer = await chromium.launchServer({ executablePath: chromiumPath(), args: chromiumFlags().slice(1) });
try {
  const browser = await chromium.connect(browserServer.wsEndpoint());
  const page = await browser.newPage({ viewport: { width: 960, height: 760 } });
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('screen').width > 0);
  await page.keyboard.press('KeyY');
  await page.waitForTimeout(10000);
  const pid = browserServer.process().pid;
  const cpuBefore = treeCpuSeconds(pid);
  const showBefore = await page.evaluate(() => qolmPage.showSeconds());
  const wallBefore = performance.now();
  await page.waitForTimeout(seconds * 1000);
  const cpu = treeCpuSeconds(pid) - cpuBefore;
  const wall = (performance.now() - wallBefore) / 1000;
  const show = (await page.evaluate(() => qolmPage.showSeconds())) - showBefore;
  const sound = await page.evaluate(() => ({ ...document.body.dataset }));
  console.log(`${wall.toFixed(1)} s measured: ${show.toFixed(2)} s of show, Chromium used ${cpu.toFixed(1)} CPU seconds`);
  console.log(`CPU share: ${((100 * cpu) / wall).toFixed(1)} % of one core`);
  console.log(`sound: ${sound.soundRate} Hz, ${sound.soundPlayed} s played, ran dry ${sound.soundDry} times`);
  await browser.close();
} finally {
  await browserServer.close();
  server.close();
}
