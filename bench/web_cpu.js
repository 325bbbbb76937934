// The CPU of headless Chromium's processes over spans of the show's time:
//   node web_cpu.js CHROMIUM show URL FROM-TO...   the show's page, from its click
//   node web_cpu.js CHROMIUM floor SECONDS         the browser's floor: a page
//       drawing a 320 x 200 picture that changes every animation frame, as
//       the show's page draws it (sharp scaled, then fitted), with no show
// Prints one line per span: "SPAN CPU" (per cent of one core, the browser and
// all its child processes), then the retraces and underruns the page saw.
'use strict';
const fs = require('fs');
const puppeteer = require('puppeteer-core');
const [chromium, mode, ...rest] = process.argv.slice(2);
const tick = 100;  // USER_HZ on Linux

function tree(root) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + d + '/stat', 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  const all = [], todo = [root];
  while (todo.length) {
    const p = todo.pop();
    all.push(p);
    todo.push(...(children.get(p) || []));
  }
  return all;
}

// CPU ticks of the whole tree (a process that ended takes its ticks along),
// and by process type (browser, renderer, gpu-process, utility, ...).
function ticks(root) {
  const t = { all: 0 };
  for (const p of tree(root)) {
    try {
      const f = fs.readFileSync('/proc/' + p + '/stat', 'utf8').split(') ')[1].split(' ');
      const m = /--type=([a-z-]+)/.exec(fs.readFileSync('/proc/' + p + '/cmdline', 'utf8'));
      const type = m ? m[1] : 'browser';
      const n = Number(f[11]) + Number(f[12]);
      t.all += n;
      t[type] = (t[type] || 0) + n;
    } catch {}
  }
  return t;
}

// One line: the whole and, on standard error, each process type.
function report(label, t0, t1, wall) {
  const pc = (k) => ((100 * ((t1[k] || 0) - (t0[k] || 0))) / tick / wall).toFixed(1);
  console.log(label + ' ' + pc('all'));
  console.error('  ' + label + ': ' + Object.keys(t1).filter((k) => k !== 'all').map((k) => k + ' ' + pc(k)).join(', '));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The floor's page: the show page's way of drawing, every animation frame.
const floorPage = `<!doctype html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c" style="position:absolute"></canvas><script>
const c = document.getElementById('c'), ctx = c.getContext('2d', { alpha: false });
const small = document.createElement('canvas'); small.width = 320; small.height = 200;
const sctx = small.getContext('2d', { alpha: false });
const image = sctx.createImageData(320, 200);
const w = innerWidth, h = innerHeight, fit = Math.min(w / 4, h / 3);
const sx = Math.max(1, Math.floor(4 * fit / 320)), sy = Math.max(1, Math.floor(3 * fit / 200));
c.width = 320 * sx; c.height = 200 * sy;
c.style.width = 4 * fit + 'px'; c.style.height = 3 * fit + 'px';
c.style.left = (w - 4 * fit) / 2 + 'px'; c.style.top = (h - 3 * fit) / 2 + 'px';
let k = 0;
function frame() {
  k++;
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i + k) & 255; d[i + 1] = k & 255; d[i + 2] = 128; d[i + 3] = 255; }
  sctx.putImageData(image, 0, 0);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(small, 0, 0, c.width, c.height);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>`;

(async () => {
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: chromium.includes('headless-shell') ? 'shell' : true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const root = browser.process().pid;
  if (mode === 'floor') {
    await page.setContent(floorPage, { waitUntil: 'load' });
    await sleep(1000);
    const t0 = ticks(root), w0 = Date.now();
    await sleep(Number(rest[0]) * 1000);
    report('floor', t0, ticks(root), (Date.now() - w0) / 1000);
  } else {
    const [url, ...spans] = rest;
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.dramor && dramor.state === 'ready', { timeout: 60000 });
    await page.click('#go');
    const clicked = Date.now();
    for (const span of spans) {
      const [from, to] = span.split('-').map(Number);
      await sleep(clicked + from * 1000 - Date.now());
      const t0 = ticks(root), w0 = Date.now();
      await sleep(clicked + to * 1000 - Date.now());
      report(span, t0, ticks(root), (Date.now() - w0) / 1000);
    }
    const s = await page.evaluate(() => ({ retraces: dramor.retraces, skipped: dramor.skipped, underruns: dramor.underruns }));
    console.log('seen ' + s.retraces + ' retraces, ' + s.skipped + ' skipped, ' + s.underruns + ' underruns');
  }
  await browser.close();
})();
