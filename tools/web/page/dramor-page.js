// The page around the show: the poster and the card word (menu or URL,
// index.html?sb16), the click, Enter or Space that starts it (browsers start
// audio only after one), the picture in the largest 4:3 area of the frame,
// the text screen, fullscreen, Pause, the screenshot, mute, the replay, and
// window.dramor: what the page saw, for tests and curious users (the trace,
// retrace counts, audio underruns, the exit code).
//
// The show runs on this page's own thread (dramor.js, one file with the
// program and its data): no shared memory, no special headers, so the page
// runs from any static server, from a file and inside another site's frame.
'use strict';

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
// The 320 x 200 picture as the show made it; the canvas shows it scaled.
const picture = document.createElement('canvas');
picture.width = 320;
picture.height = 200;
const pictureContext = picture.getContext('2d', { alpha: false });
const textScreen = $('text');
// dramor.js's size, written in by the build, for the loading progress.
const kScriptBytes = Number('@DRAMOR_JS_BYTES@') || 0;
const kCardWords = ['sb16', 'sbpro', 'sb2', 'sb1', 'gus'];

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
  loaded: 0,         // bytes of dramor.js loaded
  readyMs: null,     // from the page's start to its runtime ready for a click
  startedAt: 0,      // performance.now() at the click
  firstFrameMs: null,  // from the click to the first picture shown
  shown: -1,         // the retrace whose picture the canvas holds
  presented: 0,      // pictures put on the canvas
  retraces: 0,       // retraces the show passed
  skipped: 0,        // retraces it woke too late for
  underruns: 0,      // audio blocks that found nothing to play
  paused: false,
  muted: false,
  trace: [],
  messages: [],
  text: '',
  mode: 3,
  exitCode: null,
  runs: 0,           // shows started
});
// The 320 x 200 picture the canvas shows scaled (tests read it).
Object.defineProperty(dramor, 'picture', { value: picture });

let Module = null;       // the running show's module
let nextModule = null;   // a fresh one, made ready for the next click
let factory = null;  // dramor.js's createDramor

// ---- layout ---------------------------------------------------------------

// The canvas: the picture at the largest whole-pixel scale that fits the 4:3
// area (scale_x by scale_y, as the window's sharp scaling draws it), which
// the browser then fits to that area smoothly; exactly, when it already is.
const view = { x: 0, y: 0, w: 0, h: 0, sx: 1, sy: 1 };

function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const w = Math.round(stage.clientWidth * ratio), h = Math.round(stage.clientHeight * ratio);
  const source = Module || nextModule;
  if (!source) return;
  const p = source._dramor_layout(w, h) >> 2;
  const [x, y, pw, ph, sx, sy] = source.HEAP32.subarray(p, p + 6);
  if (pw <= 0 || ph <= 0) return;
  Object.assign(view, { x, y, w: pw, h: ph, sx, sy });
  canvas.style.left = x / ratio + 'px';
  canvas.style.top = y / ratio + 'px';
  canvas.style.width = pw / ratio + 'px';
  canvas.style.height = ph / ratio + 'px';
  canvas.classList.toggle('exact', pw === 320 * sx && ph === 200 * sy);
  if (canvas.width !== 320 * sx || canvas.height !== 200 * sy) {
    canvas.width = 320 * sx;  // clears the canvas: drawn again whole below
    canvas.height = 200 * sy;
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }
  fitText();
}
new ResizeObserver(layOut).observe(stage);

// The text screen (the exit logo, the help texts) made smaller where the
// frame is narrower than its lines.
function fitText() {
  textScreen.style.fontSize = '';
  if (textScreen.style.display === 'none' || textScreen.scrollWidth === 0) return;
  const room = stage.clientWidth - 32;
  if (textScreen.scrollWidth > room) textScreen.style.fontSize = (16 * room) / textScreen.scrollWidth + 'px';
}

// ---- fullscreen and the hint ------------------------------------------------

let hintTimer = 0;
function hint(text) {
  clearTimeout(hintTimer);
  $('hint').textContent = text;
  hintTimer = setTimeout(() => ($('hint').textContent = ''), 4000);
}
const touchOnly = window.matchMedia && matchMedia('(pointer: coarse)').matches && !matchMedia('(pointer: fine)').matches;

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return;
  }
  if (!stage.requestFullscreen) return;
  stage.requestFullscreen({ navigationUI: 'hide' }).then(async () => {
    // Esc for the show, not for leaving fullscreen, where the browser lets
    // the page have it (the browser then leaves on a held Esc).
    let locked = false;
    try {
      if (navigator.keyboard && navigator.keyboard.lock) {
        await navigator.keyboard.lock(['Escape']);
        locked = true;
      }
    } catch {}
    hint(locked ? 'Esc goes to the show; hold Esc to leave fullscreen.'
                : 'Esc leaves fullscreen first; press it again for the show.');
  }, () => {});
}
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
});
stage.addEventListener('dblclick', (e) => {
  if (lastPointer !== 'touch' && dramor.state === 'running') toggleFullscreen();
});
$('full').addEventListener('click', toggleFullscreen);

