// The system's Chromium for the web tests: found on PATH (or named by
// $CHROMIUM), started headless with no network of its own and a fresh
// profile.
import { execFile } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export function chromiumPath() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(folder, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

// Flags that keep Chromium off the network; the sandbox cannot start as root.
export function chromiumFlags() {
  const flags = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid?.() === 0) {
    flags.push('--no-sandbox');
  }
  return flags;
}

// The page's DOM once its work is done: virtual time lets the page load,
// run and finish before Chromium prints it.
export async function dumpDom(url) {
  const profile = mkdtempSync(path.join(tmpdir(), 'qolm-chromium-'));
  try {
    const { stdout } = await run(
      chromiumPath(),
      [...chromiumFlags(), `--user-data-dir=${profile}`, '--virtual-time-budget=600000', '--dump-dom', url],
      { maxBuffer: 256 * 1024 * 1024, timeout: 240000 },
    );
    return stdout;
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
}
