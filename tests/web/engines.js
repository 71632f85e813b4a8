// The three browser engines the page is tested in, each Debian's own, behind
// one small interface so one set of checks runs in all of them:
//   chromium   driven by playwright-core (DevTools protocol)
//   firefox    firefox-esr, driven by puppeteer-core over WebDriver BiDi
//   webkit     WebKitGTK's MiniBrowser under Xvfb, through WebKitWebDriver
// An engine: { name, open(url) -> a 1024 x 768 tab on url, close() }; a tab:
//   eval(fn, arg)          runs fn(arg) in the page, awaits it, returns the value
//   waitFor(fn, arg, ms)   until fn(arg) is true in the page
//   press(key)             a key, down and up ('ArrowDown', 'Enter', 'Space', 'F12')
//   tap(x, y)              a touch at CSS pixels of the viewport
//   errors()               the page's console errors and uncaught errors
//   close()
// `insecureName`: a host name the engine resolves to 127.0.0.1, so the page
// can be opened from an address that is not a secure context.
'use strict';
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const insecureName = 'kalvero.test';

function which(program) {
  try {
    return execFileSync('sh', ['-c', `command -v ${program}`], { encoding: 'utf8' }).trim();
  } catch (e) {
    return '';
  }
}

const miniBrowserPaths = [
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
];

