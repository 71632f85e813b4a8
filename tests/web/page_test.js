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

    // A link names a part (by name or file name) or a time; each part's
    // first two seconds as the native --part run shows them.
    const kLinkedParts = ['title', 'cube', 'tunnel', 'plasma', 'KALVERO.005', 'landscape', 'morph', 'textpages'];
    test('a link to each part and to a time: the canvas the native --part run shows', { skip: name !== 'chromium' && 'checked in Chromium' }, async () => {
      const reached = [];
      for (const part of kLinkedParts) {
        const work = ref.runNative(['--part', part, '--until', '3', '--screenshot', '2:part.png']);
        const wanted = ref.readPng(path.join(work, 'part.png'));
        await withTab(`${server.url}?headless&until=2#${part}`, async (tab) => {
          await tab.waitFor(() => window.Module && Module.page && Module.page.ended, null, 120000);
          assert.strictEqual(firstDifference(await canvasPixels(tab), wanted), null, `#${part}`);
          const s = await state(tab);
          assert.strictEqual(s.message, '', `#${part}: no message`);
          assert.deepStrictEqual(await tab.errors(), [], `#${part}`);
          reached.push(`${part} ${(await tab.eval(() => Module.page.reachedIn / 1000)).toFixed(2)} s`);
        });
      }
      // A time counts from power-on; the page's own times from it.
      const moments = nativeMoments();
      await withTab(`${server.url}?headless&until=30#t=180`, async (tab) => {
        await tab.waitFor(() => window.Module && Module.page && Module.page.ended, null, 120000);
        assert.strictEqual(firstDifference(await canvasPixels(tab), moments['210']), null, '#t=180, 30 s on');
        reached.push(`t=180 ${(await tab.eval(() => Module.page.reachedIn / 1000)).toFixed(2)} s`);
      });
      console.log(`# ${name}: moments reached in ${reached.join(', ')}`);
    });

    test('a link that names no part or no time of the show: a message on the page, and the show from the start', async () => {
      const moments = nativeMoments();
      const cases = [
        { link: 'nosuchpart', says: /no part called nosuchpart/ },
        { link: 'loader', says: /no part called loader/ },  // a program, not an effect part
        { link: 't=soon', says: /time soon is not a time/ },
        { link: 't=-5', says: /time -5 is not a time/ },
        { link: 't=9999', says: /the show ends at [\d.]+ s, before/ },
      ];
      for (const c of cases) {
        await withTab(`${server.url}?headless&until=2.5#${c.link}`, async (tab) => {
          await tab.waitFor(() => window.Module && Module.page && Module.page.ended, null, 120000);
          const s = await state(tab);
          assert.match(s.message, c.says, `#${c.link}`);
          assert.match(s.message, /the show from the start/, `#${c.link}`);
          assert.strictEqual(s.failure, null, `#${c.link}: the show ran`);
          // The setup waits at 2.5 s as on any first visit: no key was taken for it.
          assert.strictEqual(firstDifference(await canvasPixels(tab), moments['2.5']), null, `#${c.link}`);
          assert.deepStrictEqual(s.milestones.slice(-2), ['start KALVERO.EXE', 'start KALVERO.000'], `#${c.link}`);
        });
      }
    });

    test("a link to a part plays the native --part run's sound", { skip: name === 'webkit' && 'checked in Chromium and Firefox: in the MiniBrowser the sound of a run opened by a link goes off as "plays nothing" (open)' }, async () => {
      const work = ref.runNative(['--part', 'plasma', '--until', '6', '--wav', 'part.wav']);
      const wanted = sound.fromFirstSound(sound.wavFrames(fs.readFileSync(path.join(work, 'part.wav'))));
      await withTab(`${server.url}#plasma`, async (tab) => {
        // A tap on the bar opens the sound, as a visitor's would.
        await tab.eval(() => Module.page.captureSound());
        await tab.tap(512, 760);
        await tab.waitFor(() => Module.page.milestones.some((m) => m.text === 'KALVERO.004'), null, 60000);
        await tab.waitFor((n) => Module.page.audioState().played > n || Module.page.audioState().off, 5 * sound.kSecond, 60000);
        assert.strictEqual((await tab.eval(() => Module.page.audioState())).off, null, 'the sound is on');
        // Hashed in the page: the samples themselves are too many to hand back.
        const got = await tab.eval(async (second) => {
          const all = await Module.page.capturedSound();
          let start = 0;
          while (start < all.length && all[start] === 0) start++;
          start -= start % 2;
          const heard = all.subarray(start);
          const hashes = [];
          for (let at = 0; at + second * 2 <= heard.length; at += second * 2) {
            const digest = await crypto.subtle.digest('SHA-256', heard.slice(at, at + second * 2).buffer);
            hashes.push(Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''));
          }
          return { probe: Array.from(heard.subarray(0, 256)), hashes };
        }, sound.kSecond);
        // Where the page's sound starts in the native one (at 0 when the tap
        // came before the moment was reached).
        let at = -1;
        for (let i = 0; i + got.probe.length <= wanted.samples.length && at < 0; i += 2) {
          if (got.probe.every((v, k) => v === wanted.samples[i + k])) at = i;
        }
        assert.ok(at >= 0, 'the page\'s sound is found in the native one');
        const seconds = Math.min(got.hashes.length, Math.floor((wanted.frames - at / 2) / sound.kSecond));
        assert.ok(seconds >= 3, `${seconds} whole seconds heard alike`);
        const native = sound.secondHashes(wanted.samples.subarray(at, at + seconds * sound.kSecond * 2));
        assert.deepStrictEqual(got.hashes.slice(0, seconds), native, `the sound from ${at / 2} frames into the native one`);
        assert.strictEqual(at, 0, 'heard from the part\'s first sound');
      });
    });

    test('Alt+L copies a link to the moment on screen; with the view open and paused it carries the view', { skip: name !== 'chromium' && 'checked in Chromium' }, async () => {
      await withTab(`${server.url}#t=40`, async (tab) => {
        await tab.waitFor(() => window.Module && Module.page && Module.page.frames > 10, null, 60000);
        // Running with the view closed: the time alone, no later than the picture's.
        await tab.press('Alt+KeyL');
        const plain = await tab.eval(() => ({ link: Module.page.copiedLink, ms: Module.page.momentMs }));
        const t = Number(/^[^?#]*#t=([\d.]+)$/.exec(plain.link)?.[1]);
        assert.ok(t >= 40 && t <= plain.ms / 1000, `${plain.link} at ${plain.ms} ms`);
        await tab.press('F12');
        await tab.press('Space');
        await tab.waitFor(() => Module.page.study.last && Module.page.study.last.state === 'paused', null, 30000);
        await tab.press('KeyM');
        await tab.waitFor(() => Module.page.study.last.view === 'the four planes', null, 30000);
        const frame = await tab.eval(() => Module.page.study.last.panel.frame);
        await tab.press('Alt+KeyL');
        const link = await tab.eval(() => Module.page.copiedLink);
        assert.match(link, /\?pause=([\d.]+)&study&view=planes#t=\1$/);
        // The clipboard where the browser lets the page write it, else the link shown selected.
        await tab.waitFor(() => /Link copied|The link is selected/.test(document.getElementById('hint').textContent), null, 5000);
        // The link opens on the same frame, paused, the same view.
        await withTab(link, async (again) => {
          await again.waitFor(() => Module.page.study && Module.page.study.last && Module.page.study.last.state === 'paused', null, 60000);
          const opened = await again.eval(() => ({ frame: Module.page.study.last.panel.frame, view: Module.page.study.last.view }));
          assert.deepStrictEqual(opened, { frame, view: 'the four planes' });
        });
      });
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

    // The study view, against the native study view's own dumps of the same
    // run: its panel (frame, time, sync bytes, palette ...) and the picture of
    // each frame the page stands on.
    test('the study view: opened paused, three frames on, a second on and back by a seek, the panel and picture the native ones', async () => {
      await withTab(`${server.url}?headless&keys=Enter@3&until=60&pause=45`, async (tab) => {
        const study = () => tab.eval(() => ({
          open: Module.page.study.open, state: Module.page.study.state, bar: document.getElementById('hint').textContent,
          last: Module.page.study.last,
        }));
        // Waits until the view stands on a frame other than `from`.
        const standsPastFrame = (from) => tab.waitFor((f) => Module.page.study.state === 'paused' && Module.page.study.last
          && Module.page.study.last.state === 'paused' && Module.page.study.last.panel.frame !== f, from, 60000);
        await tab.waitFor(() => Module.page.study && Module.page.study.state === 'paused', null, 60000);
        let s = await study();
        assert.strictEqual(s.open, false, 'a pause alone leaves the view closed');
        assert.match(s.bar, /Paused/);
        await tab.press('F12');
        await standsPastFrame(-1);
        // The stage makes room for the panel (once its size is observed).
        await tab.waitFor(() => document.getElementById('study').getBoundingClientRect().left + 0.5
          >= document.getElementById('screen').getBoundingClientRect().right, null, 10000)
          .catch(() => assert.fail('the panel is beside the picture'));
        s = await study();
        assert.ok(s.open);
        const first = { panel: s.last.panel, lines: s.last.lines, picture: await canvasPixels(tab) };
        // Two frames by key, one by the panel's button.
        for (const step of ['key', 'key', 'button']) {
          const before = (await study()).last.panel.frame;
          if (step === 'key') await tab.press('ArrowRight');
          else await tab.eval(() => document.querySelector('#study [data-action="frame"]').click());
          await standsPastFrame(before);
        }
        const third = { panel: (await study()).last.panel, picture: await canvasPixels(tab) };
        await tab.eval(() => document.querySelector('#study [data-action="second"]').click());
        await standsPastFrame(third.panel.frame);
        const later = (await study()).last.panel;
        await tab.press('ArrowLeft');
        await standsPastFrame(later.frame);
        s = await study();
        const back = { panel: s.last.panel, seek: s.last.seek, picture: await canvasPixels(tab) };

        // The native run with the same keys, dumped at 45 s and at each
        // frame start the page stood on, and a second before the last.
        const at = (ns) => (ns / 1e9).toFixed(9);
        const moments = { first: '45', third: at(third.panel.time_ns), later: at(later.time_ns),
          secondBefore: at(later.time_ns - 1e9) };
        const work = ref.runNative(['--keys', 'Enter@3', '--until', '60',
          ...Object.entries(moments).flatMap(([n, t]) => ['--study-dump', `${t}:${n}`]),
          // A picture is the last frame's: a millisecond into the frame.
          ...[['first', first.panel], ['third', third.panel], ['back', back.panel]].flatMap(([n, p]) =>
            ['--screenshot', `${at(p.time_ns + 1e6)}:${n}.png`])]);
        const dump = (n) => JSON.parse(fs.readFileSync(path.join(work, n, 'panel.json'), 'utf8'));
        const picture = (n) => ref.readPng(path.join(work, `${n}.png`));

        assert.deepStrictEqual(first.panel, dump('first'), 'the panel at the first frame at or after 45 s');
        const ms = Math.floor(first.panel.time_ns / 1e6);
        assert.strictEqual(first.lines[2], `time ${Math.floor(ms / 1000)}.${String(ms % 1000).padStart(3, '0')} s   frame ${first.panel.frame}`);
        assert.strictEqual(firstDifference(first.picture, picture('first')), null, 'the picture at 45 s');
        assert.strictEqual(third.panel.frame, first.panel.frame + 3, 'three frames on');
        assert.deepStrictEqual(third.panel, dump('third'), 'the panel three frames on');
        assert.strictEqual(firstDifference(third.picture, picture('third')), null, 'the picture three frames on');
        assert.notStrictEqual(firstDifference(third.picture, first.picture), null, 'the picture moved in three frames');
        assert.strictEqual(dump('later').frame, later.frame, 'Shift+Right: the first frame a second on');
        assert.ok(later.time_ns >= third.panel.time_ns + 1e9, 'a second on');
        assert.deepStrictEqual(back.panel, dump('secondBefore'), 'Left: the first frame a second back, as the native run has it');
        assert.strictEqual(firstDifference(back.picture, picture('back')), null, 'the picture a second back');
        assert.match(back.seek, new RegExp(`^seek to frame ${back.panel.frame} took`));
        assert.strictEqual(s.state, 'paused');

        // Space goes on, from the one pause.
        await tab.press('Space');
        await tab.waitFor((f) => Module.page.study.state === 'running' && Module.page.study.last.panel.frame > f + 10,
          back.panel.frame, 60000);
        assert.doesNotMatch((await study()).bar, /Paused/);
        assert.deepStrictEqual(await tab.errors(), []);
      });
    });

    test('one pause: Alt+Pause pauses with the view closed, the view shows that pause, steps from it and Alt+Pause goes on', async () => {
      await withTab(`${server.url}?headless&keys=Enter@3&until=430`, async (tab) => {
        const altPause = () => tab.eval(() => window.dispatchEvent(
          new KeyboardEvent('keydown', { code: 'Pause', key: 'Pause', altKey: true, bubbles: true })));
        await tab.waitFor(() => Module.page.milestones.some((m) => m.text === 'KALVERO.001'), null, 60000);
        await altPause();
        await tab.waitFor(() => Module.page.study.state === 'paused', null, 30000);
        await tab.press('F12');
        await tab.waitFor(() => Module.page.study.last && Module.page.study.last.state === 'paused', null, 30000);
        const paused = await tab.eval(() => Module.page.study.last.panel.frame);
        await tab.press('ArrowRight');
        await tab.waitFor((f) => Module.page.study.state === 'paused' && Module.page.study.last.panel.frame === f + 1,
          paused, 30000);
        // Space with the view open goes on from the pause Alt+Pause made ...
        await tab.press('Space');
        await tab.waitFor((f) => Module.page.study.state === 'running' && Module.page.study.last.panel.frame > f + 5,
          paused, 30000);
        // ... and Space's pause is the one Alt+Pause ends.
        await tab.press('Space');
        await tab.waitFor(() => Module.page.study.state === 'paused', null, 30000);
        await altPause();
        await tab.waitFor(() => Module.page.study.state === 'running', null, 30000);
        assert.deepStrictEqual(await tab.errors(), []);
      });
    });

    test('in a live run a step drops the sound, and the show goes on heard from where it stands', async () => {
      await withTab(server.url, async (tab) => {
        const standing = (f) => Module.page.study.state === 'paused' && Module.page.study.last
          && Module.page.study.last.state === 'paused' && Module.page.study.last.panel.frame !== f;
        const frame = () => tab.eval(() => Module.page.study.last.panel.frame);
        await tab.waitFor(() => window.Module && Module.page && Module.page.running, null, 60000);
        await tab.press('Enter');
        await tab.waitFor(() => Module.page.audioState().played > 4 * 44000, null, 60000);
        await tab.press('F12');
        await tab.press('Space');
        await tab.waitFor(standing, -1, 30000);
        const before = (await state(tab)).audio;
        const paused = await frame();
        // A second on: its sound is not heard.
        await tab.eval(() => document.querySelector('#study [data-action="second"]').click());
        await tab.waitFor(standing, paused, 30000);
        const stepped = await frame();
        assert.ok(stepped >= paused + 70 && stepped <= paused + 71, `a second on: ${paused} to ${stepped}`);
        await tab.press('Space');
        await tab.waitFor((f) => Module.page.study.last.panel.frame > f + 140, stepped, 60000);
        const s = await state(tab);
        assert.strictEqual(s.audio.off, null);
        assert.strictEqual(s.audio.dry, 0, 'the sound never ran dry');
        // A device started afresh, playing from where the show went on.
        assert.ok(s.audio.sent < before.sent && s.audio.played > 0,
          `the device was handed ${s.audio.sent} frames since, ${before.sent} before the pause`);
        assert.deepStrictEqual(await tab.errors(), []);
      });
    });

    test('a link to a paused frame with the memory view: all 256 KB, the page the monitor shows framed', async () => {
      await withTab(`${server.url}?headless&keys=Enter@3&until=60&pause=45&study&view=memory`, async (tab) => {
        await tab.waitFor(() => Module.page.study && Module.page.study.last && Module.page.study.last.state === 'paused', null, 60000);
        const s = await tab.eval(() => ({ view: Module.page.study.last.view, open: Module.page.study.open,
          panel: Module.page.study.last.panel }));
        assert.ok(s.open);
        assert.strictEqual(s.view, 'all 256 KB');
        const shown = await canvasPixels(tab);
        const work = ref.runNative(['--keys', 'Enter@3', '--until', '46', '--study-dump', '45:d']);
        const memory = ref.readPng(path.join(work, 'd', 'memory.png'));
        const panel = JSON.parse(fs.readFileSync(path.join(work, 'd', 'panel.json'), 'utf8'));
        assert.strictEqual(s.panel.frame, panel.frame);
        // Every pixel the native memory picture's but the yellow frame's.
        assert.deepStrictEqual([shown.width, shown.height], [memory.width, memory.height]);
        const framed = [];
        for (let i = 0; i < shown.data.length; i += 4) {
          const yellow = shown.data[i] === 255 && shown.data[i + 1] === 255 && shown.data[i + 2] === 0;
          if (yellow) framed.push(i >> 2);
          else assert.deepStrictEqual([...shown.data.subarray(i, i + 4)], [...memory.data.subarray(i, i + 4)],
            `pixel ${(i >> 2) % shown.width}, ${Math.floor((i >> 2) / shown.width)}`);
        }
        // Its top edge on the row of the latched start address: 80 bytes a
        // line of each plane.
        const rows = framed.map((p) => Math.floor(p / shown.width));
        const top = Math.min(...rows);
        assert.strictEqual(top, Math.floor(panel.video.start / 80));
        assert.ok(framed.filter((p) => Math.floor(p / shown.width) === top).length >= 300, 'a whole top edge');
      });
    });

    test('on a narrow screen the study view is below the picture, and its buttons are large enough for a thumb', async () => {
      const src = encodeURIComponent('/?headless&keys=Enter@3&until=60&pause=45&study');
      await withTab(`${server.url}frame.html?w=360&h=640&src=${src}`, async (tab) => {
        await tab.waitFor(() => {
          const p = document.getElementById('frame').contentWindow.Module?.page;
          return Boolean(p && p.study && p.study.last && p.study.last.state === 'paused');
        }, null, 60000);
        const s = await state(tab, true);
        const boxes = await tab.eval(() => {
          const doc = document.getElementById('frame').contentDocument;
          const study = doc.getElementById('study').getBoundingClientRect();
          const buttons = [...doc.querySelectorAll('#study-keys button')].map((b) => b.getBoundingClientRect());
          return { study: { left: study.left, top: study.top, right: study.right, bottom: study.bottom },
            buttons: buttons.map((b) => [b.width, b.height]) };
        });
        assertLayout(s, 'narrow, with the study view');
        assert.ok(boxes.study.top >= s.canvas.bottom - 0.5, `the panel (top ${boxes.study.top}) is below the picture (bottom ${s.canvas.bottom})`);
        assert.ok(!overlaps(boxes.study, s.barBox), 'the panel is off the bar');
        assert.strictEqual(boxes.buttons.length, 6);
        for (const [w, h] of boxes.buttons) assert.ok(w >= 44 && h >= 40, `a button ${w}x${h}`);
      });
    });
  });
}