// ---- keys of the page ---------------------------------------------------------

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
  // Enter or Space starts the show, or plays it again after its end (the
  // card menu keeps its own keys).
  if ((e.code === 'Enter' || e.code === 'Space' || e.code === 'NumpadEnter') && !e.ctrlKey && !e.altKey &&
      !e.metaKey && e.target.tagName !== 'SELECT' && e.target.tagName !== 'BUTTON' &&
      (dramor.state === 'ready' || dramor.state === 'ended')) {
    e.preventDefault();
    start();
  }
}, true);

// The pointer moved (a mouse, a pen): the controls and the pointer show for
// a moment.
let awakeTimer = 0;
stage.addEventListener('pointermove', (e) => {
  if (e.pointerType === 'touch') return;
  document.body.classList.add('awake');
  clearTimeout(awakeTimer);
  awakeTimer = setTimeout(() => document.body.classList.remove('awake'), 2500);
});

// ---- touch: a tap is Esc ------------------------------------------------------

let lastPointer = 'mouse';
let tapDown = 0;
stage.addEventListener('pointerdown', (e) => {
  lastPointer = e.pointerType;
  if (e.pointerType !== 'touch' || dramor.state !== 'running' || e.target.closest('#controls')) return;
  tapDown = performance.now();
  Module._dramor_escape(1);
});
const tapUp = (e) => {
  if (tapDown === 0) return;
  // Held at least 100 ms, as a key: the end scroller reads Esc while it is down.
  const held = performance.now() - tapDown;
  tapDown = 0;
  const module = Module;
  setTimeout(() => module._dramor_escape(0), Math.max(0, 100 - held));
};
stage.addEventListener('pointerup', tapUp);
stage.addEventListener('pointercancel', tapUp);

// ---- what the show's host calls -----------------------------------------------

function showMode(mode) {
  dramor.mode = mode;
  const graphics = mode === 0x13;
  canvas.style.display = graphics ? 'block' : 'none';
  textScreen.style.display = graphics ? 'none' : 'block';
  fitText();
}

function addText(s) {
  dramor.text += s;
  textScreen.textContent = dramor.text;
  fitText();
}

// The picture changed: drawn on the next animation frame, only then.
function draw() {
  const module = Module;
  if (!module) return;
  const p = module._dramor_take_picture() >> 2;
  const [pixels, x, y, w, h, low, high] = module.HEAP32.subarray(p, p + 7);
  if (w > 0 && h > 0) {
    if (!module.image) module.image = new ImageData(new Uint8ClampedArray(module.HEAPU8.buffer, pixels, 4 * 64000), 320, 200);
    pictureContext.putImageData(module.image, 0, 0, x, y, w, h);
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, x, y, w, h, x * view.sx, y * view.sy, w * view.sx, h * view.sy);
  }
  dramor.shown = (high >>> 0) * 2 ** 32 + (low >>> 0);
  dramor.presented++;
  if (dramor.firstFrameMs === null) dramor.firstFrameMs = performance.now() - dramor.startedAt;
  dramor.retraces = module._dramor_retraces_seen();
  dramor.skipped = module._dramor_retraces_skipped();
}

// The show's sleep: a timer, or a key (for a wait that a key ends), or the
// end of a pause, whichever comes first.
const sleeper = { timer: 0, wakeUp: null, forKey: false };
function wakeNow() {
  const wakeUp = sleeper.wakeUp;
  if (!wakeUp) return;
  clearTimeout(sleeper.timer);
  sleeper.wakeUp = null;
  wakeUp();
}

const page = {
  locks() { return (locks.caps ? 1 : 0) | (locks.num ? 2 : 0); },
  sleep(ms, forKey, wakeUp) {
    audio.fill();
    sleeper.wakeUp = wakeUp;
    sleeper.forKey = forKey;
    // Negative: paused, until the page resumes. A timer fires at or after
    // its time; the show sleeps again if it is short of its deadline.
    sleeper.timer = ms < 0 ? 0 : setTimeout(wakeNow, Math.ceil(ms));
  },
  // A key (forKey) or a resume: the show goes on from the browser's next
  // task, not inside the event that woke it.
  wake(forKey) {
    if (sleeper.wakeUp && (sleeper.forKey || !forKey)) {
      clearTimeout(sleeper.timer);
      sleeper.timer = setTimeout(wakeNow, 0);
    }
  },
  requestFrame() { requestAnimationFrame(draw); },
  trace(line) { dramor.trace.push(line); },
  mode: showMode,
  clearText() { dramor.text = ''; textScreen.textContent = ''; },
  text: addText,
  message(line) { dramor.messages.push(line); addText(line + '\n'); console.warn(line); },
  paused(on) {
    dramor.paused = on;
    $('pause').textContent = on ? 'Go on' : 'Pause';
    audio.pause(on);
  },
  audioOpen() { return audio.open(); },
  audioClose() { audio.close(); },
  ended(code) {
    dramor.exitCode = code;
    dramor.state = 'ended';
    dramor.retraces = Module._dramor_retraces_seen();
    dramor.skipped = Module._dramor_retraces_skipped();
    document.body.classList.remove('running');
    document.body.classList.add('ended');
    document.body.dataset.exitCode = String(code);
    showMode(3);
    $('again').focus({ preventScroll: true });
    prepareModule();
  },
};

