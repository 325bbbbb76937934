// The show's web page in headless Chromium against the recorder:
//   node page_test.js SITE RECORDER CHROMIUM OUTDIR
// SITE is the built page (build-web/site), RECORDER the native dramor-record.
// Prints one line per check ("ok - ..." or "FAIL - ...") and the figures
// measured; exits 1 when a check fails.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const [site, recorder, chromium, outdir] = process.argv.slice(2);
const start = '12:00:00.00';  // the recorder's default time of day at the start
let failed = 0;
const figures = {};

function check(ok, what, detail) {
  console.log((ok ? 'ok - ' : 'FAIL - ') + what + (detail ? ' (' + detail + ')' : ''));
  if (!ok) failed++;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the recorder's side -------------------------------------------------

function record(args) {
  const out = execFileSync(recorder, args[0] === '--start' ? args : ['--start', start, ...args], { maxBuffer: 64 << 20 });
  return out.toString('utf8');
}

// Retrace n as the canvas holds it: RGBA, colours widened as the monitor shows them.
function frameRgba(dir, n) {
  const raw = fs.readFileSync(path.join(dir, String(n).padStart(6, '0') + '.raw'));
  const rgba = Buffer.alloc(4 * 64000);
  const widen = (v) => Math.floor((v * 255 + 31) / 63);
  for (let i = 0; i < 64000; i++) {
    const c = 64000 + 3 * raw[i];
    rgba[4 * i] = widen(raw[c]);
    rgba[4 * i + 1] = widen(raw[c + 1]);
    rgba[4 * i + 2] = widen(raw[c + 2]);
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// FNV-1a over bytes; the page computes the same over its canvas.
function fnv(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 0x01000193) >>> 0;
  return h;
}

// The events in order, without their times and without the retraces (whose
// count depends on how long each wait took on a real clock).
function events(lines) {
  return lines.filter((l) => l !== '').map((l) => l.slice(l.indexOf(' ') + 1)).filter((e) => !e.startsWith('Frame '));
}

// ---- a PNG from the browser's screenshot -----------------------------------

function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('only 8-bit non-interlaced PNGs');
      channels = { 2: 3, 6: 4 }[data[9]];
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = (v + p) & 255;
    }
  }
  return { width, height, channels, pixels: out };
}

// ---- the page's side -------------------------------------------------------

function serve(extra) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(__dirname, '..', '..', 'tools', 'web', 'serve'),
      '--port', '0', ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.once('data', (d) => resolve({ url: d.toString().trim(), stop: () => server.kill() }));
    server.once('exit', (code) => reject(new Error('serve ended with ' + code)));
  });
}

// The plainest static server there is, which sends no header of its own
// choosing: Python's http.server.
function plainServer(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, '0'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let said = '';
    server.stdout.on('data', (d) => {
      said += d.toString();
      const m = / port (\d+)/.exec(said);
      if (m) resolve({ url: 'http://127.0.0.1:' + m[1] + '/', stop: () => server.kill() });
    });
    server.once('exit', (code) => reject(new Error('http.server ended with ' + code)));
  });
}

async function openPage(browser, url, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport || { width: 1280, height: 800 });
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  // Whether the page makes an audio output at all.
  await page.evaluateOnNewDocument(() => {
    window.audioContextMade = false;
    const Made = window.AudioContext;
    window.AudioContext = function (...args) {
      window.audioContextMade = true;
      return new Made(...args);
    };
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.dramor && window.dramor.state !== 'loading', { timeout: 60000 });
  return page;
}

async function startShow(page) {
  await page.click('#go');
  await page.waitForFunction(() => dramor.state === 'running' && dramor.presented > 0, { timeout: 30000 });
}

const state = (page) => page.evaluate(() => ({
  shown: dramor.shown, retraces: dramor.retraces, skipped: dramor.skipped, underruns: dramor.underruns,
  mode: dramor.mode, state: dramor.state, exitCode: dramor.exitCode, firstFrameMs: dramor.firstFrameMs,
  audio: dramor.audio, now: performance.now(),
}));

// The picture the canvas shows and the retrace it holds, read in one go on
// the page's thread (target: a page or a frame).
const sampleCanvas = (target, withPixels) => target.evaluate((withPixels) => {
  const data = dramor.picture.getContext('2d').getImageData(0, 0, 320, 200).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 0x01000193) >>> 0;
  let pixels = '';
  for (let i = 0; withPixels && i < data.length; i += 8192) pixels += String.fromCharCode(...data.subarray(i, i + 8192));
  return { n: dramor.shown, hash: h, mode: dramor.mode, pixels: withPixels ? btoa(pixels) : null };
}, withPixels).then((s) => ({ ...s, pixels: s.pixels && Buffer.from(s.pixels, 'base64') }));

