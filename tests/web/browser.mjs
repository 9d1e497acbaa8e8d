// The system's Chromium for the web tests and the benchmark: found on PATH
// (or named by $CHROMIUM), started headless with no network of its own and
// a fresh profile, and driven over its debugging protocol on a pipe (JSON
// messages ended by a zero byte on descriptors 3 and 4), so no package
// beyond Node.js itself is needed.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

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
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--mute-audio',
  ];
  if (process.getuid?.() === 0) {
    flags.push('--no-sandbox');
  }
  return flags;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Chromium under our control: commands go out as {id, method, params,
// sessionId}, and each answer comes back with its id; the rest are events.
export class Browser {
  static async launch() {
    const profile = mkdtempSync(path.join(tmpdir(), 'qolm-chromium-'));
    const child = spawn(
      chromiumPath(),
      [...chromiumFlags(), `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] },
    );
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.pending = new Map();
    this.listeners = new Set();
    this.nextId = 1;
    this.log = '';
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => {
      this.log = (this.log + text).slice(-4000);
    });
    let buffered = '';
    child.stdio[4].setEncoding('utf8');
    child.stdio[4].on('data', (text) => {
      buffered += text;
      for (let end = buffered.indexOf('\0'); end >= 0; end = buffered.indexOf('\0')) {
        this.receive(JSON.parse(buffered.slice(0, end)));
        buffered = buffered.slice(end + 1);
      }
    });
    child.once('exit', (code, signal) => {
      const error = new Error(`Chromium ended (${signal ?? code}): ${this.log.trim().split('\n').pop() ?? ''}`);
      for (const { reject } of this.pending.values()) {
        reject(error);
      }
      this.pending.clear();
    });
  }

  get pid() {
    return this.child.pid;
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) {
        waiter?.reject(new Error(`${waiter.method}: ${message.error.message}`));
      } else {
        waiter?.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) {
      listener(message);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });
  }

  // A new tab of the given viewport (CSS pixels) and device pixel ratio;
  // `touch` makes it a phone's screen that taps.
  async newPage({ width = 1000, height = 800, scale = 1, touch = false } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: touch });
    if (touch) {
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    return page;
  }

  async close() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.send('Browser.close').catch(() => {});
      const ended = await Promise.race([this.exited.then(() => true), sleep(5000).then(() => false)]);
      if (!ended) {
        this.child.kill('SIGKILL');
        await this.exited;
      }
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// Key codes (KeyboardEvent.code) and what a keyboard sends with them.
const kKeys = {
  Enter: { key: 'Enter', keyCode: 13, text: '\r' },
  Escape: { key: 'Escape', keyCode: 27 },
  Space: { key: ' ', keyCode: 32, text: ' ' },
  Backspace: { key: 'Backspace', keyCode: 8 },
};

function keyFor(code) {
  if (kKeys[code]) {
    return kKeys[code];
  }
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) {
    return { key: letter[1].toLowerCase(), keyCode: letter[1].charCodeAt(0), text: letter[1].toLowerCase() };
  }
  throw new Error(`no key ${code}`);
}

export class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.errors = [];
    this.console = [];
    browser.listeners.add((message) => {
      if (message.sessionId !== sessionId) {
        return;
      }
      if (message.method === 'Runtime.exceptionThrown') {
        const { exceptionDetails } = message.params;
        this.errors.push(exceptionDetails.exception?.description ?? exceptionDetails.text);
      } else if (message.method === 'Runtime.consoleAPICalled') {
        this.console.push(message.params.args.map((arg) => arg.value ?? arg.description).join(' '));
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async goto(url) {
    await this.send('Page.navigate', { url });
    await this.waitFor(() => document.readyState === 'complete');
  }

  // The value of fn(arg) run in the page, awaited there.
  async evaluate(fn, arg) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression: `(${fn})(${JSON.stringify(arg)})`,
      awaitPromise: true,
      returnByValue: true,
      userGesture: true,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
  }

  // Waits until fn(arg) is true in the page; a page that is loading anew
  // (its script failing on a document not there yet) is waited for too.
  async waitFor(fn, arg, { timeout = 30000, what = String(fn) } = {}) {
    const end = Date.now() + timeout;
    let failure = null;
    for (;;) {
      try {
        if (await this.evaluate(fn, arg)) {
          return;
        }
        failure = null;
      } catch (error) {
        failure = error;
      }
      if (Date.now() > end) {
        throw new Error(`timed out after ${timeout} ms waiting for ${what}${failure ? ` (${failure.message})` : ''}`);
      }
      await sleep(50);
    }
  }

  // A key goes down, or comes up; `modifiers`: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift.
  async keyDown(code, { modifiers = 0 } = {}) {
    const { key, keyCode, text } = keyFor(code);
    const typed = text && !modifiers;
    await this.send('Input.dispatchKeyEvent', {
      type: typed ? 'keyDown' : 'rawKeyDown',
      text: typed ? text : undefined,
      code,
      key,
      windowsVirtualKeyCode: keyCode,
      modifiers,
    });
  }

  async keyUp(code, { modifiers = 0 } = {}) {
    const { key, keyCode } = keyFor(code);
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: keyCode, modifiers });
  }

  async press(code, options) {
    await this.keyDown(code, options);
    await this.keyUp(code, options);
  }

  // The element's box in CSS pixels.
  box(selector) {
    return this.evaluate((query) => {
      const element = document.querySelector(query);
      if (!element) {
        return null;
      }
      const { x, y, width, height } = element.getBoundingClientRect();
      return { x, y, width, height };
    }, selector);
  }

  async centre(selector) {
    const box = await this.box(selector);
    if (!box || box.width === 0) {
      throw new Error(`${selector} is not shown`);
    }
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  async click(selector) {
    const { x, y } = await this.centre(selector);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }
  }

  // A finger's touch and lift, which the page sees as a tap (and a click).
  async tap(selector) {
    const { x, y } = await this.centre(selector);
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId }).catch(() => {});
  }
}
