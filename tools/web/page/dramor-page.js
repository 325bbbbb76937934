// The page around the show: the card word (menu or URL, index.html?sb16),
// the click that starts it (browsers start audio only after one), the
// picture on a 4:3 canvas at the largest whole-pixel scale, the text screen,
// fullscreen, and window.dramor: what the page saw, for tests and curious
// users (the trace, retrace counts, audio underruns, the exit code).
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const textScreen = $('text');
const kRingFrames = 8192;  // AudioRing::kFrames

// URL settings: a word without "=" is the card word; start=HH:MM:SS.hh fixes
// the time of day at the show's start; trace=1 keeps the event trace.
const settings = { word: null, start: null, trace: false };
for (const item of location.search.slice(1).split('&')) {
  if (item === '') continue;
  const eq = item.indexOf('=');
  if (eq < 0) settings.word = decodeURIComponent(item);
  else if (item.slice(0, eq) === 'start') settings.start = decodeURIComponent(item.slice(eq + 1));
  else if (item.slice(0, eq) === 'trace') settings.trace = item.slice(eq + 1) === '1';
}
if (settings.word !== null) {
  const menu = $('word');
  if (![...menu.options].some((o) => o.value === settings.word)) menu.add(new Option(settings.word, settings.word));
  menu.value = settings.word;
}

const dramor = (window.dramor = {
  state: 'loading',  // loading, ready, running, ended, blocked
  why: '',
  word: null,
  audio: false,      // whether the page's audio output runs
  readyMs: null,     // from the page's start to its runtime ready for a click
  startedAt: 0,      // performance.now() at the click
  firstFrameMs: null,  // from the click to the first picture shown
  shown: -1,         // the retrace whose picture the canvas holds
  presented: 0,      // pictures put on the canvas
  retraces: 0,       // retraces the show's thread passed
  skipped: 0,        // retraces it woke too late for
  underruns: 0,      // audio calls that found the ring short
  trace: [],
  messages: [],
  text: '',
  mode: 3,
  exitCode: null,
});

// ---- layout ---------------------------------------------------------------

function layOut() {
  // In device pixels: the largest whole multiple of 320 x 240 (the 4:3
  // screen that shows 320 x 200) that fits; a smaller fit only when not even
  // one does.
  const ratio = window.devicePixelRatio || 1;
  const w = window.innerWidth * ratio, h = window.innerHeight * ratio;
  let scale = Math.floor(Math.min(w / 320, h / 240));
  if (scale < 1) scale = Math.min(w / 320, h / 240);
  canvas.style.width = (320 * scale) / ratio + 'px';
  canvas.style.height = (240 * scale) / ratio + 'px';
}
window.addEventListener('resize', layOut);
document.addEventListener('fullscreenchange', layOut);
layOut();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}
// The locks' state, which the show's host reads as a key goes down (the
// browser's key event structure for wasm does not carry it). Registered
// before the host's own listener, so it is current when that one runs.
const locks = { caps: false, num: false };
const readLocks = (e) => {
  if (typeof e.getModifierState !== 'function') return;
  locks.caps = e.getModifierState('CapsLock');
  locks.num = e.getModifierState('NumLock');
};
window.addEventListener('keyup', readLocks, true);
window.addEventListener('keydown', (e) => {
  readLocks(e);
  if (e.code === 'F11') {
    e.preventDefault();
    toggleFullscreen();
  }
}, true);
window.addEventListener('dblclick', toggleFullscreen);

// ---- what the show's host calls on the page's thread -----------------------

function showMode(mode) {
  dramor.mode = mode;
  const graphics = mode === 0x13;
  canvas.style.display = graphics ? 'block' : 'none';
  textScreen.style.display = graphics ? 'none' : 'block';
}

function addText(s) {
  dramor.text += s;
  textScreen.textContent = dramor.text;
}

