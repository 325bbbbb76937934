// tools/web/serve as a browser, a curious page and a careless user meet it:
//   node serve_test.js SCRATCH
// A folder of its own under SCRATCH (index.html, a script, a link inside
// and one outside, a FIFO, an unreadable file), then a table of requests and
// the answers each must get, with the server still answering after each.
// Prints "ok - ..." or "FAIL - ..." per case; exits 1 when one fails.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const zlib = require('zlib');

const serve = path.join(__dirname, '..', '..', 'tools', 'web', 'serve');
const scratch = fs.mkdtempSync(path.join(path.resolve(process.argv[2] || '/tmp'), 'serve-'));
const site = path.join(scratch, 'site');
let failed = 0;

function check(ok, what, detail) {
  console.log((ok ? 'ok - ' : 'FAIL - ') + what + (detail ? ' (' + detail + ')' : ''));
  if (!ok) failed++;
}

// ---- the folder ----------------------------------------------------------
const page = '<!doctype html><title>t</title>' + 'x'.repeat(4000);
const script = 'console.log(1);\n'.repeat(500);
fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
fs.writeFileSync(path.join(site, 'index.html'), page);
fs.writeFileSync(path.join(site, 'dramor.js'), script);
fs.writeFileSync(path.join(site, 'poster.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]));
fs.writeFileSync(path.join(site, 'sub', 'a b.txt'), 'spaced\n');
fs.writeFileSync(path.join(scratch, 'secret.txt'), 'outside\n');
fs.symlinkSync(path.join(scratch, 'secret.txt'), path.join(site, 'out.txt'));
fs.symlinkSync(path.join(scratch), path.join(site, 'up'));
fs.symlinkSync('dramor.js', path.join(site, 'in.js'));
fs.symlinkSync('missing.js', path.join(site, 'dangling.js'));
spawnSync('mkfifo', [path.join(site, 'fifo.js')]);
fs.writeFileSync(path.join(site, 'locked.js'), script);
fs.chmodSync(path.join(site, 'locked.js'), 0);
// Root reads a file of mode 000 all the same.
let lockedReadable = true;
try {
  fs.closeSync(fs.openSync(path.join(site, 'locked.js'), 'r'));
} catch {
  lockedReadable = false;
}

// ---- requests ------------------------------------------------------------
// A raw request line as a browser or a page's fetch may send it (http.get
// would encode or refuse some of these paths first).
function request(port, method, target, headers = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const lines = [method + ' ' + target + ' HTTP/1.1', 'Host: 127.0.0.1', 'Connection: close'];
    for (const [k, v] of Object.entries(headers)) lines.push(k + ': ' + v);
    // Written, not ended: a client that closes its side gets no answer.
    socket.write(lines.join('\r\n') + '\r\n\r\n');
    const chunks = [];
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', reject);
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split).toString('latin1').split('\r\n');
      const status = Number(head[0].split(' ')[1]);
      const h = {};
      for (const line of head.slice(1)) {
        const c = line.indexOf(':');
        h[line.slice(0, c).toLowerCase()] = line.slice(c + 1).trim();
      }
      let body = all.subarray(split + 4);
      if (h['transfer-encoding'] === 'chunked') body = Buffer.alloc(0);  // not sent by serve
      resolve({ status, headers: h, body });
    });
  });
}

function start(args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [serve, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, port: Number(m[1]), err: () => err });
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => resolve({ child, code, err: () => err }));
  });
}