async function waitForEvent(page, event, timeout) {
  try {
    await page.waitForFunction((e) => dramor.trace.some((l) => l.endsWith(' ' + e)), { timeout, polling: 50 }, event);
  } catch (e) {
    // What the page was doing, for the failure's line.
    const seen = await page.evaluate(() => JSON.stringify({
      state: dramor.state, paused: dramor.paused, hidden: document.hidden, retraces: Module && Module._dramor_retraces_seen(),
      shown: dramor.shown, underruns: dramor.underruns, last: dramor.trace.slice(-3),
    })).catch((why) => 'the page does not answer: ' + why);
    throw new Error('no "' + event + '" within ' + timeout + ' ms; the page: ' + seen);
  }
  return page.evaluate(() => performance.now());
}

// The retraces near n as the recorder drew them, against a canvas sample.
function matchesRecorder(frames, sample, near) {
  for (let d = 0; d <= near; d++) {
    for (const n of d === 0 ? [sample.n] : [sample.n - d, sample.n + d]) {
      if (n >= 0 && frames.has(n) && fnv(frames.get(n)) === sample.hash) return n;
    }
  }
  return null;
}

// From the click to the picture scene (Esc in the curve scroller) and the
// logo (Esc there): the picture's samples must equal the recorder's frames
// with Esc at the same moment. keys: the page whose keyboard reaches target
// (the target itself, or the page around its frame).
async function pictureRun(keys, target, where, logo) {
  await target.click('#go');
  await target.waitForFunction(() => dramor.state === 'running' && dramor.presented > 0, { timeout: 30000 });
  await waitForEvent(target, 'Scene CurveScroller', 40000);
  await sleep(1000);
  await keys.keyboard.press('Escape');
  await waitForEvent(target, 'Scene PictureScene', 20000);
  await sleep(3000);
  const samples = [];
  for (let i = 0; i < 3; i++) {
    samples.push(await sampleCanvas(target, false));
    await sleep(500);
  }
  const box = await target.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { w: r.width, h: r.height, vw: innerWidth, vh: innerHeight };
  });
  await keys.keyboard.press('Escape');
  await target.waitForFunction(() => dramor.state === 'ended', { timeout: 20000 });
  const end = await target.evaluate(() => ({ code: dramor.exitCode, text: dramor.text, trace: dramor.trace, underruns: dramor.underruns, audio: dramor.audio }));
  const escLine = end.trace.find((l) => / KeyRead 27$/.test(l));
  const escMs = Math.floor(Number(escLine.split(' ')[0]) / 1000);
  const wanted = new Set();
  for (const s of samples) for (let d = -48; d <= 48; d++) if (s.n + d >= 0) wanted.add(s.n + d);
  const dir = fs.mkdtempSync(path.join(outdir, 'frames-'));
  record(['--keys', escMs + ':esc', '--frames', [...wanted].join(','), '--frames-dir', dir, 'sb16']);
  const frames = new Map();
  for (const n of wanted) if (fs.existsSync(path.join(dir, String(n).padStart(6, '0') + '.raw'))) frames.set(n, frameRgba(dir, n));
  fs.rmSync(dir, { recursive: true });
  const matched = samples.filter((s) => s.mode === 0x13 && matchesRecorder(frames, s, 48) !== null).length;
  check(matched === samples.length, where + ': the picture scene\'s samples equal the recorder\'s frames',
    matched + ' of ' + samples.length + ' (retraces ' + samples.map((s) => s.n).join(', ') + ')');
  check(end.code === 0 && end.text === logo, where + ': Esc ends the show with the logo',
    'exit code ' + end.code + (end.text === logo ? '' : ', text ' + JSON.stringify(end.text.slice(0, 80))));
  check(end.audio && end.underruns === 0, where + ': the music plays without an underrun', 'audio ' + end.audio + ', ' + end.underruns + ' underruns');
  // The largest 4:3 area of the frame.
  const fit = Math.min(box.vw / 4, box.vh / 3);
  check(Math.abs(box.w - 4 * fit) <= 1 && Math.abs(box.h - 3 * fit) <= 1, where + ': the picture fills the frame\'s largest 4:3 area',
    Math.round(box.w) + 'x' + Math.round(box.h) + ' in ' + box.vw + 'x' + box.vh);
}

