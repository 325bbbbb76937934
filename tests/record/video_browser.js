// Each video, as headless Chromium decodes and shows it, against the
// recorder's own frame:
//   node video_browser.js CHROMIUM DIR RAW FRAME VIDEO...
// DIR holds the videos and RAW (the recorder's frame FRAME: 64000 indices,
// then 256 6-bit colours). Each video is seeked to the middle of frame
// FRAME and drawn into a 1440x1080 canvas, as a 4:3 player window shows
// it; its mean colour must be the frame's within 3 of 255 in each channel
// (a video whose colours a browser reads wrongly, RGB taken for Y'CbCr,
// is tens off), and its display shape 4:3 (the aspect flag honoured). The
// canvas is kept as VIDEO.png. Prints "ok - ..." or "FAIL - ..." a check;
// exits 1 when one fails.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [chromium, dir, rawName, frameText, ...videos] = process.argv.slice(2);
const frame = Number(frameText);
const fps = 25175000 / 359200;
let failed = 0;

function check(ok, what, detail) {
  console.log((ok ? 'ok - ' : 'FAIL - ') + what + (detail ? ' (' + detail + ')' : ''));
  if (!ok) failed++;
}

// The frame's mean colour, each 6-bit component widened as the monitor shows it.
function frameMean(raw) {
  const widen = (v) => Math.floor((v * 255 + 31) / 63);
  const sum = [0, 0, 0];
  for (let i = 0; i < 64000; i++) {
    for (let c = 0; c < 3; c++) sum[c] += widen(raw[64000 + 3 * raw[i] + c]);
  }
  return sum.map((s) => s / 64000);
}

// The videos over HTTP, so that the canvas they are drawn into stays readable.
function serve() {
  const types = { '.mp4': 'video/mp4', '.webm': 'video/webm', '.html': 'text/html' };
  const server = http.createServer((req, res) => {
    const name = path.join(dir, path.basename(decodeURIComponent(req.url.split('?')[0])));
    if (!fs.existsSync(name)) {
      res.writeHead(404);
      res.end();
      return;
    }
    const data = req.url === '/' ? Buffer.from('<!doctype html><title>videos</title>') : fs.readFileSync(name);
    const range = /bytes=(\d+)-(\d*)/.exec(req.headers.range || '');
    const type = types[path.extname(name)] || 'text/html';
    if (range) {
      const first = Number(range[1]);
      const last = range[2] ? Number(range[2]) : data.length - 1;
      res.writeHead(206, {
        'Content-Type': type, 'Accept-Ranges': 'bytes',
        'Content-Range': `bytes ${first}-${last}/${data.length}`, 'Content-Length': last - first + 1,
      });
      res.end(data.subarray(first, last + 1));
    } else {
      res.writeHead(200, { 'Content-Type': type, 'Accept-Ranges': 'bytes', 'Content-Length': data.length });
      res.end(data);
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

(async () => {
  const want = frameMean(fs.readFileSync(path.join(dir, rawName)));
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>videos</title>');
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: path.basename(chromium).includes('headless-shell') ? 'shell' : true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(base + 'index.html');
    for (const video of videos) {
      const got = await page.evaluate(async (url, time) => {
        const v = document.createElement('video');
        v.muted = true;
        v.preload = 'auto';
        const failed = new Promise((_, reject) => {
          v.addEventListener('error', () => reject(new Error('cannot play: ' + (v.error && v.error.message))));
          setTimeout(() => reject(new Error('no picture within 20 s, ready state ' + v.readyState)), 20000);
        });
        v.src = url;
        await Promise.race([new Promise((r) => v.addEventListener('loadeddata', r, { once: true })), failed]);
        v.currentTime = time;
        await Promise.race([new Promise((r) => v.addEventListener('seeked', r, { once: true })), failed]);
        const canvas = document.createElement('canvas');
        canvas.width = 1440;
        canvas.height = 1080;
        const context = canvas.getContext('2d');
        context.drawImage(v, 0, 0, 1440, 1080);
        const pixels = context.getImageData(0, 0, 1440, 1080).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += pixels[i + c];
        return { width: v.videoWidth, height: v.videoHeight, mean: sum.map((s) => s / (pixels.length / 4)),
                 png: canvas.toDataURL('image/png') };
      }, base + video, (frame + 0.5) / fps).catch((e) => ({ error: String(e) }));
      if (got.error) {
        check(false, video + ' plays in Chromium', got.error);
        continue;
      }
      fs.writeFileSync(path.join(dir, video + '.png'), Buffer.from(got.png.split(',')[1], 'base64'));
      const off = Math.max(...got.mean.map((m, c) => Math.abs(m - want[c])));
      check(off <= 3, video + ': the mean colour of frame ' + frame + ' is the recorder\'s',
            'RGB ' + got.mean.map((m) => m.toFixed(1)).join(' ') + ' against ' + want.map((m) => m.toFixed(1)).join(' '));
      check(Math.abs(got.width / got.height - 4 / 3) < 0.01, video + ' is shown 4:3', got.width + 'x' + got.height);
    }
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
})();