// ---- the audio output --------------------------------------------------------

// An AudioWorklet that plays the blocks the page posts it and tells how far
// it has played every 1024 frames; the page tops it up then, and whenever
// the show goes to sleep. No shared memory. Made from this text, as
// a page opened from a file may not load a module file.
const kWorklet = `
class DramorPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.head = 0;         // frames of queue[0] played
    this.played = 0;
    this.quanta = 0;
    this.running = false;  // an empty queue is an underrun only while running
    this.held = false;     // paused: silence, the queue kept
    this.underruns = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.samples) this.queue.push(m.samples);
      if ('running' in m) this.running = m.running;
      if ('held' in m) this.held = m.held;
    };
  }
  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || left;
    const n = left.length;
    if (this.held) return true;
    let i = 0;
    while (i < n && this.queue.length) {
      const block = this.queue[0];
      const take = Math.min(block.length / 2 - this.head, n - i);
      for (let k = 0; k < take; k++) {
        left[i + k] = block[2 * (this.head + k)];
        right[i + k] = block[2 * (this.head + k) + 1];
      }
      i += take;
      this.head += take;
      if (2 * this.head >= block.length) { this.queue.shift(); this.head = 0; }
    }
    if (i < n && this.running) this.underruns++;
    this.played += i;
    // Every 1024 frames of time, played or not: a page thread that fell
    // behind gets no more messages than one that keeps up.
    if (++this.quanta % 8 === 0) this.port.postMessage({ played: this.played, underruns: this.underruns });
    return true;
  }
}
registerProcessor('dramor-player', DramorPlayer);
`;

const audio = {
  context: null,
  gain: null,
  node: null,
  sent: 0,
  played: 0,
  running: false,
  kLead: 3072,   // about 64 ms ahead: a volume step is heard within five retraces
  kBlock: 512,
  // At the click, for a word that plays music: browsers start audio only
  // then. Nothing of it for nosound or the help texts.
  async prepare(word) {
    if (!kCardWords.includes(word.replace(/^-/, '').toLowerCase())) return;
    try {
      if (!this.context) {
        this.context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
        // A data: URL, which a page opened from a file may load too (a blob:
        // URL made there has no origin a worklet accepts).
        await this.context.audioWorklet.addModule('data:text/javascript;charset=utf-8,' + encodeURIComponent(kWorklet));
        this.gain = this.context.createGain();
        this.gain.connect(this.context.destination);
        this.gain.gain.value = dramor.muted ? 0 : 1;
      }
      // A player of its own for each show: nothing of the last one is left.
      if (this.node) this.node.disconnect();
      this.node = new AudioWorkletNode(this.context, 'dramor-player', { numberOfInputs: 0, outputChannelCount: [2] });
      this.node.connect(this.gain);
      this.node.port.onmessage = (e) => {
        this.played = e.data.played;
        dramor.underruns = e.data.underruns;
        this.fill();
      };
      this.sent = this.played = 0;
      await this.context.resume();
      dramor.audio = true;
    } catch (e) {
      // The show says itself that it has no audio output and plays on.
      console.warn('no audio output: ' + e);
      dramor.audio = false;
    }
  },
  open() {
    if (!dramor.audio) return false;
    this.running = true;
    this.fill();
    this.node.port.postMessage({ running: true });
    return true;
  },
  fill() {
    if (!this.running || dramor.paused || !Module) return;
    while (this.sent - this.played < this.kLead) {
      const p = Module._dramor_pull_audio(this.kBlock) >> 2;
      const samples = Module.HEAPF32.slice(p, p + 2 * this.kBlock);
      this.node.port.postMessage({ samples }, [samples.buffer]);
      this.sent += this.kBlock;
    }
  },
  pause(on) {
    if (!this.node) return;
    this.node.port.postMessage({ held: on });
    if (!on) this.fill();
  },
  close() {
    this.running = false;
    if (this.node) this.node.port.postMessage({ running: false });
  },
};

