// The page around the show's program (qolm.js and qolm.wasm): loading with
// progress, the start overlay, the canvas, the keys and on-screen keys, the
// sound with its volume, and record mode for tests.
//   index.html                        the show with sound and keys
//   index.html?record&keys=n@0&until=S the show in emulated time, as fast as
//     it runs, its frame log written into <pre id="frame-log">
'use strict';

const qolmPage = (() => {
  const params = new URLSearchParams(location.search);
  const record = params.has('record');
  const $ = (id) => document.getElementById(id);
  const status = $('status');

  function setStatus(text) {
    status.textContent = text;
  }

  function setPhase(phase) {
    document.body.dataset.phase = phase;
    $('loading').hidden = phase !== 'loading';
    $('start').hidden = phase !== 'question';
    $('again').hidden = phase !== 'ended';
  }

  function fail(message, command) {
    setPhase('failed');
    const failure = $('failure');
    failure.textContent = message;
    if (command) {
      failure.append(document.createElement('br'), 'Serve it with ');
      const code = document.createElement('code');
      code.textContent = command;
      failure.append(code, ' and open the address it prints.');
    }
    failure.hidden = false;
  }

  // The picture is enlarged as the window enlarges it: by whole pixels, the
  // smallest factor that covers the box, then scaled the small rest of the
  // way with linear filtering. The canvas holds exactly the box's device
  // pixels and sits at whole device pixels, so the browser shows it 1:1.
  // The scaling is computed here, only for the rows that changed, and put
  // on the canvas; where the browser can, the canvas is an offscreen one,
  // whose pictures go straight to the screen without a frame of the page.
  const view = $('view');
  const screen = $('screen');
  const surface = screen.transferControlToOffscreen ? screen.transferControlToOffscreen() : screen;
  const shown = surface.getContext('2d', { alpha: false });
  let image = null; // the latest picture, RGBA
  let picturePixels = null; // the same as one number a pixel
  let dirty = null; // picture rows [first, last) not shown yet
  let drawPending = false;
  let layoutChanged = true;
  let scaled = null; // the canvas's pixels
  let scaledPixels = null;
  let across = null; // each picture row scaled across, a canvas row long
  let columns = null; // the scale across and down (see scaleAxis)
  let rows = null;

  // Whether `devicePixels` is a whole number of the layout's units (1/64 of
  // a CSS pixel): only then does the canvas land on whole device pixels.
  const kLayoutUnit = 64;
  const exact = (devicePixels, ratio) => Number.isInteger(Math.round(((devicePixels * kLayoutUnit) / ratio) * 1e6) / 1e6);

  // The largest number up to `pixels` that is exact (and a multiple of
  // `step`), looking a little way down.
  function exactBelow(pixels, ratio, step) {
    for (let value = pixels - (pixels % step); value >= 0 && value > pixels - 64 * step; value -= step) {
      if (exact(value, ratio)) {
        return value;
      }
    }
    return pixels - (pixels % step);
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const availableWidth = Math.floor(view.clientWidth * ratio);
    const availableHeight = Math.floor(view.clientHeight * ratio);
    const width = Math.max(4, exactBelow(Math.min(availableWidth, Math.floor((availableHeight * 4) / 3)), ratio, 4));
    const height = (width * 3) / 4;
    if (surface.width !== width || surface.height !== height) {
      surface.width = width;
      surface.height = height;
    }
    screen.style.width = `${width / ratio}px`;
    screen.style.height = `${height / ratio}px`;
    screen.style.left = `${exactBelow(Math.floor((availableWidth - width) / 2), ratio, 1) / ratio}px`;
    screen.style.top = `${exactBelow(Math.floor((availableHeight - height) / 2), ratio, 1) / ratio}px`;
  }

  // One axis of the scaling from `source` picture pixels to `target` canvas
  // pixels: for each canvas pixel the two picture pixels it lies between
  // and the second's weight in 256ths. The picture enlarged by the whole
  // factor is sampled at the canvas pixel's centre, as linear filtering
  // samples it, and each enlarged pixel is a picture pixel.
  function scaleAxis(target, source) {
    const factor = Math.max(1, Math.ceil(target / source));
    const enlarged = source * factor;
    const first = new Int32Array(target);
    const second = new Int32Array(target);
    const weight = new Int32Array(target);
    for (let i = 0; i < target; i++) {
      const at = Math.min(enlarged - 1, Math.max(0, ((i + 0.5) * enlarged) / target - 0.5));
      const low = Math.floor(at);
      first[i] = Math.floor(low / factor);
      second[i] = Math.floor(Math.min(enlarged - 1, low + 1) / factor);
      weight[i] = first[i] === second[i] ? 0 : Math.round((at - low) * 256);
    }
    return { first, second, weight };
  }

  // Two pixels (one number each, alpha in the top byte) mixed, the second
  // by `weight` 256ths, alpha opaque.
  function mix(a, b, weight) {
    const keep = 256 - weight;
    const redBlue = ((((a & 0xff00ff) * keep + (b & 0xff00ff) * weight) >>> 8) & 0xff00ff);
    const green = ((((a & 0xff00) * keep + (b & 0xff00) * weight) >>> 8) & 0xff00);
    return 0xff000000 | redBlue | green;
  }

  function sizeScaling() {
    const width = surface.width;
    const height = surface.height;
    scaled = new ImageData(width, height);
    scaledPixels = new Uint32Array(scaled.data.buffer);
    across = new Uint32Array(width * image.height);
    columns = scaleAxis(width, image.width);
    rows = scaleAxis(height, image.height);
  }

  // Picture rows [first, last) scaled across into `across`.
  function scaleAcross(first, last) {
    const width = surface.width;
    const { first: left, second: right, weight } = columns;
    for (let y = first; y < last; y++) {
      const from = y * image.width;
      const to = y * width;
      for (let x = 0; x < width; x++) {
        const a = picturePixels[from + left[x]];
        across[to + x] = weight[x] === 0 ? a | 0xff000000 : mix(a, picturePixels[from + right[x]], weight[x]);
      }
    }
  }

  // The canvas rows that picture rows [first, last) reach, scaled down and
  // put on the canvas.
  function scaleDown(first, last) {
    const width = surface.width;
    const { first: upper, second: lower, weight } = rows;
    let top = 0;
    while (top < surface.height && lower[top] < first) {
      top++;
    }
    let bottom = top;
    while (bottom < surface.height && upper[bottom] < last) {
      bottom++;
    }
    for (let y = top; y < bottom; y++) {
      const a = upper[y] * width;
      if (weight[y] === 0) {
        scaledPixels.set(across.subarray(a, a + width), y * width);
        continue;
      }
      const b = lower[y] * width;
      const to = y * width;
      for (let x = 0; x < width; x++) {
        scaledPixels[to + x] = mix(across[a + x], across[b + x], weight[y]);
      }
    }
    if (bottom > top) {
      shown.putImageData(scaled, 0, 0, 0, top, width, bottom - top);
    }
  }

  function drawFrame(rgba, width, height, first, last) {
    if (!image || image.width !== width || image.height !== height) {
      image = new ImageData(width, height);
      picturePixels = new Uint32Array(image.data.buffer);
      layoutChanged = true;
      noteScreenSize(width, height);
    }
    image.data.set(rgba.subarray(first * width * 4, last * width * 4), first * width * 4);
    dirty = dirty ? [Math.min(dirty[0], first), Math.max(dirty[1], last)] : [first, last];
    if (record) {
      // No pacing steps in record mode: a picture drawn there is a test's.
      requestDraw();
    }
  }

  // A picture shown outside the program's pace (a resize, a test).
  function requestDraw() {
    if (!drawPending && image) {
      drawPending = true;
      requestAnimationFrame(showPicture);
    }
  }

  // The program's pacing steps show what it formed meanwhile, in the same
  // task, which wakes the page less often than a frame callback.
  function showPicture() {
    drawPending = false;
    if (!image) {
      return;
    }
    if (layoutChanged) {
      layout();
      sizeScaling();
      layoutChanged = false;
      dirty = [0, image.height];
    }
    if (!dirty) {
      return;
    }
    const [first, last] = dirty;
    dirty = null;
    scaleAcross(first, last);
    scaleDown(first, last);
  }

  // The canvas's pixels, for the tests.
  function screenPixels() {
    const { data } = shown.getImageData(0, 0, surface.width, surface.height);
    return { width: surface.width, height: surface.height, data };
  }

  new ResizeObserver(() => {
    layoutChanged = true;
    requestDraw();
  }).observe(view);
  window.matchMedia?.(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener?.('change', () => {
    layoutChanged = true;
    requestDraw();
  });

  // The scenes as the viewer sees them: the leaflet is the second stretch of
  // the 320x400 picture (the first is the picture reveal); its on-screen keys
  // show only then.
  let tallStretches = 0;

  function noteScreenSize(width, height) {
    const tall = width === 320 && height === 400;
    if (tall) {
      tallStretches++;
    }
    const leaflet = tall && tallStretches >= 2;
    document.body.dataset.scene = leaflet ? 'leaflet' : '';
    $('leaflet-keys').hidden = !leaflet;
    if (!leaflet) {
      releaseHeldEscape();
    }
  }

  // The program's waits between pacing steps end early when a key comes or
  // the page changes, so that it takes the change at once.
  let wakeUp = null;
  let wakeWanted = false;
  let waitTimer = 0;

  function wait(ms, done) {
    if (wakeWanted) {
      wakeWanted = false;
      done(1);
      return;
    }
    wakeUp = () => {
      clearTimeout(waitTimer);
      wakeUp = null;
      done(1);
    };
    waitTimer = setTimeout(() => {
      wakeUp = null;
      done(0);
    }, ms);
  }

  function wake() {
    if (wakeUp) {
      wakeUp();
    } else {
      wakeWanted = true;
    }
  }

  // The pacing clock changes (and the program starts its pace again) when
  // sound starts or stops playing, which an audio context does in its own
  // time, and when the page is hidden or comes back into view.
  let epoch = 0;
  let pacingContext = null; // the audio context whose clock paces, or none

  function clockEpoch() {
    const context = soundPlays() ? sound.context : null;
    if (context !== pacingContext) {
      pacingContext = context;
      epoch++;
    }
    return epoch;
  }

  // Sound: an audio context at the card's rate (the browser resamples it to
  // the device), started from the viewer's first key, click or tap, as
  // browsers require. Each piece the program hands over is scheduled right
  // behind the one before, a short lead ahead of the audio clock, so the
  // page's uneven pace does not reach the speakers and no script runs on the
  // audio thread. When the queue runs dry the next piece starts a lead ahead
  // again; a piece that would lie too far ahead is dropped, so the delay
  // stays short. Its volume and mute are remembered.
  const kLeadSeconds = 0.08;
  const kLimitSeconds = 0.3;
  const sound = {
    context: null,
    gain: null,
    rate: 0,         // the context's rate
    cardRate: 44100, // the card's latest rate
    wanted: false,   // the viewer has allowed sound
    starting: false,
    next: 0,         // the context's time where the next piece starts
    queued: 0,       // seconds of sound scheduled so far
    peak: 0,         // the loudest sample scheduled
    dry: 0,          // how often the queue ran dry
    reported: 0,
  };

  const stored = (() => {
    try {
      return { volume: localStorage.getItem('qolm.volume'), muted: localStorage.getItem('qolm.muted') };
    } catch {
      return {};
    }
  })();
  const volume = {
    level: stored.volume !== null && stored.volume !== undefined && !Number.isNaN(Number(stored.volume)) ? Math.min(100, Math.max(0, Number(stored.volume))) : 80,
    muted: stored.muted === '1',
  };

  function remember(name, value) {
    try {
      localStorage.setItem(name, value);
    } catch {
      // storage refused: the setting lasts for this visit
    }
  }

  function applyVolume() {
    $('volume').value = String(volume.level);
    $('mute').setAttribute('aria-pressed', String(volume.muted));
    $('mute').textContent = volume.muted ? 'Unmute' : 'Mute';
    const gain = volume.muted ? 0 : (volume.level / 100) ** 2;
    document.body.dataset.gain = gain.toFixed(3);
    if (sound.gain) {
      sound.gain.gain.value = gain;
    }
  }

  async function startSound() {
    if (sound.starting) {
      return;
    }
    sound.starting = true;
    try {
      stopSound();
      const context = new AudioContext({ sampleRate: sound.cardRate, latencyHint: 'playback' });
      const gain = context.createGain();
      gain.connect(context.destination);
      await context.resume();
      sound.context = context;
      sound.gain = gain;
      sound.rate = context.sampleRate;
      sound.next = 0;
      applyVolume();
      document.body.dataset.soundRate = String(sound.rate);
      wake();
    } catch (error) {
      document.body.dataset.soundRate = '0';
      setStatus('No sound: ' + error.message);
    } finally {
      sound.starting = false;
    }
  }

  function stopSound() {
    sound.context?.close();
    sound.context = null;
    sound.gain = null;
  }

  function soundPlays() {
    return sound.context !== null && sound.context.state === 'running';
  }

  function playAudio(stereo, rate) {
    sound.cardRate = rate;
    if (sound.wanted && !sound.starting && (!sound.context || rate !== sound.rate)) {
      startSound();
    }
    if (!soundPlays() || rate !== sound.rate) {
      return;
    }
    const context = sound.context;
    const now = context.currentTime;
    if (sound.next < now + kLeadSeconds / 4) {
      if (sound.next > 0) {
        sound.dry++;
      }
      sound.next = now + kLeadSeconds;
    } else if (sound.next > now + kLimitSeconds) {
      return;
    }
    const frames = stereo.length / 2;
    const buffer = context.createBuffer(2, frames, rate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    let peak = sound.peak;
    for (let i = 0; i < frames; i++) {
      left[i] = stereo[2 * i] / 32768;
      right[i] = stereo[2 * i + 1] / 32768;
      peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
    }
    sound.peak = peak;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(sound.gain);
    source.start(sound.next);
    sound.next += frames / rate;
    sound.queued += frames / rate;
    // Twice a second: seconds played, the loudest sample, the dry runs.
    if (now - sound.reported >= 0.5) {
      sound.reported = now;
      const dataset = document.body.dataset;
      dataset.soundPlayed = Math.max(0, sound.queued - (sound.next - now)).toFixed(1);
      dataset.soundPeak = sound.peak.toFixed(3);
      dataset.soundDry = String(sound.dry);
    }
  }

  function hostSeconds() {
    return soundPlays() ? sound.context.currentTime : performance.now() / 1000;
  }

  function allowSound() {
    if (!sound.wanted) {
      sound.wanted = true;
      startSound();
    }
  }

  // Keys: KeyboardEvent.code, the key's place, goes to the program, which
  // sends the emulated keyboard its set-1 codes. Browser shortcuts (with
  // Ctrl or Meta, and the function keys) stay the browser's; Alt+Enter
  // toggles full screen, as in the window. In full screen ESC reaches the
  // show where the browser can lock the keyboard (holding it leaves full
  // screen); Backspace is ESC everywhere, for browsers that keep ESC.
  const keys = [];
  let swallowedEnter = false;

  function sendKey(code, down) {
    keys.push({ code, down });
    wake();
  }

  function answer(withSound) {
    if (document.body.dataset.phase !== 'question') {
      return;
    }
    setPhase('playing');
    if (withSound) {
      allowSound();
    }
    const code = withSound ? 'KeyY' : 'KeyN';
    sendKey(code, true);
    sendKey(code, false);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('stage')
        .requestFullscreen()
        .then(() => navigator.keyboard?.lock?.(['Escape']))
        .catch(() => {});
    }
  }

  function onKey(event) {
    const down = event.type === 'keydown';
    if (event.code === 'Enter' && event.altKey && down) {
      if (!event.repeat) {
        toggleFullScreen();
      }
      swallowedEnter = true;
      event.preventDefault();
      return;
    }
    if (event.code === 'Enter' && !down && swallowedEnter) {
      swallowedEnter = false;
      return;
    }
    if (event.ctrlKey || event.metaKey || /^F\d+$/.test(event.code)) {
      return;
    }
    event.preventDefault();
    const phase = document.body.dataset.phase;
    if (phase === 'ended' || phase === 'loading' || phase === 'failed') {
      return;
    }
    if (down && phase === 'question') {
      // Every key but N answers yes, as the show takes it.
      setPhase('playing');
      if (event.code !== 'KeyN') {
        allowSound();
      }
    }
    sendKey(event.code === 'Backspace' ? 'Escape' : event.code, down);
  }

  // The on-screen keys: the next page is any key; leaving is ESC held until
  // the reader next looks at the keyboard, which may be after a page's wipe.
  const kEscapeHeldMs = 4000;
  let escapeRelease = null;

  function holdEscape() {
    if (escapeRelease) {
      return;
    }
    sendKey('Escape', true);
    escapeRelease = setTimeout(releaseHeldEscape, kEscapeHeldMs);
  }

  function releaseHeldEscape() {
    if (escapeRelease) {
      clearTimeout(escapeRelease);
      escapeRelease = null;
      sendKey('Escape', false);
    }
  }

  function nextKey() {
    return keys.shift();
  }

  // The show's end: its last screen stays, the machine has stopped.
  function showEnded() {
    showPicture();
    releaseHeldEscape();
    stopSound();
    $('leaflet-keys').hidden = true;
    setPhase('ended');
    setStatus('The show has ended.');
  }

  // Record mode's end (or a failed start): the frame log; an error's message
  // stays in the status line.
  function recordDone(frameLog, exitCode) {
    const pre = document.createElement('pre');
    pre.id = 'frame-log';
    pre.dataset.exit = String(exitCode);
    pre.textContent = frameLog;
    document.body.appendChild(pre);
    if (exitCode === 0) {
      setStatus('Recorded.');
    }
  }

  // Loading: the program's three files are fetched here, with their bytes
  // counted against the sizes in files.json, and handed to the program's
  // loader, which would otherwise fetch them itself without telling.
  const kFiles = ['qolm.js', 'qolm.wasm', 'qolm.data'];

  async function fetchAll(sizes) {
    const loaded = Object.fromEntries(kFiles.map((name) => [name, 0]));
    const total = kFiles.reduce((sum, name) => sum + (sizes[name] ?? 0), 0);
    const bar = $('load-bar');
    const text = $('load-text');
    const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
    const report = () => {
      const done = Object.values(loaded).reduce((a, b) => a + b, 0);
      bar.value = total ? Math.min(1, done / total) : 0;
      text.textContent = `Loading... ${megabytes(done)} of ${megabytes(total)} MB`;
      document.body.dataset.loaded = String(done);
    };
    report();
    const fetchOne = async (name) => {
      let response;
      try {
        response = await fetch(name);
      } catch (error) {
        throw new Error(`${name} could not be loaded: ${error.message}`);
      }
      if (!response.ok) {
        throw new Error(`${name} could not be loaded: ${response.status} ${response.statusText}`);
      }
      const reader = response.body.getReader();
      const chunks = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          break;
        }
        chunks.push(value);
        loaded[name] += value.length;
        report();
      }
      const bytes = new Uint8Array(loaded[name]);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return bytes;
    };
    const [script, wasm, data] = await Promise.all(kFiles.map(fetchOne));
    return { script: new TextDecoder().decode(script), wasm, data };
  }

  async function load(args) {
    if (location.protocol === 'file:') {
      fail('This page cannot run from a file on disk: browsers load its program only over HTTP.', 'scripts/web');
      return;
    }
    let files;
    try {
      const manifest = await fetch('files.json');
      const sizes = manifest.ok ? await manifest.json() : {};
      files = await fetchAll(sizes);
    } catch (error) {
      fail(error.message);
      return;
    }
    window.Module = {
      arguments: args,
      wasmBinary: files.wasm.buffer,
      getPreloadedPackage: () => files.data.buffer,
      print: (text) => console.log(text),
      printErr: (text) => {
        console.error(text);
        setStatus(text);
      },
      onAbort: (what) => fail(`The show stopped: ${what}`),
      onRuntimeInitialized: () => {
        if (record) {
          setPhase('recording');
          setStatus('Recording...');
        } else {
          setPhase('question');
        }
      },
    };
    const program = document.createElement('script');
    program.textContent = files.script;
    document.body.appendChild(program);
  }

  const args = [];
  if (record) {
    args.push('--record');
    for (const name of ['keys', 'until']) {
      if (params.has(name)) {
        args.push('--' + name, params.get(name));
      }
    }
  } else {
    document.addEventListener('keydown', onKey);
    document.addEventListener('keyup', onKey);
    $('play-sound').addEventListener('click', () => answer(true));
    $('play-silent').addEventListener('click', () => answer(false));
    $('play-again').addEventListener('click', () => location.reload());
    $('next-page').addEventListener('click', () => {
      sendKey('Space', true);
      sendKey('Space', false);
    });
    $('leave').addEventListener('click', holdEscape);
    $('mute').addEventListener('click', () => {
      volume.muted = !volume.muted;
      remember('qolm.muted', volume.muted ? '1' : '0');
      applyVolume();
    });
    $('volume').addEventListener('input', (event) => {
      volume.level = Number(event.target.value);
      volume.muted = false;
      remember('qolm.volume', String(volume.level));
      remember('qolm.muted', '0');
      applyVolume();
    });
    $('full-screen').addEventListener('click', toggleFullScreen);
    document.addEventListener('fullscreenchange', () => {
      if (!document.fullscreenElement) {
        navigator.keyboard?.unlock?.();
      }
    });
    document.addEventListener('visibilitychange', () => {
      epoch++;
      wake();
      if (sound.context) {
        if (document.hidden) {
          sound.context.suspend();
        } else {
          sound.context.resume();
        }
      }
    });
    applyVolume();
  }
  load(args);

  // The show's emulated time, for the tests of the pace.
  let showSeconds = 0;

  return {
    drawFrame,
    playAudio,
    hostSeconds,
    clockEpoch,
    nextKey,
    soundPlays,
    wait,
    showEnded,
    recordDone,
    // The latest picture as the program formed it, and the canvas, for the
    // tests.
    picture: () => image,
    screenPixels,
    setShowSeconds: (seconds) => {
      showSeconds = seconds;
      showPicture();
    },
    showSeconds: () => showSeconds,
  };
})();
