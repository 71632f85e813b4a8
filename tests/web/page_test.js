// The page in headless Chromium against the native build: the same programs
// on the same virtual PC must show the same pictures and play the same sound.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const ref = require('./reference');

let server;
before(async () => {
  assert.ok(fs.existsSync(path.join(ref.webDir, 'kalvero.wasm')), 'the page is built (scripts/web.sh)');
  server = await h.serve(ref.webDir);
});
after(() => server.close());

function errorsOf(messages) {
  return messages.filter((m) => m.type === 'error').map((m) => m.text);
}

async function runHeadless(context, query, timeout = 300000) {
  const run = await h.open(context, `${server.url}?headless&${query}`);
  await run.page.waitForFunction(() => window.Module && Module.page && Module.page.ended, null,
    { timeout, polling: 200 });
  return run;
}

// The first pixel where two pictures differ, or null.
function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} vs ${b.width}x${b.height}`;
  for (let i = 0; i < a.data.length; i++) {
    if (a.data[i] !== b.data[i]) {
      const p = i >> 2;
      return `pixel (${p % a.width}, ${Math.floor(p / a.width)}) channel ${i & 3}: ${a.data[i]} vs ${b.data[i]}`;
    }
  }
  return null;
}

// What the canvas holds now, as RGBA.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    return { width: c.width, height: c.height, data: Array.from(d.data) };
  });
}

// Where the canvas sits, in device pixels.
async function canvasBox(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio, rows: c.height };
  });
}

test('the page starts with the setup menu, takes the arrow keys and Enter, and starts the show and its sound', async () => {
  // The menu with its second line chosen, still from 3 s on.
  const work = ref.runNative(['--keys', 'Down@3', '--until', '4.5', '--screenshot', '4.5:down.png']);
  const { context } = await h.launch();
  try {
    const { page, messages } = await h.open(context, server.url);
    // The menu is up and still after about three seconds.
    await page.waitForFunction(() => window.Module && Module.page && Module.page.frames > 210, null,
      { timeout: 60000 });
    const started = await page.evaluate(() => Module.page.milestones.map((m) => m.kind + ' ' + m.text));
    assert.deepStrictEqual(started, ['start KALVERO.EXE', 'start KALVERO.000'], 'the setup is up, nothing else');

    // The canvas is the monitor: 4:3 and whole rows per picture row where
    // they fit, filling the page at 4:3 where they do not.
    let box = await canvasBox(page);
    assert.strictEqual(Math.round(box.w * 3), Math.round(box.h * 4), `4:3, not ${box.w}x${box.h}`);
    assert.strictEqual(box.h % box.rows, 0, `whole pixels per row: ${box.h} for ${box.rows}`);
    await page.setViewportSize({ width: 240, height: 180 });
    await page.waitForTimeout(100);
    box = await canvasBox(page);
    const stage = await page.evaluate(() => {
      const s = document.getElementById('stage');
      return { w: s.clientWidth * devicePixelRatio, h: s.clientHeight * devicePixelRatio };
    });
    assert.ok(Math.abs(box.w * 3 - box.h * 4) <= 4, `4:3 when small, not ${box.w}x${box.h}`);
    assert.ok(box.w <= stage.w && box.h <= stage.h, 'inside the page');
    assert.ok(Math.max(box.w / stage.w, box.h / stage.h) > 0.98, `fills the page: ${box.w}x${box.h}`);
    await page.setViewportSize({ width: 1024, height: 768 });

    await page.keyboard.press('ArrowDown');
    await page.waitForTimeout(1000);
    const shown = await canvasPixels(page);
    const native = ref.readPng(path.join(work, 'down.png'));
    assert.strictEqual(firstDifference({ ...shown, data: Buffer.from(shown.data) }, native), null,
      'the menu after Down is the native one');

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => Module.page.milestones.some((m) => m.text === 'KALVERO.001'),
      null, { timeout: 60000 });
    // The sound plays through the worklet: what it played keeps up with the clock.
    const first = await page.evaluate(() => Module.page.audioState());
    await page.waitForTimeout(2000);
    const second = await page.evaluate(() => Module.page.audioState());
    assert.ok(second.ready, 'the worklet is running');
    const seconds = (second.played - first.played) / second.rate;
    assert.ok(seconds > 1.5 && seconds < 2.5, `played ${seconds} s of sound in 2 s`);
    assert.deepStrictEqual(errorsOf(messages), []);
  } finally {
    await context.close();
  }
});

test('the canvas shows what the native headless run shows, pixel for pixel', async () => {
  // The setup menu, the title, and each part on from there.
  const times = ['2.5', '12', '45', '95', '150', '210', '270', '330', '400'];
  const work = ref.runNative(['--keys', 'Enter@3', '--until', '401',
    ...times.flatMap((t) => ['--screenshot', `${t}:${t}.png`])]);
  const { context } = await h.launch();
  try {
    const { page, messages } = await runHeadless(context,
      `keys=Enter@3&until=401&${times.map((t) => `screenshot=${t}`).join('&')}`);
    for (const t of times) {
      const shot = await page.evaluate((ms) => {
        const s = Module.page.screenshots[ms];
        return s && { width: s.width, height: s.height, data: Array.from(s.data) };
      }, Number(t) * 1000);
      assert.ok(shot, `a picture at ${t} s`);
      const native = ref.readPng(path.join(work, `${t}.png`));
      assert.strictEqual(firstDifference({ ...shot, data: Buffer.from(shot.data) }, native), null, `at ${t} s`);
    }
    assert.deepStrictEqual(errorsOf(messages), []);
  } finally {
    await context.close();
  }
});

test("the first minute of the page's sound card output equals the native WAV", async () => {
  const work = ref.runNative(['--keys', 'Enter@3', '--until', '60', '--wav', 'minute.wav']);
  const native = fs.readFileSync(path.join(work, 'minute.wav'));
  const { context } = await h.launch();
  try {
    const { page } = await runHeadless(context, 'keys=Enter@3&until=60&wav=/minute.wav');
    const web = await page.evaluate(async () => {
      const bytes = Module.FS.readFile('/minute.wav');
      const digest = await crypto.subtle.digest('SHA-256', bytes);
      return { size: bytes.length, sha: Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('') };
    });
    assert.ok(native.length > 60 * 8000, 'the native minute has sound');
    assert.strictEqual(web.size, native.length, 'the same length');
    if (web.sha !== ref.sha256(native)) {
      // Say where they part.
      const at = await page.evaluate((n) => {
        const bytes = Module.FS.readFile('/minute.wav');
        return bytes.findIndex((b, i) => b !== n[i]);
      }, Array.from(native.subarray(0, 4 * 1024 * 1024)));
      assert.fail(`the samples differ (first at byte ${at})`);
    }
  } finally {
    await context.close();
  }
});

test('the option file the setup writes is there on the next visit', async () => {
  const profile = ref.tempDir('profile');
  const port = new URL(server.url).port;
  let written;
  {
    const { context } = await h.launch(profile);
    try {
      const { page } = await runHeadless(context, 'keys=Enter@3&until=4');
      written = await page.evaluate(async () => {
        await Module.page.flushStorage();
        // The show directory is read-only, as on a CD: the file is on drive C.
        if (Module.FS.analyzePath('/show/KALVERO.CFG').exists) return 'in the show directory';
        return Array.from(Module.FS.readFile('/drive-c/KALVERO.CFG'));
      });
    } finally {
      await context.close();
    }
  }
  assert.ok(Array.isArray(written) && written.length > 0, `the option file: ${written}`);
  {
    // A new browser on the same profile and address: the same site, days later.
    const { context } = await h.launch(profile);
    try {
      const { page } = await runHeadless(context, 'until=0.5');
      assert.strictEqual(new URL(page.url()).port, port);
      const read = await page.evaluate(() => {
        const p = Module.FS.analyzePath('/drive-c/KALVERO.CFG');
        return p.exists ? Array.from(Module.FS.readFile('/drive-c/KALVERO.CFG')) : null;
      });
      assert.deepStrictEqual(read, written);
    } finally {
      await context.close();
    }
  }
});
