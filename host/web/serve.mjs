// A small static server for the built page, on 127.0.0.1 only.
//   node host/web/serve.mjs DIR [--port N]   serves DIR and prints its URL
// Tests import serveFolder() to serve on a free port.
//
// Only regular files inside DIR are served, after symlinks are resolved.
// A file with a compressed copy beside it (NAME.br, NAME.gz, made when the
// page is built) is sent in the best encoding the client takes. Each answer
// carries a validator (ETag and Last-Modified) and asks the browser to check
// it on every visit, so an unchanged file costs a 304 and no body. GET and
// HEAD, single byte ranges (206, or 416 for one outside the file). Every
// file stream is closed when its client goes or the read fails; a failure
// is answered or ends that one connection, never the server.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Encodings of the compressed copies, the smaller first.
const kEncodings = [
  { name: 'br', suffix: '.br' },
  { name: 'gzip', suffix: '.gz' },
];

const kStatusForError = { ENOENT: 404, ENOTDIR: 404, ELOOP: 404, EACCES: 403, EPERM: 403, EISDIR: 404 };

// The request's path as a file name relative to the folder, or null for a
// malformed one or one that climbs out of it.
function requestedName(url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://host').pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) {
    return null;
  }
  if (name.endsWith('/')) {
    name += 'index.html';
  }
  const relative = path.posix.normalize('.' + name);
  return relative.startsWith('..') ? null : relative;
}

// The real path of a regular file inside the folder, or an error's status.
async function regularFileIn(root, relative) {
  try {
    const real = await fs.realpath(path.join(root, relative));
    if (!real.startsWith(root + path.sep)) {
      return { status: 404 };
    }
    const stat = await fs.stat(real);
    return stat.isFile() ? { file: real, stat } : { status: 404 };
  } catch (error) {
    return { status: kStatusForError[error.code] ?? 500 };
  }
}

// The encodings the client accepts (Accept-Encoding, q=0 refusing one).
function acceptedEncodings(header = '') {
  const accepted = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((param) => param.trim()).find((param) => param.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) {
      accepted.add(name);
    }
  }
  return accepted;
}

// The representation to send: a compressed copy at least as new as the
// file, in an encoding the client takes, else the file itself.
async function chooseRepresentation(file, stat, acceptEncoding) {
  const accepted = acceptedEncodings(acceptEncoding);
  for (const { name, suffix } of kEncodings) {
    if (!accepted.has(name) && !accepted.has('*')) {
      continue;
    }
    try {
      const copy = await fs.stat(file + suffix);
      if (copy.isFile() && copy.mtimeMs >= stat.mtimeMs) {
        return { file: file + suffix, stat: copy, encoding: name };
      }
    } catch {
      // no copy in this encoding
    }
  }
  return { file, stat, encoding: null };
}

function entityTag({ stat, encoding }) {
  return `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
}

// The byte range asked for: null for the whole file, 'unsatisfiable', or
// {start, end} (inclusive). Several ranges are answered with the whole file.
function requestedRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(header?.trim() ?? '');
  if (!match || (match[1] === '' && match[2] === '')) {
    return null;
  }
  let start;
  let end;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    if (suffix === 0) {
      return 'unsatisfiable';
    }
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    if (match[2] !== '' && Number(match[2]) < start) {
      return null;
    }
  }
  return start < size ? { start, end } : 'unsatisfiable';
}

function fresh(request, tag, modified) {
  const noneMatch = request.headers['if-none-match'];
  if (noneMatch !== undefined) {
    return noneMatch.split(',').some((candidate) => {
      const value = candidate.trim();
      return value === '*' || value === tag || value === 'W/' + tag;
    });
  }
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) * 1000 <= since;
}

function plain(response, status, text) {
  response.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'X-Content-Type-Options': 'nosniff',
  });
  response.end(text);
}

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.setHeader('Allow', 'GET, HEAD');
    plain(response, 405, 'method not allowed\n');
    return;
  }
  const relative = requestedName(request.url);
  const found = relative === null ? { status: 404 } : await regularFileIn(root, relative);
  if (found.status) {
    plain(response, found.status, found.status === 403 ? 'forbidden\n' : 'not found\n');
    return;
  }
  const chosen = await chooseRepresentation(found.file, found.stat, request.headers['accept-encoding']);
  const tag = entityTag(chosen);
  const headers = {
    'Content-Type': kTypes[path.extname(found.file)] ?? 'application/octet-stream',
    'X-Content-Type-Options': 'nosniff',
    'Cache-Control': 'no-cache',
    ETag: tag,
    'Last-Modified': new Date(chosen.stat.mtimeMs).toUTCString(),
    'Accept-Ranges': 'bytes',
    Vary: 'Accept-Encoding',
  };
  if (chosen.encoding) {
    headers['Content-Encoding'] = chosen.encoding;
  }
  if (fresh(request, tag, chosen.stat.mtimeMs)) {
    response.writeHead(304, headers).end();
    return;
  }
  const size = chosen.stat.size;
  const ifRange = request.headers['if-range'];
  const range = ifRange === undefined || ifRange === tag ? requestedRange(request.headers.range, size) : null;
  if (range === 'unsatisfiable') {
    headers['Content-Range'] = `bytes */${size}`;
    response.writeHead(416, headers).end();
    return;
  }
  let handle;
  try {
    handle = await fs.open(chosen.file, 'r');
  } catch (error) {
    plain(response, kStatusForError[error.code] ?? 500, 'cannot read the file\n');
    return;
  }
  const { start, end } = range ?? { start: 0, end: size - 1 };
  headers['Content-Length'] = Math.max(0, end - start + 1);
  if (range) {
    headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
  }
  response.writeHead(range ? 206 : 200, headers);
  if (request.method === 'HEAD' || size === 0) {
    await handle.close();
    response.end();
    return;
  }
  // pipeline() closes the file when the client goes and ends the
  // connection when the read fails: its headers are gone already.
  pipeline(createReadStream(null, { fd: handle, start, end }), response, () => {});
}

export async function serveFolder(folder, port = 0) {
  const root = await fs.realpath(folder);
  if (!(await fs.stat(root)).isDirectory()) {
    throw new Error(`${folder} is not a folder`);
  }
  const server = createServer((request, response) => {
    answer(root, request, response).catch(() => {
      if (response.headersSent) {
        response.destroy();
      } else {
        plain(response, 500, 'server error\n');
      }
    });
  });
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.writableEnded) {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    }
    socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8080;
  if (args.length !== 1 || args[0].startsWith('-') || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node host/web/serve.mjs DIR [--port N]');
    process.exit(2);
  }
  try {
    const { url } = await serveFolder(args[0], port);
    console.log(`Serving ${path.resolve(args[0])} at ${url} (Ctrl+C ends it)`);
  } catch (error) {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  }
}
