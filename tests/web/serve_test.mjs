// The page server (host/web/serve.mjs) as a process of its own, as scripts/web
// runs it, against requests a browser, a download tool or an attacker
// sends: what it answers, and that it stays up with no descriptor left
// open. Run as root, the server runs as nobody, so that a file without
// read permission is one it cannot read.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';

const serveScript = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../host/web/serve.mjs');
const kNobody = 65534;

const big = Buffer.alloc(8 * 1024 * 1024, 'qolm ');
const script = Buffer.from('console.log("the page");\n'.repeat(200));

let folder;
let outside;
let server;
let port;

function request(target, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = httpRequest({ host: '127.0.0.1', port, path: target, method, headers: { connection: 'close', ...headers } }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      response.on('error', reject);
    });
    outgoing.on('error', reject);
    outgoing.end();
  });
}

// A download the client gives up after its first bytes.
function abortedDownload(target) {
  return new Promise((resolve, reject) => {
    const outgoing = httpRequest({ host: '127.0.0.1', port, path: target, headers: { connection: 'close' } }, (response) => {
      response.once('data', () => {
        outgoing.destroy();
        resolve(response.statusCode);
      });
    });
    outgoing.on('error', (error) => (error.code === 'ECONNRESET' ? resolve(0) : reject(error)));
    outgoing.end();
  });
}

const openDescriptors = () => readdirSync(`/proc/${server.pid}/fd`).length;

