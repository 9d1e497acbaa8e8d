// The web page playing in headless Chromium in real time: the CPU share of
// all of Chromium's processes in three stretches, with the threads that
// took it, and the sound's state.
//   node bench/web_play.mjs [PAGE_FOLDER] [--leaflet S] [--still S] [--goodbye S] [--profile]
// leaflet: S seconds (default 60) of the leaflet with sound, from its start;
// still: S seconds (default 20) of the question's screen, where only the
// cursor blinks (a new picture about nine times a second);
// goodbye: S seconds (default 10) after the show's end, reached by leaving
// the leaflet. A stretch of 0 seconds is skipped. The page folder defaults
// to build-web/page. --profile also samples the page's main thread with the
// script profiler and lists the functions that took the most of it (its own
// cost then counts in the figures; a build linked with --profiling-funcs
// names the program's functions).
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Browser } from '../tests/web/browser.mjs';
import { serveFolder } from '../host/web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const kClockTicks = 100; // USER_HZ: the unit of /proc/PID/stat's times
const kLeafletStarts = 22; // seconds of show, with the sound question answered at once

function parseArguments(args) {
  const settings = { folder: path.join(root, 'build-web', 'page'), leaflet: 60, still: 20, goodbye: 10, profile: false };
  for (let i = 0; i < args.length; i++) {
    const name = args[i].replace(/^--/, '');
    if (args[i] === '--profile') {
      settings.profile = true;
    } else if (args[i].startsWith('--') && name in settings && typeof settings[name] === 'number' && i + 1 < args.length) {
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

// Chromium's processes under `rootPid`, each by its kind (browser,
// renderer, gpu, the utility's service such as audio), with the CPU ticks of
// each of its threads by thread name.
function processTree(rootPid) {
  const parents = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const tree = new Set([rootPid]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  const threads = new Map(); // "pid/tid" -> { where, ticks }
  for (const pid of tree) {
    let kind = 'browser';
    try {
      // A zygote's children rewrite their command line, spaces between the words.
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
      const type = args.find((arg) => arg.startsWith('--type='))?.slice(7);
      const service = args.find((arg) => arg.startsWith('--utility-sub-type='))?.slice(19);
      kind = service ? service.replace(/\.mojom\..*$/, '').replace(/^.*\./, '') : (type ?? (pid === rootPid ? 'browser' : 'other'));
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/\d+$/, '');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        threads.set(`${pid}/${tid}`, { where: `${kind} ${name}`, ticks: Number(fields[11]) + Number(fields[12]) });
      }
    } catch {
      // ended meanwhile
    }
  }
  return threads;
}

// The CPU ticks spent between two readings of processTree, by process kind
// and thread name, largest first.
function ticksBetween(before, after) {
  const spent = new Map();
  for (const [id, { where, ticks }] of after) {
    const used = ticks - (before.get(id)?.ticks ?? 0);
    if (used > 0) {
      spent.set(where, (spent.get(where) ?? 0) + used);
    }
  }
  return [...spent].sort((a, b) => b[1] - a[1]);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const showSeconds = (page) => page.evaluate(() => qolmPage.showSeconds());

// The page's own counters (Performance.getMetrics) by name.
async function pageMetrics(page) {
  const { metrics } = await page.send('Performance.getMetrics');
  return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
}

// The functions that took most of the main thread's samples in a profile of
// the script profiler, by their own time (not what they called).
function topFunctions(profile, count) {
  const self = new Map();
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  let total = 0;
  profile.samples.forEach((id, i) => {
    const { functionName, url, lineNumber } = nodes.get(id).callFrame;
    const where = `${functionName || '(anonymous)'}${url ? ` ${path.basename(url)}:${lineNumber + 1}` : ''}`;
    const delta = profile.timeDeltas[i] ?? 0;
    self.set(where, (self.get(where) ?? 0) + delta);
    total += delta;
  });
  return [...self]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([where, micros]) => `  ${((100 * micros) / total).toFixed(1).padStart(5)} % of samples  ${where}`);
}

async function measure(browser, page, name, seconds) {
  if (settings.profile) {
    await page.send('Profiler.enable');
    await page.send('Profiler.setSamplingInterval', { interval: 200 });
    await page.send('Profiler.start');
  }
  await page.send('Performance.enable');
  const metricsBefore = await pageMetrics(page);
  const before = processTree(browser.pid);
  const showBefore = await showSeconds(page);
  const wallBefore = performance.now();
  await sleep(seconds * 1000);
  const spent = ticksBetween(before, processTree(browser.pid));
  const wall = (performance.now() - wallBefore) / 1000;
  const show = (await showSeconds(page)) - showBefore;
  const cpu = spent.reduce((sum, [, ticks]) => sum + ticks, 0) / kClockTicks;
  const share = (ticks) => `${((100 * ticks) / kClockTicks / wall).toFixed(1)} %`;
  console.log(
    `${name}: ${((100 * cpu) / wall).toFixed(1)} % of one core ` +
      `(${cpu.toFixed(1)} CPU s in ${wall.toFixed(1)} s, ${show.toFixed(2)} s of show)`,
  );
  // The threads that took at least a tenth of a percent.
  for (const [where, ticks] of spent.filter(([, ticks]) => ticks / kClockTicks / wall >= 0.001)) {
    console.log(`  ${share(ticks).padStart(7)}  ${where}`);
  }
  const metrics = await pageMetrics(page);
  const perSecond = (name) => ((metrics[name] - metricsBefore[name]) / wall).toFixed(name.endsWith('Duration') ? 4 : 1);
  console.log(
    `  page, a second: ${perSecond('TaskDuration')} s in tasks, ${perSecond('ScriptDuration')} s in script, ` +
      `${perSecond('RecalcStyleCount')} style and ${perSecond('LayoutCount')} layout passes`,
  );
  if (settings.profile) {
    const { profile } = await page.send('Profiler.stop');
    console.log(topFunctions(profile, 25).join('\n'));
  }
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