async function main() {
  fs.mkdirSync(outdir, { recursive: true });
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: path.basename(chromium).includes('headless-shell') ? 'shell' : true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  // The page needs no header of a server's: a plain static server serves it
  // for the whole show, tools/web/serve for the rest.
  const plain = await plainServer(site);
  const served = await serve([site]);
  try {
    // ---- 1. a run through every scene, Esc shortening the curve scroller ----
    const page = await openPage(browser, plain.url + 'index.html?sb16&trace=1&start=' + start);
    check(await page.evaluate(() => !window.crossOriginIsolated), 'the page runs without cross-origin isolation');
    check(await page.evaluate(() => dramor.state === 'ready'), 'the page is ready to start');
    const loading = await page.evaluate(() => ({ loaded: dramor.loaded, progress: document.getElementById('progress').value }));
    check(loading.loaded > 1e6 && loading.progress === 1, 'the loading progress ends full', loading.loaded + ' bytes, progress ' + loading.progress);
    await startShow(page);
    const first = await state(page);
    figures.first_frame_ms_after_the_click = Math.round(first.firstFrameMs);
    figures.page_ready_ms_after_loading = Math.round(await page.evaluate(() => dramor.readyMs));
    check(first.audio, 'the page plays audio');

    const samples = [];
    const takeSamples = async (count, scene) => {
      for (let i = 0; i < count; i++) {
        const s = await sampleCanvas(page, scene === 'CurveScroller');
        s.scene = scene;
        if (s.mode === 0x13 && s.n >= 0) samples.push(s);
        await sleep(700);
      }
    };
    // Retraces over 10 s of the title, after its song has loaded.
    await sleep(1500);
    const a = await page.evaluate(() => ({ n: Module._dramor_retraces_seen(), s: Module._dramor_retraces_skipped(), t: performance.now() }));
    await takeSamples(3, 'TitleSequence');
    await page.waitForFunction((t) => performance.now() >= t, { polling: 10 }, a.t + 10000);
    const b = await page.evaluate(() => ({ n: Module._dramor_retraces_seen(), s: Module._dramor_retraces_skipped(), t: performance.now() }));
    const rate = ((b.n - a.n) * 1000) / (b.t - a.t);
    figures.retrace_hz = Number(rate.toFixed(3));
    check(Math.abs(rate / 70.086 - 1) < 0.005, 'retraces run at 70.086 Hz within 0.5% over ' +
      ((b.t - a.t) / 1000).toFixed(1) + ' s', rate.toFixed(3) + ' Hz');
    check(b.s === a.s, 'no retrace skipped in those seconds', (b.s - a.s) + ' skipped');

    await waitForEvent(page, 'Scene CurveScroller', 20000);
    // The canvas takes a retrace's picture a moment after the trace has its
    // line: the first sample waits until it shows one of the scene's own
    // retraces (a sample is matched through the scene's frames).
    await page.waitForFunction(() => {
      const scene = dramor.trace.findIndex((l) => l.endsWith(' Scene CurveScroller'));
      const frame = dramor.trace.slice(scene).find((l) => / Frame \d+$/.test(l));
      return frame !== undefined && dramor.shown >= Number(frame.split(' ')[2]);
    }, { timeout: 5000, polling: 20 });
    await takeSamples(8, 'CurveScroller');
    // A held key repeats as on a PC: the curve scroller reads the press and
    // each of its repeats (puppeteer sends a key held down again as a repeat).
    await page.keyboard.down('a');
    for (let i = 0; i < 4; i++) await page.keyboard.down('a');
    await page.keyboard.up('a');
    await sleep(500);
    const heldReads = await page.evaluate(() => dramor.trace.filter((l) => / KeyRead 97$/.test(l)).length);
    check(heldReads === 5, 'a held key\'s repeats reach the show as on a PC', heldReads + ' reads of "a", pressed once and repeated 4 times');
    await page.keyboard.press('Escape');
    await waitForEvent(page, 'Scene PictureScene', 20000);
    await sleep(3000);
    const shot = path.join(outdir, 'picture-scene.png');
    const shotState = await state(page);
    await page.screenshot({ path: shot });
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, n: dramor.shown };
    });
    await takeSamples(4, 'PictureScene');
    await waitForEvent(page, 'Scene EndScroller', 30000);
    await takeSamples(6, 'EndScroller');
    await page.waitForFunction(() => dramor.state === 'ended', { timeout: 120000, polling: 200 });
    const end = await state(page);
    const webTrace = await page.evaluate(() => dramor.trace);
    figures.underruns = end.underruns;
    figures.skipped_whole_show = end.skipped;
    check(end.exitCode === 0, 'the show ends with exit code 0', 'exit code ' + end.exitCode);
    check(end.underruns === 0, 'no audio underrun in the whole show', end.underruns + ' underruns');

    // The recorder, with Esc read in the same frame of the curve scroller as
    // on the page: that frame is the one after as many volume steps (one a
    // frame) as the page's show made before it read the key.
    const sceneEvents = (lines) => lines.slice(lines.findIndex((l) => l.endsWith(' Scene CurveScroller')));
    const webCurve = sceneEvents(webTrace);
    const volumeSteps = webCurve.slice(0, webCurve.findIndex((l) => / KeyRead 27$/.test(l)))
      .filter((l) => / PlaybackVolume /.test(l)).length;
    const noKeysFile = path.join(outdir, 'recorder-no-keys.trace');
    record(['--trace', noKeysFile, 'sb16']);
    const recSteps = sceneEvents(fs.readFileSync(noKeysFile, 'utf8').split('\n')).filter((l) => / PlaybackVolume /.test(l));
    const escMs = Math.floor(Number(recSteps[volumeSteps - 1].split(' ')[0]) / 1000);
    const seeds = (lines) => lines.filter((l) => / Seed \d+$/.test(l)).map((l) => l.split(' ')[2]);
    const traceFile = path.join(outdir, 'recorder.trace');
    const recordTrace = (startAt) => {
      record(['--start', startAt, '--keys', escMs + ':esc', '--trace', traceFile, 'sb16']);
      return fs.readFileSync(traceFile, 'utf8').split('\n');
    };
    const recTrace = recordTrace(start);
    // The real clock runs on while a song loads (the recorder's stands
    // still), so the page's show reads the time of day a little later in
    // each scene: the seed taken from it at the curve scroller's start may
    // fall into the next timer tick. Everything else follows in order.
    const masked = (list) => list.map((e) => (e.startsWith('Seed ') ? 'Seed' : e));
    // The held "a" of the repeat check is the page's alone.
    const we = masked(events(webTrace).filter((e) => e !== 'KeyRead 97')), re = masked(events(recTrace));
    let differ = -1;
    for (let i = 0; i < Math.max(we.length, re.length); i++) if (we[i] !== re[i]) { differ = i; break; }
    check(differ < 0, 'the events come in the recorder\'s order (' + we.length + ' events)',
      differ < 0 ? '' : 'event ' + differ + ': page "' + we[differ] + '", recorder "' + re[differ] + '"');
    const webSeeds = seeds(webTrace), recSeeds = seeds(recTrace);
    check(webSeeds[0] === recSeeds[0], 'the first seed is the recorder\'s at the same time of day', webSeeds[0] + ' ' + recSeeds[0]);
    // A start a little later for the recorder, which gives it the page's
    // later seed: the curve scroller is then the page's one.
    // Tried outward from the lag of the scene's start.
    const sceneAt = (lines) => Number(lines.find((l) => l.endsWith(' Scene CurveScroller')).split(' ')[0]);
    const lag = Math.round((sceneAt(webTrace) - sceneAt(recTrace)) / 10000);
    const tries = [...Array(100).keys()].sort((x, y) => Math.abs(x - lag) - Math.abs(y - lag)).slice(0, 30);
    let laterStart = start;
    for (const hundredths of webSeeds.length > 1 ? tries : []) {
      const at = '12:00:00.' + String(hundredths).padStart(2, '0');
      if (seeds(recordTrace(at))[1] === webSeeds[1]) { laterStart = at; break; }
    }
    const laterTrace = fs.readFileSync(traceFile, 'utf8').split('\n');
    // The curve scroller's frame of a retrace: the volume steps (one a frame)
    // before its Frame line. Its sample is compared with the recorder's
    // retrace of the same frame, not just any retrace near.
    const curveFrames = (lines) => {
      const byRetrace = new Map(), byFrame = new Map();
      let k = 0;
      for (const l of sceneEvents(lines)) {
        const [, event, arg] = l.split(' ');
        if (event === 'Scene' && arg !== 'CurveScroller') break;
        if (event === 'PlaybackVolume') k++;
        if (event === 'Frame') {
          byRetrace.set(Number(arg), k);
          if (!byFrame.has(k)) byFrame.set(k, Number(arg));
        }
      }
      return { byRetrace, byFrame };
    };
    const webFrames = curveFrames(webTrace), laterFrames = curveFrames(laterTrace);
    for (const s of samples) {
      if (s.scene === 'CurveScroller') s.recorderRetrace = laterFrames.byFrame.get(webFrames.byRetrace.get(s.n));
    }
    figures.recorder_start_for_the_curve_scroller = laterStart;

    // The recorder's frames near each sample: the page's show runs behind
    // the recorder's by the time its loads took: 7 to 18 retraces on an idle
    // machine, up to 31 seen on one loaded 2.7 times over.
    const near = 48;
    const wanted = new Set();
    for (const s of [...samples, box]) for (let d = -near; d <= near; d++) if (s.n + d >= 0) wanted.add(s.n + d);
    for (const s of samples) if (s.recorderRetrace !== undefined) for (let d = -1; d <= 1; d++) wanted.add(s.recorderRetrace + d);
    const frames = [];
    for (const startAt of [start, laterStart]) {
      const dir = fs.mkdtempSync(path.join(outdir, 'frames-'));
      record(['--start', startAt, '--keys', escMs + ':esc', '--frames', [...wanted].join(','), '--frames-dir', dir, 'sb16']);
      const map = new Map();
      for (const n of wanted) {
        const f = path.join(dir, String(n).padStart(6, '0') + '.raw');
        if (fs.existsSync(f)) map.set(n, frameRgba(dir, n));
      }
      fs.rmSync(dir, { recursive: true });
      frames.push(map);
    }
    // The curve scroller's boxes beat with the time of day, read after its
    // song has loaded: on a real clock the load took time, on the recorder's
    // none, so the beat falls on other frames there. Its samples must equal
    // the recorder's retrace of the same frame (or one beside it) but for
    // the boxes that beat (89 boxes of 1 x 1 to 4 x 4 pixels): up to 2081
    // differing pixels of 64000 seen; allowed, what the boxes can change at
    // most (each box of 4 x 4 in two places: 89 * 16 * 2 = 2848).
    // Every other scene's samples must equal a recorder retrace exactly.
    const differing = (a, b) => {
      let d = 0;
      for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) d++;
      return d;
    };
    let matched = 0, curveWorst = 0;
    const misses = [], offsets = [];
    for (const s of samples) {
      let n = null, why = '';
      if (s.scene === 'CurveScroller') {
        let best = Infinity;
        for (let d = -1; d <= 1 && s.recorderRetrace !== undefined; d++) {
          const m = s.recorderRetrace + d;
          if (!frames[1].has(m)) continue;
          const diff = differing(s.pixels, frames[1].get(m));
          if (diff < best) { best = diff; n = m; }
        }
        curveWorst = Math.max(curveWorst, best);
        if (best > 89 * 16 * 2) n = null;
        if (n === null) why = ' (' + (s.recorderRetrace === undefined ? 'no recorder retrace' : best + ' pixels differ') + ')';
      } else {
        n = matchesRecorder(frames[0], s, near) ?? matchesRecorder(frames[1], s, near);
      }
      if (n !== null) { matched++; offsets.push(s.n - n); } else misses.push(s.scene + ' ' + s.n + why);
    }
    figures.sample_lag_retraces = offsets.join(',');
    figures.curve_scroller_most_differing_pixels = curveWorst;
    check(samples.length >= 15 && matched === samples.length, 'canvas samples equal recorder frames',
      matched + ' of ' + samples.length + (misses.length ? '; no match near ' + misses.join(', ') : ''));

    // The screenshot, sampled at the centre of each picture pixel.
    const png = decodePng(fs.readFileSync(shot));
    const shotFrame = [];
    let shotMatch = null;
    for (let d = 0; d <= near && shotMatch === null; d++) {
      for (const n of [box.n - d, box.n + d]) {
        if (!frames[0].has(n)) continue;
        const f = frames[0].get(n);
        let bad = 0;
        for (let y = 0; y < 200; y++) {
          for (let x = 0; x < 320; x++) {
            const px = Math.floor(box.x + (x + 0.5) * (box.w / 320)), py = Math.floor(box.y + (y + 0.5) * (box.h / 200));
            const o = (py * png.width + px) * png.channels, i = 4 * (y * 320 + x);
            if (png.pixels[o] !== f[i] || png.pixels[o + 1] !== f[i + 1] || png.pixels[o + 2] !== f[i + 2]) bad++;
          }
        }
        shotFrame.push(n + ':' + bad);
        if (bad === 0) { shotMatch = n; break; }
      }
    }
    check(shotMatch !== null, 'the screenshot of the picture scene shows the recorder\'s frame',
      'canvas ' + Math.round(box.w) + 'x' + Math.round(box.h) + ' at ' + Math.round(box.x) + ',' + Math.round(box.y) +
      '; retrace ' + box.n + (shotMatch === null ? '; differing pixels ' + shotFrame.join(' ') : '') + '; ' + shot);
    // 1280 x 800: the 4:3 area is the frame's height, reached by 3 x 4 whole
    // pixels (960 x 800) and a smooth fit to its width, as the window draws it.
    const bitmap = await page.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height]);
    check(shotState.mode === 0x13 && Math.abs(box.w / box.h - 4 / 3) < 0.01 && box.h === 800 &&
      bitmap.join('x') === '960x800', 'the picture fills the frame\'s largest 4:3 area, sharp scaled',
      box.w + 'x' + box.h + ' from ' + bitmap.join('x'));
    await page.close();

    // ---- 2. Esc in the title ends the show with the logo ----------------------
    const esc = await openPage(browser, served.url + 'index.html?sb16&trace=1');
    await startShow(esc);
    // A double click toggles fullscreen, and the show sees no key of it.
    await esc.mouse.click(640, 400, { clickCount: 2 });
    const dbl = await esc.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 }).then(() => true, () => false);
    await esc.evaluate(() => document.exitFullscreen());
    // The browser's own keys stay the browser's: not stopped, and not seen
    // by the show.
    const browserKeys = await esc.evaluate(() => {
      const cases = [['F5', {}], ['F11', {}], ['F12', {}], ['KeyR', { ctrlKey: true }], ['Equal', { ctrlKey: true }],
        ['KeyF', { ctrlKey: true }], ['KeyL', { ctrlKey: true }], ['ArrowLeft', { altKey: true }], ['KeyR', { metaKey: true }],
        ['Tab', { ctrlKey: true }], ['Escape', { ctrlKey: true }]];
      const stopped = [];
      for (const [code, mods] of cases) {
        for (const type of ['keydown', 'keyup']) {
          const e = new KeyboardEvent(type, { code, key: code, cancelable: true, bubbles: true, ...mods });
          window.dispatchEvent(e);
          if (e.defaultPrevented) stopped.push(type + ' ' + code);
        }
      }
      return { count: cases.length, stopped };
    });
    await sleep(500);
    const keysSeen = await esc.evaluate(() => dramor.trace.filter((l) => / KeyRead /.test(l)).length);
    check(dbl && keysSeen === 0, 'a double click toggles fullscreen; the show sees no key', 'double click ' + dbl + ', keys read ' + keysSeen);
    check(browserKeys.stopped.length === 0 && keysSeen === 0, 'the browser\'s keys (F5, F11, F12, Ctrl, Alt or Meta with a key) pass to the browser',
      browserKeys.count + ' keys; stopped: ' + (browserKeys.stopped.join(', ') || 'none') + '; read by the show: ' + keysSeen);
    // Letters as the BIOS stores them, with Shift and Caps Lock as held.
    const typed = [];
    for (const [shiftKey, caps] of [[false, false], [false, true], [true, true], [true, false]]) {
      await esc.evaluate((shiftKey, caps) => {
        for (const type of ['keydown', 'keyup']) {
          window.dispatchEvent(new KeyboardEvent(type, { code: 'KeyA', key: 'a', shiftKey, modifierCapsLock: caps, bubbles: true }));
        }
      }, shiftKey, caps);
      await esc.waitForFunction((n) => dramor.trace.filter((l) => / KeyRead /.test(l)).length > n, { timeout: 5000 }, typed.length)
        .catch(() => {});
      const reads = await esc.evaluate(() => dramor.trace.filter((l) => / KeyRead /.test(l)).map((l) => l.split(' ')[2]));
      typed.push(reads[typed.length]);
    }
    check(typed.join(',') === '97,65,97,65', 'the A key types a, A with Caps Lock, a with both, A with Shift', typed.join(','));
    // Pause holds the whole machine (no retrace passes) until pressed again.
    await esc.keyboard.press('Pause');
    await sleep(200);
    const pausedAt = await esc.evaluate(() => ({ n: Module._dramor_retraces_seen(), paused: dramor.paused }));
    await sleep(1000);
    const stillAt = await esc.evaluate(() => Module._dramor_retraces_seen());
    await esc.keyboard.press('Pause');
    await sleep(500);
    const goneOn = await esc.evaluate(() => ({ n: Module._dramor_retraces_seen(), paused: dramor.paused }));
    check(pausedAt.paused && stillAt === pausedAt.n && !goneOn.paused && goneOn.n > stillAt + 20,
      'Pause holds the show and Pause again goes on', 'retraces ' + pausedAt.n + ', ' + stillAt + ' a second later, ' + goneOn.n + ' after');
    // A hidden tab holds it too (a browser wakes a hidden page once a second),
    // and showing it goes on; the music is held, not run dry.
    const visibility = (hidden) => esc.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      return Module._dramor_retraces_seen();
    }, hidden);
    const hiddenAt = await visibility(true);
    await sleep(1000);
    const hiddenLater = await esc.evaluate(() => Module._dramor_retraces_seen());
    await visibility(false);
    await sleep(500);
    const shownAgain = await esc.evaluate(() => ({ n: Module._dramor_retraces_seen(), underruns: dramor.underruns, paused: dramor.paused }));
    check(hiddenLater - hiddenAt <= 1 && shownAgain.n > hiddenLater + 20 && !shownAgain.paused && shownAgain.underruns === 0,
      'a hidden tab holds the show and its music, and goes on when shown',
      'retraces ' + hiddenAt + ', ' + hiddenLater + ' a second later, ' + shownAgain.n + ' after; ' + shownAgain.underruns + ' underruns');
    // The pointer and the controls show when the pointer moves, and go
    // again a moment after.
    await esc.mouse.move(600, 380);
    const controls = () => getComputedStyle(document.getElementById('controls')).display;
    const shown = await esc.evaluate(controls);
    const hidden = await esc.waitForFunction((c) => getComputedStyle(document.getElementById('screen')).cursor === 'none' &&
      getComputedStyle(document.getElementById('controls')).display === 'none', { timeout: 5000 }).then(() => true, () => false);
    check(shown === 'block' && hidden, 'the controls show when the pointer moves; they and the pointer hide again',
      'controls ' + shown + ' after the move; hidden again ' + hidden);
    // In fullscreen Esc still goes to the show, and the hint says what Esc does.
    await esc.mouse.click(640, 400, { clickCount: 2 });
    const full = await esc.waitForFunction(() => document.fullscreenElement !== null &&
      /Esc/.test(document.getElementById('hint').textContent), { timeout: 5000 }).then(() => true, () => false);
    const fullHint = await esc.evaluate(() => document.getElementById('hint').textContent);
    await esc.keyboard.press('Escape');
    await esc.waitForFunction(() => dramor.state === 'ended', { timeout: 20000 });
    check(full, 'in fullscreen the hint says what Esc does, and Esc ends the show', JSON.stringify(fullHint));
    await esc.evaluate(() => document.fullscreenElement && document.exitFullscreen());
    const escEnd = await esc.evaluate(() => ({ code: dramor.exitCode, text: dramor.text, shown: getComputedStyle(document.getElementById('text')).display }));
    const logo = record(['--keys', '3000:esc', 'sb16']);
    const recTraceFile = path.join(outdir, 'recorder-start.trace');
    record(['--keys', '3000:esc', '--trace', recTraceFile, 'sb16']);
    const recTraceStart = fs.readFileSync(recTraceFile, 'utf8').split('\n');
    check(escEnd.code === 0, 'Esc in the title ends the show with exit code 0', 'exit code ' + escEnd.code);
    check(escEnd.text === logo && escEnd.shown === 'block', 'the page shows the logo\'s lines as the terminal does',
      escEnd.text === logo ? '' : JSON.stringify(escEnd.text.slice(0, 120)));
    // Enter after the end plays the show again, from the title, on a fresh machine.
    await esc.keyboard.press('Enter');
    const again = await esc.waitForFunction(() => dramor.runs === 2 && dramor.state === 'running' && dramor.presented > 0,
      { timeout: 20000 }).then(() => true, () => false);
    // The seed is the time of day's, which differs: the rest as the recorder's.
    const firstEvents = (lines) => events(lines).filter((e) => !e.startsWith('Seed ')).slice(0, 2);
    const againTrace = firstEvents(await esc.evaluate(() => dramor.trace));
    await sleep(500);
    await esc.keyboard.press('Escape');
    const againEnd = await esc.waitForFunction(() => dramor.state === 'ended', { timeout: 20000 }).then(() => true, () => false);
    const againText = await esc.evaluate(() => dramor.text);
    check(again && againEnd && againText === logo && againTrace.join(',') === firstEvents(recTraceStart).join(','),
      'Enter after the end plays the show again from its start, and Esc ends it with the logo',
      'again ' + again + ', ended ' + againEnd + ', first events ' + againTrace.join(','));
    await esc.close();

    // ---- 3. the help texts of "?" -------------------------------------------
    const help = await openPage(browser, served.url + 'index.html??');
    await help.click('#go');
    await help.waitForFunction(() => dramor.state === 'ended', { timeout: 20000 });
    const helpEnd = await help.evaluate(() => ({ code: dramor.exitCode, text: dramor.text }));
    let recCode = 0, recHelp = '';
    try {
      recHelp = record(['?']);
    } catch (e) {
      recCode = e.status;
      recHelp = e.stdout.toString('utf8');
    }
    check(helpEnd.text === recHelp && helpEnd.code === recCode, 'the help texts of ? are the terminal\'s',
      'exit code ' + helpEnd.code + (helpEnd.text === recHelp ? '' : ', text ' + JSON.stringify(helpEnd.text.slice(0, 80))));
    check(await help.evaluate(() => !audioContextMade), 'no audio output is made for the help texts');
    await help.close();

    // ---- 4. from a file, and inside another site's frame --------------------
    const fromFile = await openPage(browser, 'file://' + path.resolve(site, 'index.html') + '?sb16&trace=1&start=' + start);
    await pictureRun(fromFile, fromFile, 'from a file', logo);
    await fromFile.close();

    // A page of another origin (localhost against 127.0.0.1) holds the show
    // in a frame of 560 x 315, a video embed's usual size.
    const parentDir = fs.mkdtempSync(path.join(outdir, 'parent-'));
    fs.writeFileSync(path.join(parentDir, 'index.html'), '<!doctype html><body style="margin:0">' +
      '<iframe id="show" width="560" height="315" style="border:0" allow="autoplay; fullscreen" src="' +
      served.url + 'index.html?sb16&trace=1&start=' + start + '"></iframe></body>');
    const other = await plainServer(parentDir);
    try {
      const parent = await browser.newPage();
      await parent.setViewport({ width: 800, height: 600 });
      await parent.goto(other.url.replace('127.0.0.1', 'localhost') + 'index.html', { waitUntil: 'load' });
      const frame = await (await parent.$('#show')).contentFrame();
      await frame.waitForFunction(() => window.dramor && dramor.state !== 'loading', { timeout: 60000 });
      check(await frame.evaluate(() => { try { return window.top.location.href === undefined; } catch { return true; } }),
        'the frame\'s page is of another origin than the page around it');
      await pictureRun(parent, frame, 'in another site\'s frame', logo);
      await parent.close();
    } finally {
      other.stop();
    }

    // ---- 5. a touch screen: a tap is Esc, and the logo fits a phone ----------
    const phone = await openPage(browser, served.url + 'index.html?nosound&trace=1',
      { width: 393, height: 852, hasTouch: true, isMobile: true });
    await phone.tap('#go');
    await phone.waitForFunction(() => dramor.state === 'running' && dramor.presented > 0, { timeout: 30000 });
    const touchHint = await phone.evaluate(() => document.getElementById('hint').textContent);
    await sleep(1000);
    await phone.touchscreen.tap(200, 400);
    const tapped = await phone.waitForFunction(() => dramor.state === 'ended', { timeout: 20000 }).then(() => true, () => false);
    const phoneEnd = await phone.evaluate(() => ({
      code: dramor.exitCode, reads: dramor.trace.filter((l) => / KeyRead 27$/.test(l)).length, audio: audioContextMade,
      wide: document.getElementById('text').scrollWidth, room: document.getElementById('stage').clientWidth,
    }));
    check(tapped && phoneEnd.code === 0 && phoneEnd.reads === 1, 'a tap in the title ends the show as Esc does',
      'ended ' + tapped + ', exit code ' + phoneEnd.code + ', Esc read ' + phoneEnd.reads + ' times');
    check(/tap/i.test(touchHint), 'the hint on a touch screen says what a tap does', JSON.stringify(touchHint));
    check(phoneEnd.wide <= phoneEnd.room, 'the exit logo fits a 393 px wide frame', phoneEnd.wide + ' px in ' + phoneEnd.room);
    check(!phoneEnd.audio, 'no audio output is made for nosound');
    await phone.close();
  } finally {
    plain.stop();
    served.stop();
  }
  await browser.close();
  console.log('figures: ' + JSON.stringify(figures));
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log('FAIL - ' + (e.stack || e));
  process.exit(1);
});
