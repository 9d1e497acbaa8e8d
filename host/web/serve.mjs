// A small static server for the built page, on 127.0.0.1 only.
//   node host/web/serve.mjs DIR [--port N]   serves DIR and prints its URL
// Tests import serveFolder() to serve on a free port.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Resolves a request path inside the folder, or null for one that leaves it.
function fileFor(folder, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://host').pathname);
  } catch {
    return null;
  }
  if (name.endsWith('/')) {
    name += 'index.html';
  }
  const file = path.resolve(folder, '.' + name);
  return file.startsWith(folder + path.sep) ? file : null;
}

export function serveFolder(folder, port = 0) {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    const file = fileFor(root, request.url);
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let stat = null;
    try {
      stat = file && (await fs.stat(file));
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8080;
  if (args.length !== 1 || !Number.isInteger(port) || port < 0 || port > 65535) {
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
