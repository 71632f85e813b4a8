// The page in every browser engine this machine has (engines.js), against
// the native build: the same programs on the same virtual PC must show the
// same pictures and play the same sound, read back from what a visitor gets
// (the canvas element, the sound device's output), and the page must work
// for visitors whose browsers lack what it prefers.
// KALVERO_WEB_ENGINES=chromium,firefox narrows the engines.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const engines = require('./engines');
const ref = require('./reference');
const { serve } = require('./server');
const sound = require('./sound');

const names = process.env.KALVERO_WEB_ENGINES
  ? process.env.KALVERO_WEB_ENGINES.split(',')
  : engines.available();

let server;
before(async () => {
  assert.ok(fs.existsSync(path.join(ref.webDir, 'kalvero.wasm')), 'the page is built (scripts/web.sh)');
  server = await serve(ref.webDir);
});
after(() => server.close());

// Native references, each made once.
const native = {};
function nativeMenu() {
  if (!native.menu) {
    const work = ref.runNative(['--keys', 'Down@3', '--until', '4.5', '--screenshot', '4.5:down.png']);
    native.menu = ref.readPng(path.join(work, 'down.png'));
  }
  return native.menu;
}
const kMoments = ['2.5', '12', '45', '95', '150', '210', '270', '330', '400'];
function nativeMoments() {
  if (!native.moments) {
    const work = ref.runNative(['--keys', 'Enter@3', '--until', '401',
      ...kMoments.flatMap((t) => ['--screenshot', `${t}:${t}.png`])]);
    native.moments = Object.fromEntries(kMoments.map((t) => [t, ref.readPng(path.join(work, `${t}.png`))]));
  }
  return native.moments;
}
function nativeMinute() {
  if (!native.minute) {
    const work = ref.runNative(['--keys', 'Enter@3', '--until', '60', '--wav', 'minute.wav']);
    native.minute = sound.wavFrames(fs.readFileSync(path.join(work, 'minute.wav')));
  }
  return native.minute;
}

// What the canvas element holds now, as RGBA.
async function canvasPixels(tab, inFrame = false) {
  const shot = await tab.eval((frame) => {
    const doc = frame ? document.getElementById('frame').contentDocument : document;
    const c = doc.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < d.length; i += 0x8000) text += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(text) };
  }, inFrame);
  return { width: shot.width, height: shot.height, data: Buffer.from(shot.data, 'base64') };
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

// Until the canvas shows `picture` (a key takes a frame or two to show).
async function untilCanvasIs(tab, picture, what, inFrame = false) {
  let diff = null;
  for (let i = 0; i < 50; i++) {
    diff = firstDifference(await canvasPixels(tab, inFrame), picture);
    if (!diff) return;
    await engines.sleep(100);
  }
  assert.fail(`${what}: ${diff}`);
}

// The page (or the page in the test frame) as seen from the test.
async function state(tab, frame = false) {
  return tab.eval((f) => {
    const w = f ? document.getElementById('frame').contentWindow : window;
    const p = w.Module && w.Module.page;
    if (!p) return null;
    const box = (id) => {
      const r = w.document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      running: p.running, ended: p.ended, frames: p.frames, skipped: p.skipped, failure: p.failure,
      milestones: p.milestones.map((m) => m.kind + ' ' + m.text), audio: p.audioState(),
      bar: w.document.getElementById('hint').textContent,
      message: w.document.getElementById('message').hidden ? '' : w.document.getElementById('message').textContent,
      storageKept: p.storageKept(), touch: w.document.body.classList.contains('touch'),
      canvas: box('screen'), stage: box('stage'), hint: box('hint'), barBox: box('bar'), keys: box('keys'),
      view: { width: w.innerWidth, height: w.innerHeight }, ratio: w.devicePixelRatio,
      rows: w.document.getElementById('screen').height, columns: w.document.getElementById('screen').width,
      smooth: w.document.getElementById('screen').classList.contains('smooth'),
    };
  }, frame);
}

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The bar is one line inside the window, and nothing covers the picture.
function assertLayout(s, what) {
  assert.ok(s.barBox.bottom <= s.view.height + 0.5 && s.barBox.top >= 0, `${what}: the bar is in the window`);
  assert.ok(s.hint.height <= s.barBox.height + 0.5, `${what}: the bar's text is one line`);
  assert.ok(!overlaps(s.canvas, s.barBox), `${what}: the bar is off the picture`);
  if (s.touch) assert.ok(!overlaps(s.canvas, s.keys), `${what}: the keys are off the picture`);
  const w = s.canvas.width * s.ratio, h = s.canvas.height * s.ratio;
  assert.ok(Math.abs(w * 3 - h * 4) <= 4, `${what}: 4:3, not ${w}x${h}`);
  assert.ok(s.canvas.left >= -0.5 && s.canvas.right <= s.view.width + 0.5, `${what}: the picture is in the window`);
}

