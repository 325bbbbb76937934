// The CPU of headless Chromium's processes over 20 s of the show's title:
//   node web_cpu.js URL CHROMIUM [SECONDS]
// Prints the user + system time of the browser and all its child processes
// over that time, as per cent of one core, and the retraces and underruns seen.
'use strict';
const fs = require('fs');
const puppeteer = require('puppeteer-core');
const [url, chromium, seconds = '20'] = process.argv.slice(2);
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

// CPU ticks of each process, by pid (processes that end take theirs along).
function ticks(pids) {
  const t = new Map();
  for (const p of pids) {
    try {
      const f = fs.readFileSync('/proc/' + p + '/stat', 'utf8').slice(0).split(') ')[1].split(' ');
      t.set(p, Number(f[11]) + Number(f[12]));
    } catch {}
  }
  return t;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: chromium.includes('headless-shell') ? 'shell' : true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.dramor && dramor.state === 'ready', { timeout: 60000 });
  await page.click('#go');
  await page.waitForFunction(() => dramor.retraces > 0);
  const root = browser.process().pid;
  const before = ticks(tree(root));
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, Number(seconds) * 1000));
  const after = ticks(tree(root));
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  let used = 0;
  const byType = new Map();
  for (const [p, t] of after) {
    const d = t - (before.get(p) || 0);
    used += d;
    let type = 'browser';
    try {
      const m = /--type=([a-z-]+)/.exec(fs.readFileSync('/proc/' + p + '/cmdline', 'utf8'));
      if (m) type = m[1];
    } catch {}
    byType.set(type, (byType.get(type) || 0) + d);
  }
  const s = await page.evaluate(() => ({ retraces: dramor.retraces, skipped: dramor.skipped, underruns: dramor.underruns }));
  console.log('Chromium: ' + after.size + ' processes, CPU over ' + wall.toFixed(1) + ' s: ' +
    ((100 * used) / tick / wall).toFixed(1) + ' % of one core; ' + s.retraces + ' retraces, ' + s.skipped +
    ' skipped, ' + s.underruns + ' underruns');
  console.log('  by process type: ' + [...byType].map(([k, v]) => k + ' ' + ((100 * v) / tick / wall).toFixed(1) + ' %').join(', '));
  await browser.close();
})();