$('mute').addEventListener('click', () => {
  dramor.muted = !dramor.muted;
  $('mute').textContent = dramor.muted ? 'Unmute' : 'Mute';
  if (audio.gain) audio.gain.gain.value = dramor.muted ? 0 : 1;
});
$('pause').addEventListener('click', () => {
  if (Module && dramor.state === 'running') Module._dramor_pause(1, dramor.paused ? 0 : 1);
});
// A hidden tab pauses the machine as Pause does (the browser would wake the
// show only once a second there), and it goes on where it was when shown.
document.addEventListener('visibilitychange', () => {
  if (Module && dramor.state === 'running') Module._dramor_pause(2, document.hidden ? 1 : 0);
});

// The 320 x 200 picture of the last retrace shown, as a PNG download named
// after the time, as the window's F12 names its screenshots.
$('shot').addEventListener('click', () => {
  const t = new Date();
  const two = (v) => String(v).padStart(2, '0');
  const name = 'dramor-' + t.getFullYear() + '-' + two(t.getMonth() + 1) + '-' + two(t.getDate()) + '-' +
    two(t.getHours()) + two(t.getMinutes()) + two(t.getSeconds()) + '.png';
  picture.toBlob((blob) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }, 'image/png');
});

// ---- loading and start --------------------------------------------------------

function block(why) {
  dramor.state = 'blocked';
  dramor.why = why;
  $('why').textContent = why;
  $('go').textContent = 'Cannot start';
}

function progress(bytes) {
  dramor.loaded = bytes;
  if (kScriptBytes > 0) $('progress').value = Math.min(1, bytes / kScriptBytes);
}

// dramor.js through fetch where the page may fetch (its progress shows), as
// a plain script where it may not (a page opened from a file).
async function loadScript() {
  let src = 'dramor.js';
  if (location.protocol === 'http:' || location.protocol === 'https:') {
    try {
      const response = await fetch('dramor.js');
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const reader = response.body.getReader();
      const chunks = [];
      let bytes = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        bytes += value.length;
        progress(bytes);
      }
      src = URL.createObjectURL(new Blob(chunks, { type: 'text/javascript' }));
    } catch (e) {
      console.warn('dramor.js by fetch: ' + e + '; loading it as a plain script');
    }
  }
  const load = (url) => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.onload = resolve;
    script.onerror = reject;
    document.body.appendChild(script);
  });
  try {
    await load(src);
  } catch {
    // A site whose policy refuses scripts from blob: URLs.
    if (src !== 'dramor.js') await load('dramor.js');
    else throw new Error('dramor.js did not load');
  }
  progress(kScriptBytes);
  factory = window.createDramor;
}

// A fresh machine for every show, made while the visitor looks at the page.
function prepareModule() {
  nextModule = null;
  const made = factory({
    page,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    onAbort: (what) => block('The show stopped: ' + what),
  });
  made.then((m) => {
    nextModule = m;
    layOut();
    if (dramor.state === 'loading') {
      dramor.state = 'ready';
      dramor.readyMs = performance.now();
      $('go').disabled = false;
      $('go').textContent = 'Start the show';
    }
  });
  return made;
}

loadScript().then(prepareModule).catch(() =>
  block('dramor.js did not load: build the page with tools/web/build-web.sh and keep dramor.js beside index.html.'));

// "HH:MM:SS.hh" as milliseconds since midnight; -1 for the local time.
function startTimeMs(text) {
  const m = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(text || '');
  if (!m) return -1;
  return ((+m[1] * 60 + +m[2]) * 60 + +m[3]) * 1000 + +m[4] * 10;
}

let starting = false;
async function start() {
  if ((dramor.state !== 'ready' && dramor.state !== 'ended') || starting) return;
  starting = true;
  const word = $('word').value;
  dramor.startedAt = performance.now();
  await audio.prepare(word);
  if (!nextModule) await prepareModule();
  Module = nextModule;
  nextModule = null;
  Object.assign(dramor, {
    state: 'running', word, trace: [], messages: [], text: '', exitCode: null, shown: -1, presented: 0,
    firstFrameMs: null, retraces: 0, skipped: 0, underruns: 0, paused: false,
  });
  dramor.runs++;
  starting = false;
  $('start').style.display = 'none';
  document.body.classList.remove('ended');
  document.body.classList.add('running');
  page.clearText();
  layOut();
  hint(touchOnly ? 'Tap to skip a scene or end the show, as Esc does.'
                 : 'Esc ends a scene or the show; Pause pauses; a double click: fullscreen.');
  Module._dramor_configure(startTimeMs(settings.start), settings.trace ? 1 : 0);
  showMode(3);
  if (document.hidden) Module._dramor_pause(2, 1);
  Module.callMain([word]);
}
$('start').addEventListener('click', (e) => {
  if (e.target.closest('select') || e.target.closest('label')) return;
  start();
});
$('again').addEventListener('click', start);
