// The page around the show's program (qolm.js and qolm.wasm): the canvas,
// the keys, the sound and the pacing clock, and record mode for tests.
//   index.html                        the show with sound and keys
//   index.html?record&keys=n@0&until=S the show in emulated time, as fast as
//     it runs, its frame log written into <pre id="frame-log">
'use strict';

const qolmPage = (() => {
  const params = new URLSearchParams(location.search);
  const record = params.has('record');
  const screen = document.getElementById('screen');
  const context2d = screen.getContext('2d');
  const status = document.getElementById('status');
  let picture = null;

  function setStatus(text) {
    status.textContent = text;
  }

  // The newest picture reaches the canvas once a display frame: the card
  // forms 60 to 70 a second, whatever the display's rate.
  let drawPending = false;

  function drawFrame(rgba, width, height) {
    if (!picture || picture.width !== width || picture.height !== height) {
      picture = new ImageData(width, height);
    }
    picture.data.set(rgba);
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(showPicture);
    }
  }

  function showPicture() {
    drawPending = false;
    if (screen.width !== picture.width || screen.height !== picture.height) {
      screen.width = picture.width;
      screen.height = picture.height;
    }
    context2d.putImageData(picture, 0, 0);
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
  // the device), started by the viewer's first key or click, as browsers
  // require.
  const sound = {
    context: null,
    node: null,
    rate: 0,         // the context's rate
    cardRate: 44100, // the card's latest rate
    wanted: false,   // the viewer has allowed sound
    starting: false,
  };

  async function startSound() {
    if (sound.starting) {
      return;
    }
    sound.starting = true;
    try {
      if (sound.context) {
        sound.context.close();
        sound.context = null;
        sound.node = null;
      }
      const context = new AudioContext({ sampleRate: sound.cardRate, latencyHint: 'interactive' });
      await context.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(context, 'qolm-sound', {
        numberOfInputs: 0,
        outputChannelCount: [2],
        processorOptions: { leadSeconds: 0.05, limitSeconds: 0.25 },
      });
      node.connect(context.destination);
      node.port.onmessage = (event) => {
        document.body.dataset.soundPlayed = event.data.played.toFixed(1);
        document.body.dataset.soundPeak = event.data.peak.toFixed(3);
        document.body.dataset.soundDry = String(event.data.dry);
      };
      await context.resume();
      sound.context = context;
      sound.node = node;
      sound.rate = context.sampleRate;
      document.body.dataset.soundRate = String(sound.rate);
    } catch (error) {
      document.body.dataset.soundRate = '0';
      setStatus('No sound: ' + error.message);
    } finally {
      sound.starting = false;
    }
  }

  function soundPlays() {
    return sound.node !== null && sound.context.state === 'running';
  }

  function playAudio(stereo, rate) {
    sound.cardRate = rate;
    if (sound.wanted && !sound.starting && (!sound.context || rate !== sound.rate)) {
      startSound();
    }
    if (!soundPlays() || rate !== sound.rate) {
      return;
    }
    const frames = stereo.length / 2;
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    for (let i = 0; i < frames; i++) {
      left[i] = stereo[2 * i] / 32768;
      right[i] = stereo[2 * i + 1] / 32768;
    }
    sound.node.port.postMessage({ left, right }, [left.buffer, right.buffer]);
  }

  function hostSeconds() {
    return soundPlays() ? sound.context.currentTime : performance.now() / 1000;
  }

  function allowSound() {
    if (!sound.wanted) {
      sound.wanted = true;
      setStatus('');
      startSound();
    }
  }

  // Keys: KeyboardEvent.code, the key's place, goes to the program, which
  // sends the emulated keyboard its set-1 codes. Browser shortcuts (with
  // Ctrl or Meta, and the function keys) stay the browser's; Alt+Enter
  // toggles full screen, as in the window.
  const keys = [];
  let swallowedEnter = false;

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.getElementById('stage').requestFullscreen().catch(() => {});
    }
  }

  function onKey(event) {
    const down = event.type === 'keydown';
    if (down) {
      allowSound();
    }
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
    keys.push({ code: event.code, down });
  }

  function nextKey() {
    return keys.shift();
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
    screen.addEventListener('click', allowSound);
    document.getElementById('full-screen').addEventListener('click', () => {
      allowSound();
      toggleFullScreen();
    });
    document.addEventListener('visibilitychange', () => {
      epoch++;
      if (sound.context) {
        if (document.hidden) {
          sound.context.suspend();
        } else {
          sound.context.resume();
        }
      }
    });
  }

  window.Module = {
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      setStatus(text);
    },
    onRuntimeInitialized: () => setStatus(record ? 'Recording...' : 'Press a key or click for sound.'),
  };

  // The show's emulated time, for the tests of the pace.
  let showSeconds = 0;

  return {
    drawFrame,
    playAudio,
    hostSeconds,
    clockEpoch,
    nextKey,
    recordDone,
    setShowSeconds: (seconds) => {
      showSeconds = seconds;
    },
    showSeconds: () => showSeconds,
  };
})();
