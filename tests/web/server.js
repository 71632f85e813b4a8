// The page's folder on a loopback server, as any static server sends it, with
// what the tests need on top:
//   - every index.html records its console errors and uncaught errors in
//     window.__kalveroErrors (the same in every engine, WebDriver has no log);
//   - /fault/NAME/... serves the page with one fault a visitor's browser may
//     have (kFaults);
//   - /frame.html?w=W&h=H&src=URL shows URL in a W x H frame: a window of
//     that size in any engine (a MiniBrowser window has a smallest width);
//   - it also answers as an HTTP proxy, so an engine without a resolver flag
//     can reach it by another name (an address that is not a secure context).
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

const kWatch = `<script>
window.__kalveroErrors = [];
(function () {
  const keep = (text) => window.__kalveroErrors.push(String(text));
  const error = console.error;
  console.error = function (...a) { keep(a.join(' ')); return error.apply(console, a); };
  addEventListener('error', (e) => keep(e.message || 'cannot load ' + ((e.target && e.target.src) || '?')), true);
  addEventListener('unhandledrejection', (e) => keep('unhandled: ' + e.reason));
})();
</script>`;

// What a visitor's browser may lack, made so before the page's scripts run.
const kFaults = {
  'no-audioworklet': `delete window.AudioWorkletNode; delete window.AudioWorklet;
    Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });`,
  'no-audiocontext': 'delete window.AudioContext; delete window.webkitAudioContext;',
  'no-indexeddb': `Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });`,
  // As with cookies blocked: the storage is there and refuses.
  'storage-blocked': `IDBFactory.prototype.open = function () {
    throw new DOMException('The operation is insecure.', 'SecurityError'); };`,
  // The browser stops the sound 3 s after it starts (another tab took the
  // device, the system suspended it).
  'sound-stops': `const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(options) {
        super(options);
        this.addEventListener('statechange', () => {
          if (this.state === 'running' && !this.stopping) {
            this.stopping = true;
            setTimeout(() => this.suspend(), 3000);
          }
        });
      }
    };`,
  'missing-wasm': '',
};
const kMissing = { 'missing-wasm': 'kalvero.wasm' };

function frameHtml(query) {
  const w = Number(query.get('w')), h = Number(query.get('h'));
  const src = JSON.stringify(query.get('src')).replace(/</g, '\\u003c');
  return `<!doctype html><html><head><link rel="icon" href="data:,"></head><body style="margin:0">
<iframe id="frame" style="border:0;display:block;width:${w}px;height:${h}px"></iframe>
<script>document.getElementById('frame').src = ${src};</script></body></html>`;
}

// Serves `dir` on 127.0.0.1 at a free port; resolves to { url, port, close }.
function serve(dir) {
  const server = http.createServer((req, res) => {
    const address = new URL(req.url, 'http://127.0.0.1');
    let name = decodeURIComponent(address.pathname);
    if (name === '/frame.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(frameHtml(address.searchParams));
      return;
    }
    let fault = null;
    const faulty = /^\/fault\/([a-z-]+)(\/.*)$/.exec(name);
    if (faulty && faulty[1] in kFaults) {
      fault = faulty[1];
      name = faulty[2];
    }
    const file = path.join(dir, name.endsWith('/') ? name + 'index.html' : name);
    const missing = fault && kMissing[fault] === path.basename(file);
    if (missing || !file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const type = kTypes[path.extname(file)] || 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    if (path.basename(file) === 'index.html') {
      const inject = kWatch + (fault && kFaults[fault] ? `<script>${kFaults[fault]}</script>` : '');
      res.end(fs.readFileSync(file, 'utf8').replace('<head>', '<head>' + inject));
      return;
    }
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const port = server.address().port;
      // close() also ends the connections kept alive: the server is gone.
      const close = () => { server.close(); server.closeAllConnections(); };
      resolve({ url: `http://127.0.0.1:${port}/`, port, close });
    });
  });
}

module.exports = { serve, faults: Object.keys(kFaults) };