async function main() {
  // ---- the command line --------------------------------------------------
  for (const port of ['0x4818', '1e4', '', '65536', '-1', '80.5', ' 80', 'http']) {
    const r = spawnSync(process.execPath, [serve, '--port', port, site], { encoding: 'utf8', timeout: 10000 });
    check(r.status === 2 && /the port must be 1 to 65535/.test(r.stderr) && r.stdout === '',
      '--port ' + JSON.stringify(port) + ' is refused with one line', 'exit ' + r.status + ', ' + JSON.stringify(r.stderr.trim()));
  }
  const missing = spawnSync(process.execPath, [serve, '--port'], { encoding: 'utf8', timeout: 10000 });
  check(missing.status === 2, '--port without a number is refused', 'exit ' + missing.status);

  const server = await start(['--port', '0', site]);
  if (!server.port) {
    check(false, 'the server starts', server.err());
    process.exit(1);
  }
  const { port } = server;
  const index = await request(port, 'GET', '/');
  const tag = index.headers.etag;
  const modified = index.headers['last-modified'];

  // ---- the table -----------------------------------------------------------
  const gunzip = (b) => zlib.gunzipSync(b).toString();
  const cases = [
    // what, method, target, request headers, status, and a look at the answer
    ['the folder\'s index', 'GET', '/', {}, 200, (r) => r.body.toString() === page && /^text\/html/.test(r.headers['content-type'])],
    ['a file by name', 'GET', '/dramor.js', {}, 200, (r) => r.body.toString() === script && /^text\/javascript/.test(r.headers['content-type'])],
    ['an escaped name', 'GET', '/sub/a%20b.txt', {}, 200, (r) => r.body.toString() === 'spaced\n'],
    ['HEAD: the headers, no body', 'HEAD', '/dramor.js', {}, 200, (r) => r.body.length === 0 && Number(r.headers['content-length']) === script.length],
    ['gzip to a client that takes it', 'GET', '/dramor.js', { 'Accept-Encoding': 'gzip, deflate, br' }, 200,
      (r) => r.headers['content-encoding'] === 'gzip' && gunzip(r.body) === script && r.body.length < script.length / 4 &&
        r.headers.vary === 'Accept-Encoding'],
    ['no gzip to one that does not', 'GET', '/dramor.js', { 'Accept-Encoding': 'identity' }, 200, (r) => !r.headers['content-encoding']],
    ['no gzip of a picture', 'GET', '/poster.png', { 'Accept-Encoding': 'gzip' }, 200, (r) => !r.headers['content-encoding'] && r.body.length === 7],
    ['an ETag and Last-Modified', 'GET', '/', {}, 200, (r) => /^W\/"[0-9a-f]+-[0-9a-f]+"$/.test(r.headers.etag || '') &&
      !Number.isNaN(Date.parse(r.headers['last-modified']))],
    ['If-None-Match with the ETag: 304', 'GET', '/', { 'If-None-Match': tag }, 304, (r) => r.body.length === 0 && r.headers.etag === tag],
    ['If-None-Match with another: the file', 'GET', '/', { 'If-None-Match': 'W/"0-0"' }, 200, (r) => r.body.toString() === page],
    ['If-Modified-Since its time: 304', 'GET', '/', { 'If-Modified-Since': modified }, 304, (r) => r.body.length === 0],
    ['If-Modified-Since before it: the file', 'GET', '/', { 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, 200, () => true],
    ['a NUL in the path', 'GET', '/%00', {}, 400],
    ['a NUL after a name', 'GET', '/index.html%00.png', {}, 400],
    ['an escape that is no UTF-8', 'GET', '/%E0%A4%A', {}, 400],
    ['a bad escape', 'GET', '/%zz', {}, 400],
    ['a path that climbs out, escaped', 'GET', '/%2e%2e/secret.txt', {}, 404, (r) => !r.body.toString().includes('outside')],
    ['a path that climbs out, raw', 'GET', '/../secret.txt', {}, 404, (r) => !r.body.toString().includes('outside')],
    ['a link to a file outside', 'GET', '/out.txt', {}, 403, (r) => !r.body.toString().includes('outside')],
    ['a file through a link to a folder outside', 'GET', '/up/secret.txt', {}, 403, (r) => !r.body.toString().includes('outside')],
    ['a link to a file inside', 'GET', '/in.js', {}, 200, (r) => r.body.toString() === script],
    ['a dangling link', 'GET', '/dangling.js', {}, 404],
    ['a missing file', 'GET', '/nothing.js', {}, 404],
    ['a folder without index.html', 'GET', '/sub/', {}, 404],
    ['a folder by its name', 'GET', '/sub', {}, 404],
    ['a FIFO (opening it would wait for a writer)', 'GET', '/fifo.js', {}, 404],
    ...(lockedReadable ? [] : [['a file it may not read', 'GET', '/locked.js', {}, 403]]),
    ['POST', 'POST', '/index.html', {}, 405, (r) => r.headers.allow === 'GET, HEAD' && !r.body.toString().includes('<title>')],
    ['OPTIONS', 'OPTIONS', '/index.html', {}, 405],
    ['DELETE', 'DELETE', '/index.html', {}, 405],
    ['PUT', 'PUT', '/new.txt', {}, 405, () => !fs.existsSync(path.join(site, 'new.txt'))],
    ['an absolute URL as the target', 'GET', 'http://127.0.0.1/dramor.js', {}, 200, (r) => r.body.toString() === script],
    ['a query after the name', 'GET', '/index.html??', {}, 200, (r) => r.body.toString() === page],
  ];
  for (const [what, method, target, headers, status, look] of cases) {
    let r;
    try {
      r = await request(port, method, target, headers);
    } catch (e) {
      check(false, what, e.message);
      continue;
    }
    const alive = await request(port, 'GET', '/').then((a) => a.status === 200, () => false);
    check(r.status === status && (!look || look(r)) && alive, what + ': ' + method + ' ' + target + ' -> ' + status,
      'got ' + r.status + (alive ? '' : '; the server stopped answering'));
  }
  // Not HTTP at all.
  const junk = await new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.end('\x00\x01\x02 nonsense\r\n\r\n');
    let got = '';
    socket.on('data', (d) => (got += d));
    socket.on('end', () => resolve(got));
    socket.on('error', () => resolve(got));
  });
  const alive = await request(port, 'GET', '/').then((a) => a.status === 200, () => false);
  check(/^HTTP\/1\.1 400/.test(junk) && alive, 'bytes that are no HTTP request get 400, and the server goes on');
  check(server.child.exitCode === null && server.err() === '', 'the server ran through it all and said nothing', server.err().trim());
  server.child.kill();
  fs.chmodSync(path.join(site, 'locked.js'), 0o644);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log('FAIL - ' + (e.stack || e));
  process.exit(1);
});