for (const name of names) {
  describe(name, () => {
    let engine;
    let audioServer = null;
    before(async () => {
      // Chromium headless has a sound output of its own.
      if (name !== 'chromium') audioServer = await sound.startNullOutput();
      engine = await engines.launch(name, { proxyPort: server.port, audio: audioServer });
    });
    after(async () => {
      if (engine) await engine.close();
      if (audioServer) audioServer.stop();
    });
    async function withTab(url, body) {
      const tab = await engine.open(url);
      try {
        return await body(tab);
      } finally {
        await tab.close();
      }
    }

    test('the setup takes the keys, RUN DEMO starts the show and its sound, every picture in its turn, no console error', async () => {
      const menu = nativeMenu();
      await withTab(server.url, async (tab) => {
        await tab.waitFor(() => window.Module && Module.page && Module.page.frames > 100, null, 60000);
        // The menu stands still: a second of its turns draws nothing anew.
        const still = await tab.eval(() => ({ frames: Module.page.frames, draws: Module.page.draws }));
        await tab.waitFor((n) => Module.page.frames > n + 70, still.frames, 30000);
        assert.strictEqual(await tab.eval(() => Module.page.draws), still.draws, 'a picture that stands is drawn once');
        let s = await state(tab);
        assert.deepStrictEqual(s.milestones, ['start KALVERO.EXE', 'start KALVERO.000'], 'the setup is up, nothing else');
        assertLayout(s, 'at 1024x768');
        assert.strictEqual((s.canvas.height * s.ratio) % s.rows, 0, 'whole pixels per row');
        await tab.press('ArrowDown');
        await untilCanvasIs(tab, menu, 'the menu after Down');
        await tab.press('ArrowUp');
        await tab.press('Enter');
        await tab.waitFor(() => Module.page.milestones.some((m) => m.text === 'KALVERO.001'), null, 60000);
        // Some seconds of the title with its sound.
        await tab.waitFor(() => Module.page.audioState().played > 5 * 44000, null, 60000);
        s = await state(tab);
        assert.strictEqual(s.audio.kind, 'worklet', 'a secure context plays through the worklet');
        assert.strictEqual(s.audio.off, null);
        assert.strictEqual(s.audio.dry, 0, 'the sound never ran dry');
        // Each frame is shown in its turn: at most a few of a second's 70 missed.
        assert.ok(s.skipped <= s.frames / 50, `${s.skipped} of ${s.frames} pictures never shown`);
        assert.deepStrictEqual(await tab.errors(), []);
      });
    });

    test('the canvas shows what the native headless run shows at a moment of the setup, the title and each part', async () => {
      const moments = nativeMoments();
      for (const t of kMoments) {
        await withTab(`${server.url}?headless&keys=Enter@3&until=${t}`, async (tab) => {
          await tab.waitFor(() => window.Module && Module.page && Module.page.ended, null, 120000);
          const diff = firstDifference(await canvasPixels(tab), moments[t]);
          assert.strictEqual(diff, null, `at ${t} s`);
          assert.deepStrictEqual(await tab.errors(), [], `at ${t} s`);
        });
      }
    });

    test("the sound the device plays is the native WAV's from its first sample, for the show's first minute", async () => {
      const minute = nativeMinute();
      const wanted = sound.fromFirstSound(minute);
      await withTab(server.url, async (tab) => {
        await tab.waitFor(() => window.Module && Module.page && Module.page.running, null, 60000);
        await tab.eval(() => Module.page.captureSound());
        await tab.press('Enter');
        await tab.waitFor((n) => Module.page.audioState().played >= n || Module.page.audioState().off,
          wanted.frames, 120000);
        const heard = await tab.eval(() => Module.page.audioState());
        assert.strictEqual(heard.off, null, 'the sound stayed on');
        const got = await tab.eval(async (second) => {
          const all = await Module.page.capturedSound();
          let start = 0;
          while (start < all.length && all[start] === 0) start++;
          start -= start % 2;
          const heard = all.subarray(start);
          const hashes = [];
          for (let at = 0; at < heard.length; at += second * 2) {
            const piece = heard.slice(at, at + second * 2);
            const digest = await crypto.subtle.digest('SHA-256', piece.buffer);
            hashes.push(Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''));
          }
          // Where they part, should they: the first samples of each second.
          const starts = hashes.map((_, i) => Array.from(heard.subarray(i * second * 2, i * second * 2 + 8)));
          return { frames: heard.length / 2, hashes, starts };
        }, sound.kSecond);
        assert.ok(got.frames >= wanted.frames, `heard ${got.frames} frames of ${wanted.frames}`);
        const played = await tab.eval(() => Module.page.audioState());
        assert.strictEqual(played.dry, 0, 'the sound never ran dry (a gap)');
        const hashes = sound.secondHashes(wanted.samples);
        for (let i = 0; i < hashes.length; i++) {
          // The last second is whole only on the native side; the page went on.
          if (i === hashes.length - 1 && wanted.frames % sound.kSecond) break;
          const starts = Array.from(wanted.samples.subarray(i * sound.kSecond * 2, i * sound.kSecond * 2 + 8));
          assert.strictEqual(got.hashes[i], hashes[i],
            `second ${i} of the sound differs; it starts ${got.starts[i]}, the native ${starts}`);
        }
      });
    });

    test('a phone held upright: keys on screen under the picture, a setting changed and the show started by touch alone', async () => {
      const menu = nativeMenu();
      await withTab(`${server.url}frame.html?w=360&h=640&src=/`, async (tab) => {
        const page = () => Boolean(document.getElementById('frame').contentWindow.Module?.page?.running);
        await tab.waitFor(page, null, 60000);
        await tab.tap(180, 150);  // a touch on the picture shows the keys
        await tab.waitFor(() => document.getElementById('frame').contentDocument.body.classList.contains('touch'), null, 5000);
        let s = await state(tab, true);
        assertLayout(s, 'portrait phone');
        assert.ok(s.keys.top >= s.canvas.bottom, 'the keys are below the picture');
        const key = async (code) => {
          const r = await tab.eval((c) => {
            const b = document.getElementById('frame').contentDocument.querySelector(`#keys [data-code="${c}"]`).getBoundingClientRect();
            return { x: b.left + b.width / 2, y: b.top + b.height / 2, w: b.width, h: b.height };
          }, code);
          assert.ok(r.w >= 44 && r.h >= 44, `${code} is large enough for a thumb: ${r.w}x${r.h}`);
          await tab.tap(r.x, r.y);
        };
        await key('ArrowDown');
        await untilCanvasIs(tab, menu, 'the menu after Down by touch', true);
        await key('ArrowUp');
        await key('Enter');
        await tab.waitFor(() => document.getElementById('frame').contentWindow.Module.page.milestones
          .some((m) => m.text === 'KALVERO.001'), null, 60000);
        s = await state(tab, true);
        assert.ok(s.audio.unlocked, 'a tap opened the sound');
        assert.deepStrictEqual(await tab.errors(), []);
      });
    });

    test('the option file the setup writes is there on the next visit', { skip: name === 'webkit' && 'a MiniBrowser session keeps no profile' }, async () => {
      const profile = ref.tempDir('profile');
      const visit = async (query, body) => {
        const browser = await engines.launch(name, { profile, audio: audioServer });
        try {
          const tab = await browser.open(`${server.url}?headless&${query}`);
          await tab.waitFor(() => window.Module && Module.page && Module.page.ended, null, 120000);
          return await tab.eval(body);
        } finally {
          await browser.close();
        }
      };
      const written = await visit('keys=Enter@3&until=4', async () => {
        await Module.page.flushStorage();
        // The show directory is read-only, as on a CD: the file is on drive C.
        if (Module.FS.analyzePath('/show/KALVERO.CFG').exists) return 'in the show directory';
        return Array.from(Module.FS.readFile('/drive-c/KALVERO.CFG'));
      });
      assert.ok(Array.isArray(written) && written.length > 0, `the option file: ${written}`);
      // A new browser on the same profile and address: the same site, days later.
      const read = await visit('until=0.5', () => {
        const p = Module.FS.analyzePath('/drive-c/KALVERO.CFG');
        return p.exists ? Array.from(Module.FS.readFile('/drive-c/KALVERO.CFG')) : null;
      });
      assert.deepStrictEqual(read, written);
    });

    test('after one visit the show plays offline, and the page can be installed with its icon', { skip: name !== 'chromium' && 'checked in Chromium' }, async () => {
      const own = await serve(ref.webDir);
      const browser = await engines.launch(name, { audio: audioServer });
      try {
        const tab = await browser.open(own.url);
        await tab.waitFor(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, 60000);
        const manifest = await tab.eval(async () => {
          const link = document.querySelector('link[rel=manifest]');
          const m = await (await fetch(link.href)).json();
          const icons = await Promise.all(m.icons.map(async (icon) => {
            const img = new Image();
            img.src = new URL(icon.src, link.href).href;
            await img.decode();
            return { sizes: icon.sizes, drawn: `${img.naturalWidth}x${img.naturalHeight}` };
          }));
          return { name: m.name, start: m.start_url, display: m.display, icons };
        });
        assert.match(manifest.name, /KALVERO/);
        assert.strictEqual(manifest.display, 'standalone');
        // An installable page needs a 192 and a 512 pixel icon, each the size it says.
        assert.deepStrictEqual(manifest.icons.map((i) => i.sizes).sort(), ['192x192', '512x512']);
        for (const icon of manifest.icons) assert.strictEqual(icon.drawn, icon.sizes);

        own.close();
        await assert.rejects(fetch(own.url), 'the server is gone');
        await tab.eval(() => location.reload()).catch(() => { /* the page goes away */ });
        await tab.waitFor(() => window.Module && Module.page && Module.page.running, null, 60000);
        await tab.press('Enter');
        await tab.waitFor(() => Module.page.milestones.some((m) => m.text === 'KALVERO.001'), null, 60000);
        await tab.waitFor(() => Module.page.audioState().played > 2 * 44000, null, 60000);
        const s = await state(tab);
        assert.strictEqual(s.message, '');
        assert.deepStrictEqual(await tab.errors(), []);
      } finally {
        await browser.close();
        own.close();
      }
    });

    // What a visitor's browser may lack, and what the page does then.
    const kCases = [
      { name: 'an address that is not a secure context', url: () => `http://${engines.insecureName}:${server.port}/`,
        sound: 'fallback' },
      { name: 'no AudioWorklet', url: () => `${server.url}fault/no-audioworklet/`, sound: 'fallback' },
      { name: 'no AudioContext', url: () => `${server.url}fault/no-audiocontext/`, sound: 'none',
        bar: /No sound: this browser has no Web Audio/ },
      { name: 'the browser stopping the sound', url: () => `${server.url}fault/sound-stops/`, sound: 'none',
        bar: /No sound: the browser's sound output plays nothing/ },
      { name: 'no IndexedDB', url: () => `${server.url}fault/no-indexeddb/`, sound: 'worklet',
        bar: /Settings last for this visit only/ },
      { name: 'storage blocked', url: () => `${server.url}fault/storage-blocked/`, sound: 'worklet',
        bar: /Settings last for this visit only/ },
    ];
    for (const c of kCases) {
      test(`the show runs with ${c.name}`, async () => {
        await withTab(c.url(), async (tab) => {
          await tab.waitFor(() => window.Module && Module.page && Module.page.running, null, 60000);
          await tab.press('Enter');
          await tab.waitFor(() => Module.page.milestones.some((m) => m.text === 'KALVERO.001'), null, 60000);
          if (c.bar) {
            await tab.waitFor((source) => new RegExp(source).test(document.getElementById('hint').textContent),
              c.bar.source, 30000).catch(() => {});
          }
          if (c.sound === 'none') {
            // Silent, the show goes on at the wall clock's pace.
            const frames = (await state(tab)).frames;
            await tab.waitFor((n) => Module.page.frames > n + 140, frames, 30000);
          } else {
            await tab.waitFor(() => Module.page.audioState().played > 2 * 44000, null, 60000);
          }
          const s = await state(tab);
          assert.strictEqual(c.sound === 'none' ? 'none' : s.audio.kind, c.sound, 'the sound device');
          if (c.bar) assert.match(s.bar, c.bar);
          else assert.doesNotMatch(s.bar, /No sound|visit only/);
          assert.strictEqual(s.storageKept, !c.bar || !/visit only/.test(c.bar.source), 'drive C kept');
          assert.deepStrictEqual(await tab.errors(), []);
        });
      });
    }

    test('a program that cannot be loaded is a message on the page', async () => {
      await withTab(`${server.url}fault/missing-wasm/`, async (tab) => {
        await tab.waitFor(() => Boolean(Module.page.failure), null, 30000);
        const s = await state(tab);
        assert.match(s.message, /could not load.*kalvero\.wasm/);
        assert.doesNotMatch(s.bar, /Loading/);
      });
    });

    test('a 240x180 window: the bar stays one line below the picture', async () => {
      await withTab(`${server.url}frame.html?w=240&h=180&src=/`, async (tab) => {
        await tab.waitFor(() => Boolean(document.getElementById('frame').contentWindow.Module?.page?.running), null, 60000);
        const s = await state(tab, true);
        assertLayout(s, '240x180');
        // What the bar (and the touch keys, where shown) leave.
        const fill = Math.max(s.canvas.height / s.stage.height, s.canvas.width / s.stage.width);
        assert.ok(fill > 0.98, `the picture fills its stage: ${s.canvas.width}x${s.canvas.height}`);
      });
    });

    test('the text end screen is shown whole at 4:3', async () => {
      // The show ends at about 436 s; the end screen stays.
      await withTab(`${server.url}?headless&keys=Enter@3&until=440`, async (tab) => {
        await tab.waitFor(() => Module.page.ended, null, 300000);
        const s = await state(tab);
        assert.deepStrictEqual([s.columns, s.rows], [720, 400], 'the end screen is text mode');
        assertLayout(s, 'the end screen');
        assert.ok(s.canvas.width * s.ratio >= 720, `every column shown: ${s.canvas.width * s.ratio} wide`);
      });
    });
  });
}