const page = {
  locks() { return (locks.caps ? 1 : 0) | (locks.num ? 2 : 0); },
  trace(line) { dramor.trace.push(line); },
  mode: showMode,
  clearText() { dramor.text = ''; textScreen.textContent = ''; },
  text: addText,
  message(line) { dramor.messages.push(line); addText(line + '\n'); console.warn(line); },
  // The picture of retrace n; pointer 0 when the canvas already shows it.
  present(pointer, n) {
    if (pointer !== 0) {
      image.data.set(Module.HEAPU8.subarray(pointer, pointer + 4 * 64000));
      context.putImageData(image, 0, 0);
    }
    dramor.shown = n;
    dramor.presented++;
    if (dramor.firstFrameMs === null) dramor.firstFrameMs = performance.now() - dramor.startedAt;
  },
  stats(retraces, skipped, underruns) {
    dramor.retraces = retraces;
    dramor.skipped = skipped;
    dramor.underruns = underruns;
  },
  ended(code) {
    dramor.exitCode = code;
    dramor.state = 'ended';
    document.body.classList.remove('running');
    document.body.dataset.exitCode = String(code);
    showMode(3);
    $('status').textContent = 'The show ended with exit code ' + code + '.';
  },
};

// ---- start ----------------------------------------------------------------

function block(why) {
  dramor.state = 'blocked';
  dramor.why = why;
  $('why').textContent = why;
  $('go').textContent = 'Cannot start';
}

// The show's threads share the module's memory (a SharedArrayBuffer), which a
// browser gives only to a page isolated from other origins.
if (!window.crossOriginIsolated) {
  block('The show cannot start: it runs on threads that share memory, and this browser ' +
        'allows that only on a page served with the headers\n' +
        '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp".\n' +
        'Serve this folder with tools/web/serve, or have your server send those two headers.');
} else {
  let ready;
  const runtimeReady = new Promise((resolve) => (ready = resolve));
  window.Module = {
    page,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    onRuntimeInitialized: () => ready(),
    onAbort: (what) => block('The show stopped: ' + what),
  };
  const script = document.createElement('script');
  script.src = 'dramor.js';
  script.onerror = () => block('dramor.js did not load: build the page with tools/web/build-web.sh.');
  document.body.appendChild(script);
  runtimeReady.then(() => {
    if (dramor.state !== 'loading') return;
    dramor.state = 'ready';
    dramor.readyMs = performance.now();
    $('go').disabled = false;
    $('go').textContent = 'Start the show';
  });
  $('go').addEventListener('click', start);
}

async function openAudio() {
  try {
    const audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    await audio.audioWorklet.addModule('audio-worklet.js');
    const node = new AudioWorkletNode(audio, 'dramor-ring', { numberOfInputs: 0, outputChannelCount: [2] });
    node.connect(audio.destination);
    const ring = Module._dramor_audio_ring();
    node.port.postMessage({ buffer: Module.HEAPU8.buffer, ring, frames: kRingFrames });
    await audio.resume();
    Atomics.store(Module.HEAP32, (ring + 16) >> 2, 1);  // page ready
    dramor.audio = true;
  } catch (e) {
    // The show says itself that it has no audio device and plays on.
    console.warn('no audio output: ' + e);
  }
}

// "HH:MM:SS.hh" as milliseconds since midnight; -1 for the local time.
function startTimeMs(text) {
  const m = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(text || '');
  if (!m) return -1;
  return ((+m[1] * 60 + +m[2]) * 60 + +m[3]) * 1000 + +m[4] * 10;
}

async function start() {
  if (dramor.state !== 'ready') return;
  dramor.state = 'running';
  const word = $('word').value;
  dramor.word = word;
  dramor.startedAt = performance.now();
  $('start').style.display = 'none';
  document.body.classList.add('running');
  await openAudio();
  Module._dramor_configure(startTimeMs(settings.start), settings.trace ? 1 : 0);
  showMode(3);
  Module.callMain([word]);
}