async function settledDescriptors(atMost) {
  const end = Date.now() + 10000;
  while (openDescriptors() > atMost && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return openDescriptors();
}

before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), 'qolm-serve-'));
  outside = mkdtempSync(path.join(tmpdir(), 'qolm-outside-'));
  chmodSync(folder, 0o755);
  chmodSync(outside, 0o755);
  writeFileSync(path.join(folder, 'index.html'), '<!DOCTYPE html><title>qolm</title>\n');
  writeFileSync(path.join(folder, 'big.data'), big);
  writeFileSync(path.join(folder, 'page.js'), script);
  writeFileSync(path.join(folder, 'page.js.gz'), gzipSync(script));
  writeFileSync(path.join(folder, 'page.js.br'), brotliCompressSync(script));
  // A copy older than its file is stale and not sent.
  writeFileSync(path.join(folder, 'old.css'), 'body {}\n');
  writeFileSync(path.join(folder, 'old.css.gz'), gzipSync('stale'));
  utimesSync(path.join(folder, 'old.css.gz'), new Date(2000, 1, 1), new Date(2000, 1, 1));
  writeFileSync(path.join(folder, 'locked.js'), 'secret');
  chmodSync(path.join(folder, 'locked.js'), 0o000);
  mkdirSync(path.join(folder, 'sub'));
  writeFileSync(path.join(outside, 'secret.txt'), 'outside the page folder');
  symlinkSync(path.join(outside, 'secret.txt'), path.join(folder, 'link.txt'));
  symlinkSync(path.join(folder, 'index.html'), path.join(folder, 'inside.html'));

  // As nobody, the server runs from a copy it can read: a clone in root's
  // home is closed to other users.
  const asRoot = process.getuid?.() === 0;
  const served = asRoot ? path.join(outside, 'serve.mjs') : serveScript;
  if (asRoot) {
    copyFileSync(serveScript, served);
    chmodSync(served, 0o644);
  }
  const asNobody = asRoot ? { uid: kNobody, gid: kNobody } : {};
  server = spawn(process.execPath, [served, folder, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'], ...asNobody });
  port = await new Promise((resolve, reject) => {
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => {
      const match = /:(\d+)\//.exec(line);
      return match ? resolve(Number(match[1])) : reject(new Error(`the server said ${line}`));
    });
    server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
});

after(() => {
  server?.kill();
  rmSync(folder, { recursive: true, force: true });
  rmSync(outside, { recursive: true, force: true });
});

describe('what is served', () => {
  for (const { name, target, method, headers, status, body, has } of [
    { name: 'the page', target: '/', status: 200, body: '<!DOCTYPE html><title>qolm</title>\n', has: { 'content-type': 'text/html; charset=utf-8' } },
    { name: 'HEAD: headers only', target: '/big.data', method: 'HEAD', status: 200, body: '', has: { 'content-length': String(big.length) } },
    { name: 'a missing file', target: '/nothing.js', status: 404 },
    { name: 'a folder', target: '/sub', status: 404 },
    { name: 'a file it cannot read', target: '/locked.js', status: 403 },
    { name: 'a symlink out of the folder', target: '/link.txt', status: 404 },
    { name: 'a symlink inside it', target: '/inside.html', status: 200 },
    { name: 'dot segments', target: '/../../../etc/passwd', status: 404 },
    { name: 'encoded dot segments', target: '/%2e%2e/%2e%2e/etc/passwd', status: 404 },
    { name: 'an encoded slash', target: '/sub%2f..%2f..%2fetc%2fpasswd', status: 404 },
    { name: 'a zero byte', target: '/index.html%00.js', status: 404 },
    { name: 'a malformed escape', target: '/%E0%A4%A', status: 404 },
    { name: 'POST', target: '/', method: 'POST', status: 405, has: { allow: 'GET, HEAD' } },
    { name: 'a range', target: '/big.data', headers: { range: 'bytes=5-9' }, status: 206, body: 'qolm ', has: { 'content-range': `bytes 5-9/${big.length}` } },
    { name: 'an open range', target: '/page.js', headers: { range: 'bytes=4990-' }, status: 206, body: script.subarray(4990).toString() },
    { name: 'a suffix range', target: '/page.js', headers: { range: 'bytes=-3' }, status: 206, body: ');\n' },
    { name: 'a range past the end', target: '/page.js', headers: { range: 'bytes=999999-' }, status: 416, has: { 'content-range': `bytes */${script.length}` } },
    { name: 'several ranges: the whole file', target: '/page.js', headers: { range: 'bytes=0-1,5-6' }, status: 200, body: script.toString() },
    { name: 'brotli where taken', target: '/page.js', headers: { 'accept-encoding': 'gzip, deflate, br' }, status: 200, has: { 'content-encoding': 'br' } },
    { name: 'gzip where brotli is refused', target: '/page.js', headers: { 'accept-encoding': 'gzip, br;q=0' }, status: 200, has: { 'content-encoding': 'gzip' } },
    { name: 'no encoding asked', target: '/page.js', status: 200, body: script.toString() },
    { name: 'a stale copy is not sent', target: '/old.css', headers: { 'accept-encoding': 'gzip' }, status: 200, body: 'body {}\n' },
  ]) {
    test(name, async () => {
      const response = await request(target, { method, headers });
      assert.equal(response.status, status);
      assert.equal(response.headers['x-content-type-options'], 'nosniff');
      if (body !== undefined) {
        assert.equal(response.body.toString(), body);
      }
      for (const [header, value] of Object.entries(has ?? {})) {
        assert.equal(response.headers[header], value, header);
      }
      if (status === 404 || status === 403) {
        assert.doesNotMatch(response.body.toString(), /outside|secret|root:/);
      }
    });
  }

  test('the compressed copies decode to the file', async () => {
    const { gunzipSync, brotliDecompressSync } = await import('node:zlib');
    const br = await request('/page.js', { headers: { 'accept-encoding': 'br' } });
    const gz = await request('/page.js', { headers: { 'accept-encoding': 'gzip' } });
    assert.deepEqual(brotliDecompressSync(br.body), script);
    assert.deepEqual(gunzipSync(gz.body), script);
    assert.notEqual(br.headers.etag, gz.headers.etag);
    assert.equal(br.headers.vary, 'Accept-Encoding');
  });

  test('a second visit with the validators costs a 304 and no body', async () => {
    const first = await request('/big.data');
    assert.ok(first.headers.etag && first.headers['last-modified']);
    const byTag = await request('/big.data', { headers: { 'if-none-match': first.headers.etag } });
    const byDate = await request('/big.data', { headers: { 'if-modified-since': first.headers['last-modified'] } });
    const changed = await request('/big.data', { headers: { 'if-none-match': '"other"' } });
    assert.deepEqual([byTag.status, byTag.body.length], [304, 0]);
    assert.deepEqual([byDate.status, byDate.body.length], [304, 0]);
    assert.equal(changed.status, 200);
  });
});

test('the server stays up: an unreadable file, 200 aborted downloads, a malformed request', async () => {
  // The sockets of the requests before close on their own time.
  let baseline = openDescriptors();
  for (let settled = false; !settled; ) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const now = openDescriptors();
    settled = now >= baseline;
    baseline = Math.min(baseline, now);
  }
  assert.equal((await request('/locked.js')).status, 403);
  const statuses = [];
  for (let i = 0; i < 200; i += 20) {
    statuses.push(...(await Promise.all(Array.from({ length: 20 }, () => abortedDownload('/big.data')))));
  }
  assert.ok(statuses.every((status) => status === 200 || status === 0), `statuses ${[...new Set(statuses)]}`);
  await new Promise((resolve, reject) => {
    const socket = httpRequest({ host: '127.0.0.1', port, path: '/', headers: { 'bad header': 'x' } });
    socket.on('error', () => resolve());
    socket.on('response', (response) => (response.statusCode === 400 ? resolve() : reject(new Error(`${response.statusCode}`))));
    socket.end();
  }).catch(() => {});
  const left = await settledDescriptors(baseline);
  assert.ok(left <= baseline, `${left} descriptors open, ${baseline} before`);
  assert.equal(server.exitCode, null);
  const page = await request('/');
  assert.equal(page.status, 200);
});
