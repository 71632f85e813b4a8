// The benchmark's browser: the test server (server.js) and Debian's chromium,
// headless, driven by playwright-core.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { serve } = require('./server');

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// A fresh browser with its own profile; `userDataDir` keeps one across launches.
async function launch(userDataDir) {
  const dir = userDataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'kalvero-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath(),
    headless: true,
    args,
    viewport: { width: 1024, height: 768 },
  });
  return { context, dir };
}

// Opens the page and collects what it says on the console.
async function open(context, url) {
  const page = context.pages()[0] || (await context.newPage());
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'error', text: String(e) }));
  await page.goto(url);
  return { page, messages };
}

module.exports = { serve, launch, open };
