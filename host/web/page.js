// The page around the show (kalvero.js): the canvas at 4:3 with whole-pixel
// scaling, the keys, the sound through an audio worklet, and drive C kept in
// the browser's storage.  The program calls in through Module.page.
'use strict';
(function () {
  // ?headless&keys=Enter@3&until=60&screenshot=12.5&wav=/tmp/show.wav
  const params = new URLSearchParams(location.search);
  const args = [];
  if (params.has('headless')) args.push('--headless');
  for (const name of ['keys', 'until', 'wav']) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  }
  for (const t of params.getAll('screenshot')) args.push('--screenshot', t);

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const context2d = canvas.getContext('2d');
  let image = null;

  // Where a picture of w x h goes in the stage: 4:3, rows scaled by a whole
  // number of device pixels where that fits, else filling the stage at 4:3.
  function place() {
    const ratio = window.devicePixelRatio || 1;
    const areaW = Math.floor(stage.clientWidth * ratio);
    const areaH = Math.floor(stage.clientHeight * ratio);
    const w = canvas.width, h = canvas.height;
    let height = h * Math.floor(Math.min(areaH / h, (areaW * 3) / (4 * h)));
    if (height < h) height = Math.min(areaH, Math.floor((areaW * 3) / 4));
    const width = Math.round((height * 4) / 3);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((areaW - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((areaH - height) / 2) / ratio + 'px';
  }
  window.addEventListener('resize', place);
  document.addEventListener('fullscreenchange', place);
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    e.currentTarget.blur();
    toggleFullscreen();
  });
  place();

  // Sound: browsers start it only after a gesture, so the first key or click
  // opens it; until then the page says what the machine plays is dropped.
  const audio = { unlocked: false, context: null, node: null, ready: false, rate: 0,
                  sent: 0, played: 0, dry: 0, opening: null };
  function openAudio(rate) {
    if (audio.context) audio.context.close();
    audio.ready = false;
    audio.rate = rate;
    audio.sent = 0;
    audio.played = 0;
    audio.dry = 0;
    const context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
    audio.context = context;
    audio.opening = context.audioWorklet.addModule('sound-worklet.js').then(() => {
      if (audio.context !== context) return;
      const node = new AudioWorkletNode(context, 'kalvero-sound', { outputChannelCount: [2] });
      node.port.onmessage = (e) => {
        audio.played = e.data.played;
        audio.dry = e.data.dry;
      };
      node.connect(context.destination);
      audio.node = node;
      audio.ready = true;
      context.resume();
    }).catch((e) => console.warn('no sound: ' + e));
  }
  function unlockAudio() {
    if (audio.unlocked) return;
    audio.unlocked = true;
    hint.textContent = 'Arrow keys, Enter and Escape; Alt+Enter: fullscreen';
    if (audio.context) audio.context.resume();
  }

  // Keys go to the PC by their place on the keyboard.
  function onKey(e, down) {
    unlockAudio();
    if (down && e.altKey && e.code === 'Enter') {
      if (!e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (e.repeat) {  // the PC keyboard repeats by itself
      e.preventDefault();
      return;
    }
    if (!page.running) return;
    const taken = Module.ccall('kalvero_key', 'number', ['string', 'number'], [e.code, down ? 1 : 0]);
    if (taken) e.preventDefault();
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('pointerdown', unlockAudio);

  // One sync at a time; those asked for meanwhile wait for the next.
  let syncing = false;
  let waiting = [];
  function syncNow() {
    syncing = true;
    const done = waiting;
    waiting = [];
    Module.FS.syncfs(false, (err) => {
      if (err) console.warn('drive C not saved to the browser storage: ' + err);
      page.saves++;
      for (const resolve of done) resolve();
      if (waiting.length) syncNow();
      else syncing = false;
    });
  }
  const page = {
    args,
    running: false,
    ended: false,
    status: null,
    virtualMs: 0,
    frames: 0,
    saves: 0,  // times drive C went to the browser's storage
    screenshots: {},
    milestones: [],  // programs starting and ending: { kind, text, ms }

    // What the sound has done: frames sent to the worklet and played there,
    // and render quanta that found no sound while playing.
    audioState() {
      return { unlocked: audio.unlocked, ready: audio.ready, rate: audio.rate,
               sent: audio.sent, played: audio.played, dry: audio.dry };
    },

    showFrame(bytes, w, h) {
      if (canvas.width !== w || canvas.height !== h || !image) {
        canvas.width = w;
        canvas.height = h;
        image = context2d.createImageData(w, h);
        place();
      }
      image.data.set(bytes);
      context2d.putImageData(image, 0, 0);
      page.frames++;
    },
    keepScreenshot(ms, bytes, w, h) {
      page.screenshots[ms] = { width: w, height: h, data: bytes };
    },
    finished(status, ms) {
      page.running = false;
      page.ended = true;
      page.status = status;
      page.virtualMs = ms;
      page.saveStorage();
    },

    // The show directory is read-only, as on a CD: the setup keeps its
    // option file on drive C, which lives in the browser's IndexedDB
    // (emscripten's IDBFS), so it is there on the next visit.
    loadStorage(show, driveC) {
      const fs = Module.FS;
      fs.chmod(show, 0o555);
      fs.mkdir(driveC);
      fs.mount(fs.filesystems.IDBFS, {}, driveC);
      return new Promise((resolve) => {
        fs.syncfs(true, (err) => {
          if (err) console.warn('drive C not read from the browser storage: ' + err);
          page.running = true;
          hint.textContent = audio.unlocked ? hint.textContent
                                            : 'Press a key or click to start the sound';
          resolve();
        });
      });
    },
    saveStorage() {
      page.flushStorage();
    },
    // Resolves once what drive C holds now is in the browser's storage.
    flushStorage() {
      return new Promise((resolve) => {
        waiting.push(resolve);
        if (!syncing) syncNow();
      });
    },

    // The worklet as the machine's sound device.  True once it is up at
    // `rate` (opened paused); false while the page may not sound yet.
    audioOpen(rate) {
      if (!audio.unlocked) return false;
      if (audio.rate !== rate) openAudio(rate);
      return audio.ready;
    },
    // Frames handed over and not yet played.
    audioQueued() {
      return Math.max(0, audio.sent - audio.played);
    },
    // Frames the browser holds once the worklet has played them: its render
    // quantum and the output's latency.
    audioHoldFrames() {
      const c = audio.context;
      return Math.round(128 + ((c.baseLatency || 0) + (c.outputLatency || 0)) * audio.rate);
    },
    audioSetPlaying(playing) {
      if (audio.node) audio.node.port.postMessage({ playing });
    },
    audioClose() {
      if (audio.context) audio.context.close();
      audio.context = null;
      audio.node = null;
      audio.ready = false;
      audio.rate = 0;
    },
    audioPlay(samples, channels) {
      if (!audio.ready) return;
      audio.node.port.postMessage({ samples: samples.slice(), channels });
      audio.sent += samples.length / channels;
    },
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && page.running) page.saveStorage();
  });

  window.Module = {
    arguments: args,
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