// Which engines this machine has, by name.
function available() {
  const names = [];
  if (which('chromium')) names.push('chromium');
  if (which('firefox-esr')) names.push('firefox');
  if (which('WebKitWebDriver') && which('Xvfb') && miniBrowserPaths.some((p) => fs.existsSync(p))) {
    names.push('webkit');
  }
  return names;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitLoop(check, timeout, what) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kalvero-${name}-`));
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

// The page's own record of its errors, put in by the test server (server.js).
const pageErrors = () => (window.__kalveroErrors || []).slice();

const kViewport = { width: 1024, height: 768 };

// A tab of playwright's or puppeteer's (their pages agree but for waiting).
async function driverTab(page, url, waitFor) {
  const messages = [];
  page.on('console', (m) => { if (m.type() === 'error') messages.push(m.text()); });
  page.on('pageerror', (e) => messages.push(String(e)));
  await page.goto(url);
  return {
    eval: (fn, arg) => page.evaluate(fn, arg),
    waitFor,
    // The space bar by the name both drivers know it by.
    press: (key) => page.keyboard.press(key === 'Space' ? ' ' : key),
    tap: (x, y) => page.touchscreen.tap(x, y),
    errors: async () => [...messages, ...(await page.evaluate(pageErrors).catch(() => []))],
    close: () => page.close(),
  };
}

// ---- chromium -------------------------------------------------------------

async function chromium({ profile } = {}) {
  const { chromium: pw } = require('playwright-core');
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
    `--host-resolver-rules=MAP ${insecureName} 127.0.0.1`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await pw.launchPersistentContext(profile || tempDir('chromium'), {
    executablePath: which('chromium'), headless: true, args, hasTouch: true,
    viewport: kViewport,
  });
  return {
    name: 'chromium',
    async open(url) {
      const page = await context.newPage();
      await page.setViewportSize(kViewport);
      return driverTab(page, url, (fn, arg, ms) => page.waitForFunction(fn, arg, { timeout: ms, polling: 100 }));
    },
    close: () => context.close(),
  };
}

// ---- firefox --------------------------------------------------------------

async function firefox({ profile, audio } = {}) {
  const puppeteer = require('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: which('firefox-esr'), headless: true,
    env: { ...process.env, ...(audio ? audio.env : {}) },
    ...(profile ? { userDataDir: profile } : {}),
    extraPrefsFirefox: {
      'media.autoplay.default': 0,           // sound without a gesture, as a test needs
      'network.dns.localDomains': insecureName,  // resolves to 127.0.0.1
    },
  });
  return {
    name: 'firefox',
    async open(url) {
      const page = await browser.newPage();
      await page.setViewport(kViewport);
      return driverTab(page, url, (fn, arg, ms) => page.waitForFunction(fn, { timeout: ms, polling: 100 }, arg));
    },
    close: () => browser.close(),
  };
}

// ---- webkit ---------------------------------------------------------------

// In the page: the pointer events of a finger's tap at (x, y) of the
// viewport, on what is there (inside a frame too).
function touchAt({ x, y }) {
  let doc = document, px = x, py = y, target = doc.elementFromPoint(px, py);
  while (target && target.tagName === 'IFRAME') {
    const r = target.getBoundingClientRect();
    px -= r.left;
    py -= r.top;
    doc = target.contentDocument;
    target = doc.elementFromPoint(px, py);
  }
  if (!target) throw new Error(`nothing at ${x}, ${y}`);
  const view = doc.defaultView;
  const init = { bubbles: true, cancelable: true, composed: true, pointerId: 2, pointerType: 'touch',
    isPrimary: true, clientX: px, clientY: py, button: 0, width: 20, height: 20 };
  target.dispatchEvent(new view.PointerEvent('pointerdown', { ...init, buttons: 1 }));
  return new Promise((resolve) => view.setTimeout(() => {
    target.dispatchEvent(new view.PointerEvent('pointerup', { ...init, buttons: 0 }));
    target.dispatchEvent(new view.MouseEvent('click', init));
    resolve();
  }, 50));
}

// W3C WebDriver keys for the names the tests use.
const kWebDriverKeys = {
  ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014',
  Enter: '\uE007', Escape: '\uE00C', Space: '\uE00D', Home: '\uE011', F12: '\uE03C', KeyM: 'm',
};

async function webkit({ proxyPort, audio } = {}) {
  const display = `:${90 + (process.pid % 800)}`;
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: 'ignore' });
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`],
    { env: { ...process.env, ...(audio ? audio.env : {}), DISPLAY: display }, stdio: 'ignore' });
  const stop = () => {
    driver.kill();
    xvfb.kill();
  };
  const base = `http://127.0.0.1:${port}`;
  async function call(method, where, body) {
    const r = await fetch(base + where, {
      method, headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await r.json();
    if (json.value && json.value.error) throw new Error(`${where}: ${json.value.message}`);
    return json.value;
  }
  try {
    await waitLoop(() => call('GET', '/status').then(() => true, () => false), 20000, 'WebKitWebDriver');
    const capabilities = {
      'webkitgtk:browserOptions': {
        binary: miniBrowserPaths.find((p) => fs.existsSync(p)), args: ['--automation'],
      },
    };
    // WebKit has no resolver flag: a proxy (the test server itself) stands in.
    if (proxyPort) {
      capabilities.proxy = { proxyType: 'manual', httpProxy: `127.0.0.1:${proxyPort}` };
    }
    // One browser per tab: a MiniBrowser that had a page with sound open
    // does not always load the next one.
    return {
      name: 'webkit',
      async open(url) {
        const session = await call('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
        const s = `/session/${session.sessionId}`;
        // The window is the viewport and the MiniBrowser's own bar.
        const inner = await call('POST', `${s}/execute/sync`,
          { script: 'return [outerHeight - innerHeight]', args: [] });
        await call('POST', `${s}/window/rect`,
          { width: kViewport.width, height: kViewport.height + inner[0] });
        await call('POST', `${s}/url`, { url });
        const evaluate = async (fn, arg) => {
          const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn}).call(null, arguments[0]))
              .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e) }));`;
          const result = await call('POST', `${s}/execute/async`, { script, args: [arg === undefined ? null : arg] });
          if (result && 'error' in result) throw new Error(result.error);
          return result.ok;
        };
        return {
          eval: evaluate,
          waitFor: (fn, arg, ms) => waitLoop(() => evaluate(fn, arg).catch(() => false), ms, String(fn)),
          press: (key) => call('POST', `${s}/actions`, { actions: [{ type: 'key', id: 'keys', actions: [
            { type: 'keyDown', value: kWebDriverKeys[key] }, { type: 'keyUp', value: kWebDriverKeys[key] }] }] }),
          // WebKitGTK's WebDriver has no touch pointer (its taps come as a
          // mouse's): a tap is the pointer events a touch makes, at the point.
          tap: (x, y) => evaluate(touchAt, { x, y }),
          errors: () => evaluate(pageErrors),
          close: () => call('DELETE', s).catch(() => {}),
        };
      },
      close: async () => stop(),
    };
  } catch (e) {
    stop();
    throw e;
  }
}

const launchers = { chromium, firefox, webkit };

// Starts engine `name` (one of available()).
function launch(name, options) {
  return launchers[name](options || {});
}

module.exports = { available, launch, insecureName, sleep };
