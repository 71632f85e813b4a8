// The page around the show (kalvero.js): the canvas at 4:3, the keys (and
// on-screen keys for touch), the sound through an audio worklet or a fallback,
// drive C kept in the browser's storage, and a bar that says what the visitor
// needs to know.  The program calls in through Module.page.
'use strict';
(function () {
  // ?headless&keys=Enter@3&until=60&screenshot=12.5&wav=/tmp/show.wav
  const params = new URLSearchParams(location.search);
  const args = [];
  if (params.has('headless')) args.push('--headless');
  for (const name of ['keys', 'until', 'wav', 'pause']) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  }
  // A moment with the study view: ?pause=45.2&study&view=memory
  if (params.has('study')) args.push('--study');
  if (params.has('view')) args.push('--study-view', params.get('view'));
  for (const t of params.getAll('screenshot')) args.push('--screenshot', t);
  // A moment to start at: #emblem, #KALVERO.005 or #t=180.
  let link = location.hash.slice(1);
  try {
    link = decodeURIComponent(link);
  } catch (e) {
    // Not percent-encoded text: the program says the link names nothing.
  }
  if (link) args.push('--link', link);
  window.addEventListener('hashchange', () => location.reload());

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const message = document.getElementById('message');
  const context2d = canvas.getContext('2d');
  const linkBox = document.getElementById('link-text');
  linkBox.addEventListener('blur', () => {
    linkBox.hidden = true;
    setNote('link', '');
  });
  document.getElementById('link').addEventListener('click', (e) => {
    e.currentTarget.blur();
    page.copyLink();
  });
  let image = null;
  let wakeMachine = null;  // ends the machine's sleep (page.sleep) early

  // The bar: one line, what to do now and what the visitor should know
  // (no sound, settings not kept); CSS shortens it, it never wraps.
  const bar = { hint: 'Loading...', notes: new Map() };
  function showBar() {
    hint.textContent = [bar.hint, ...bar.notes.values()].join(' \u00b7 ');
    hint.title = hint.textContent;
  }
  function setHint(text) {
    bar.hint = text;
    showBar();
  }
  function setNote(kind, text) {
    if (text) bar.notes.set(kind, text);
    else bar.notes.delete(kind);
    showBar();
  }
  // Something the show cannot go on without: said on the page itself.
  function fail(text) {
    if (page.failure) return;
    page.failure = text;
    message.textContent = text;
    message.hidden = false;
    setHint('The show cannot run here; reload to try again');
  }

  // Where a picture of w x h goes in the stage, as the native window places
  // it: 4:3, rows scaled by a whole number of device pixels where that still
  // gives every column a pixel, else filling the stage at 4:3.  Shown
  // narrower than it is (text mode in a small window) it is smoothed, so no
  // column is dropped.
  function place() {
    const ratio = window.devicePixelRatio || 1;
    const areaW = Math.floor(stage.clientWidth * ratio);
    const areaH = Math.floor(stage.clientHeight * ratio);
    const w = canvas.width, h = canvas.height;
    let height = Math.min(areaH, Math.floor((areaW * 3) / 4));
    if (height >= h) {
      const whole = height - (height % h);
      if (Math.floor((whole * 4) / 3) >= w) height = whole;
    }
    const width = Math.floor((height * 4) / 3);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((areaW - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((areaH - height) / 2) / ratio + 'px';
    canvas.classList.toggle('smooth', width < w);
  }
  // Any change of the stage's size: the window, fullscreen, the touch keys.
  if (window.ResizeObserver) new ResizeObserver(place).observe(stage);
  window.addEventListener('resize', place);
  document.addEventListener('fullscreenchange', place);
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    e.currentTarget.blur();
    toggleFullscreen();
  });

  // Touch: where the pointer is coarse (or once the visitor touches the
  // page) the keys the show takes are on screen, beside or below the picture.
  function showTouchKeys() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    place();
  }
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showTouchKeys();
  place();

  // Sound: browsers start it only after a gesture, so the first key or tap
  // opens it.  An audio worklet plays it where the page is a secure context,
  // a ScriptProcessorNode elsewhere; without either the show runs silent and
  // the bar says why.
  const kWorkletChunk = 512;   // what the worklet is seen to take per report
  const kFallbackChunk = 2048; // the fallback's block
  const audio = {
    unlocked: false, context: null, device: null, kind: null, rate: 0,
    sent: 0, played: 0, dry: 0, waiting: [], playing: false, wantPlaying: false, capture: false,
    steady: false, renders: [],  // when the output's reports came, and what it had made
    progress: null,  // how far it has played (sound-progress.js)
    off: null,  // why there is no sound
  };
  function soundOff(why) {
    if (audio.off) return;
    audio.off = why;
    setNote('sound', 'No sound: ' + why);
  }
  // An output may stall as it starts and then make what it missed at once
  // (WebKitGTK's: a second or more, then as much at once): had the sound
  // begun, that would be a gap.  The queue starts playing once the output has
  // made sound at its rate (within 30 %) for the last quarter of a second,
  // reporting without a pause.
  const kSteadySeconds = 0.25;
  const kLongestPause = 100;  // ms between reports (the fallback's: 46)
  function checkSteady(rendered, now) {
    const renders = audio.renders;
    renders.push({ now, rendered });
    while (renders.length > 2 && now - renders[1].now >= kSteadySeconds * 1000) renders.shift();
    const first = renders[0];
    const wall = (now - first.now) / 1000;
    const made = (rendered - first.rendered) / audio.rate;
    if (wall < kSteadySeconds || Math.abs(made - wall) > 0.3 * wall) return;
    for (let i = 1; i < renders.length; i++) {
      if (renders[i].now - renders[i - 1].now > kLongestPause) return;
    }
    audio.steady = true;
    if (audio.wantPlaying) setPlaying(true);
  }
  function report(played, dry, rendered) {
    const now = performance.now();
    if (!audio.steady) checkSteady(rendered, now);
    audio.progress.report(played, now);
    audio.played = played;
    audio.dry = dry;
  }
  function setPlaying(playing) {
    audio.playing = playing;
    send({ playing });
  }
  function send(message) {
    if (audio.device) audio.device.post(message);
    else audio.waiting.push(message);
  }
  function deviceUp(context, device) {
    if (audio.context !== context) return;
    audio.device = device;
    for (const m of audio.waiting) device.post(m);
    audio.waiting = [];
    context.resume().catch(() => {});
  }
  function openWorklet(context) {
    return context.audioWorklet.addModule('sound-queue.js')
      .then(() => context.audioWorklet.addModule('sound-worklet.js'))
      .then(() => {
        const node = new AudioWorkletNode(context, 'kalvero-sound', { outputChannelCount: [2] });
        node.port.onmessage = (e) => {
          if (audio.context !== context) return;
          if ('played' in e.data) report(e.data.played, e.data.dry, e.data.rendered);
          if (e.data.captured && audio.onCaptured) audio.onCaptured(e.data.captured);
        };
        node.connect(context.destination);
        return { post: (m) => node.port.postMessage(m), node };
      });
  }
  function openFallback(context) {
    const queue = new window.KalveroSoundQueue();
    const node = context.createScriptProcessor(kFallbackChunk, 0, 2);
    node.onaudioprocess = (e) => {
      if (audio.context !== context) return;
      const out = e.outputBuffer;
      queue.fill(out.getChannelData(0), out.numberOfChannels > 1 ? out.getChannelData(1) : null);
      report(queue.played, queue.dry, queue.rendered);
    };
    node.connect(context.destination);
    return {
      node,
      post: (m) => {
        if (m.send) audio.onCaptured(queue.captured());
        else queue.take(m);
      },
    };
  }
  function openAudio(rate) {
    closeAudio();
    audio.rate = rate;
    audio.progress = new window.KalveroSoundProgress(rate);
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      soundOff('this browser has no Web Audio');
      return;
    }
    let context;
    try {
      context = new Context({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      soundOff('the browser cannot open sound at ' + rate + ' Hz');
      return;
    }
    audio.context = context;
    // Running at once: some engines load a worklet only into a running context.
    context.resume().catch(() => {});
    const worklet = window.isSecureContext && context.audioWorklet && window.AudioWorkletNode;
    audio.kind = worklet ? 'worklet' : 'fallback';
    const opening = worklet ? openWorklet(context) : Promise.resolve(openFallback(context));
    opening
      .catch(() => {
        audio.kind = 'fallback';
        return openFallback(context);
      })
      .then((device) => deviceUp(context, device))
      .catch((e) => soundOff('the sound device did not open (' + e + ')'));
    context.onstatechange = () => {
      if (audio.context === context && context.state === 'closed') soundOff('the browser closed it');
    };
    if (audio.capture) send({ capture: true });
  }
  function closeAudio() {
    if (audio.context) audio.context.close().catch(() => {});
    Object.assign(audio, { context: null, device: null, kind: null, rate: 0, sent: 0, played: 0,
                           dry: 0, waiting: [], playing: false, wantPlaying: false,
                           steady: false, renders: [], progress: null });
  }
  function unlockAudio() {
    if (audio.unlocked) return;
    audio.unlocked = true;
    if (page.running && !page.over) setHint(runningHint());
    if (audio.context) audio.context.resume().catch(() => {});
  }
  function runningHint() {
    return document.body.classList.contains('touch')
      ? 'Up, Down, Enter and Esc below the picture'
      : 'Arrow keys, Enter and Escape; Alt+Enter: fullscreen';
  }

  // Keys go to the PC by their place on the keyboard.
  function pcKey(code, down) {
    if (!page.running) return false;
    const taken = Module.ccall('kalvero_key', 'number', ['string', 'number'], [code, down ? 1 : 0]) !== 0;
    if (taken && wakeMachine) wakeMachine();
    return taken;
  }
  function onKey(e, down) {
    if (e.target === linkBox) return;
    unlockAudio();
    // Alt+L: a link to this moment (neither press nor release reaches the PC).
    if (e.altKey && e.code === 'KeyL') {
      if (down && !e.repeat) page.copyLink();
      e.preventDefault();
      return;
    }
    if (down && page.linkProblem && !page.failure) message.hidden = true;
    if (down && e.altKey && e.code === 'Enter') {
      if (!e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (e.repeat) {  // the PC keyboard repeats by itself
      e.preventDefault();
      return;
    }
    if (pcKey(e.code, down)) e.preventDefault();
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  // A touch (or a click) opens the sound too; at the end it plays the show again.
  function onPointer(e) {
    if (e.pointerType === 'touch') showTouchKeys();
    if (page.linkProblem && !page.failure) message.hidden = true;
    unlockAudio();
    if (page.over && !e.target.closest('#keys, #bar, #study')) {
      pcKey('Enter', true);
      pcKey('Enter', false);
    }
  }
  window.addEventListener('pointerdown', onPointer);
  window.addEventListener('touchstart', showTouchKeys, { passive: true });
  for (const button of document.querySelectorAll('#keys button')) {
    const code = button.dataset.code;
    let held = false;
    const release = () => {
      if (held) pcKey(code, false);
      held = false;
    };
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      unlockAudio();
      if (held) return;
      held = pcKey(code, true);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('pointerleave', release);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // Drive C: in the browser's IndexedDB where it can be (emscripten's IDBFS),
  // else in memory, and the bar says the settings last this visit only.
  // One sync at a time; those asked for meanwhile wait for the next.
  const storage = { kept: false, syncing: false, waiting: [] };
  const kStorageWait = 3000;  // ms the browser's storage has to answer
  function storageLost(why) {
    storage.kept = false;
    setNote('storage', 'Settings last for this visit only (' + why + ')');
  }
  function syncNow() {
    storage.syncing = true;
    const done = storage.waiting;
    storage.waiting = [];
    const finish = () => {
      page.saves++;
      for (const resolve of done) resolve();
      if (storage.waiting.length) syncNow();
      else storage.syncing = false;
    };
    if (!storage.kept) {
      finish();
      return;
    }
    let answered = false;
    const saved = (why) => {
      if (answered) return;
      answered = true;
      if (why) storageLost(why);
      finish();
    };
    setTimeout(() => saved("the browser's storage does not answer"), kStorageWait);
    try {
      Module.FS.syncfs(false, (err) => saved(err && 'the browser refused to store them'));
    } catch (e) {
      saved('the browser refused to store them');
    }
  }

  const page = {
    args,
    running: false,
    ended: false,
    over: false,     // the show has ended; its last picture stays
    status: null,
    failure: null,   // what kept the show from loading or running
    virtualMs: 0,
    frames: 0,       // pictures shown in their turn, drawn or standing
    draws: 0,        // pictures drawn on the canvas (a new picture)
    skipped: 0,      // pictures made but never shown (their turn passed)
    latestMs: 0,     // the latest a picture was shown after its moment was heard
    saves: 0,        // times drive C went to the browser's storage
    screenshots: {},
    milestones: [],  // programs starting and ending: { kind, text, ms }
    lastReport: '',

    // What the sound does: frames sent to the device and played there, and
    // blocks that found no sound while playing.
    audioState() {
      return { unlocked: audio.unlocked, ready: !!audio.device, kind: audio.kind, rate: audio.rate,
               sent: audio.sent, played: audio.played, dry: audio.dry, off: audio.off };
    },
    // Keeps a copy of what the sound device hands the output from now on.
    captureSound() {
      audio.capture = true;
      send({ capture: true });
    },
    // What it handed the output since, as interleaved 16-bit stereo.
    capturedSound() {
      return new Promise((resolve) => {
        audio.onCaptured = resolve;
        send({ send: true });
      });
    },
    storageKept() {
      return storage.kept;
    },

    momentMs: 0,     // the time of the picture on screen
    showFrame(bytes, w, h, ms) {
      page.momentMs = ms;
      if (canvas.width !== w || canvas.height !== h || !image) {
        canvas.width = w;
        canvas.height = h;
        image = context2d.createImageData(w, h);
        place();
      }
      image.data.set(bytes);
      context2d.putImageData(image, 0, 0);
      page.draws++;
      page.frames++;
    },
    pictureStands(ms) {
      page.momentMs = ms;
      page.frames++;
    },
    // The machine's wait: the browser's turn for up to `ms`, ended early by
    // a key for the machine.
    sleep(ms) {
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          wakeMachine = null;
          resolve();
        };
        const timer = setTimeout(done, ms);
        wakeMachine = done;
      });
    },
    // Ends the machine's wait now (the study view's keys and buttons).
    wake() {
      if (wakeMachine) wakeMachine();
    },
    framesSkipped(n) {
      page.skipped += n;
    },
    pictureLate(ms) {
      page.latestMs = Math.max(page.latestMs, ms);
    },
    keepScreenshot(ms, bytes, w, h) {
      page.screenshots[ms] = { width: w, height: h, data: bytes };
    },
    // The show has ended and its last picture stays until a key or a tap.
    showOver() {
      page.over = true;
      setHint('The show is over. Press a key or tap to see it again');
    },
    finished(status, ms) {
      page.running = false;
      page.ended = true;
      page.status = status;
      page.virtualMs = ms;
      if (status !== 0) fail('The show stopped: ' + (page.lastReport || 'status ' + status));
      const saved = page.flushStorage();
      if (page.over) saved.then(() => location.reload());
    },
    soundOff(why) {
      soundOff(audio.off || why);
      closeAudio();
    },

    loadStorage(show, driveC) {
      const fs = Module.FS;
      fs.chmod(show, 0o555);
      fs.mkdir(driveC);
      const ready = () => {
        page.running = true;
        page.startedAt = performance.now();
        setHint(audio.unlocked ? runningHint() : 'Press a key or tap to start the sound');
      };
      if (!window.indexedDB) {
        storageLost('this browser keeps no storage');
        ready();
        return Promise.resolve();
      }
      fs.mount(fs.filesystems.IDBFS, {}, driveC);
      return new Promise((resolve) => {
        let answered = false;
        const done = (err, why) => {
          if (answered) return;
          answered = true;
          storage.kept = !err;
          if (err) storageLost(why || 'the browser keeps no storage for this page');
          ready();
          resolve();
        };
        // A database another page holds open may never answer.
        setTimeout(() => done(true, "the browser's storage does not answer"), kStorageWait);
        try {
          fs.syncfs(true, (err) => done(err));
        } catch (e) {
          done(e);
        }
      });
    },
    saveStorage() {
      page.flushStorage();
    },
    // Resolves once what drive C holds now is in the browser's storage (or
    // at once where it stays in memory).
    flushStorage() {
      return new Promise((resolve) => {
        storage.waiting.push(resolve);
        if (!storage.syncing) syncNow();
      });
    },

    // The sound device for the machine.  True once it is opened (paused) at
    // `rate`: what is sent meanwhile waits for the device to come up.
    audioOpen(rate) {
      if (!audio.unlocked || audio.off) return false;
      if (audio.rate !== rate) openAudio(rate);
      return !!audio.context && !audio.off;
    },
    // The device is opened but its output does not run steadily yet.
    audioStarting() {
      return !!audio.context && !audio.steady;
    },
    // Frames the device takes at a time, as the clock sees it.
    audioChunkFrames() {
      return audio.kind === 'fallback' ? kFallbackChunk : kWorkletChunk;
    },
    // Frames handed over and not yet played.
    audioQueued() {
      const played = audio.progress ? audio.progress.playedAt(performance.now(), audio.sent, audio.playing) : 0;
      return Math.max(0, audio.sent - played);
    },
    // Frames the browser holds once the device has played them: a render
    // quantum (the fallback: a second block) and the output's latency.
    audioHoldFrames() {
      const c = audio.context;
      const held = audio.kind === 'fallback' ? kFallbackChunk : 128;
      return Math.round(held + ((c.baseLatency || 0) + (c.outputLatency || 0)) * audio.rate);
    },
    audioSetPlaying(playing) {
      audio.wantPlaying = playing;
      if (!playing || audio.steady) setPlaying(playing);
    },
    // Lets the device go with all it holds (a step or a seek ran unheard).
    audioReset() {
      closeAudio();
    },
    // A link that names no moment: the show runs from the start.
    linkRefused(why) {
      page.linkProblem = 'This link names no moment of the show (' + why + '): the show from the start';
      message.textContent = page.linkProblem;
      message.hidden = false;
    },
    linkProblem: null,
    startedAt: 0,      // when the program began its run (performance.now())
    reachedIn: null,   // ms from then to the moment a link names
    momentReached() {
      page.reachedIn = performance.now() - page.startedAt;
      console.log('the link\'s moment reached in ' + (page.reachedIn / 1000).toFixed(2) + ' s');
    },
    // A link to the moment on screen; with the study view open or paused,
    // the view's state too.
    linkToNow() {
      // To the millisecond: the first frame at or after it is the one on screen.
      const t = (Math.floor(page.momentMs) / 1000).toString();
      const study = page.study;
      const query = [];
      if (study && study.state !== 'running') query.push('pause=' + t);
      if (study && study.open) {
        query.push('study');
        const view = study.last && { 'the four planes': 'planes', 'all 256 KB': 'memory' }[study.last.view];
        if (view) query.push('view=' + view);
      }
      return location.origin + location.pathname + (query.length ? '?' + query.join('&') : '') + '#t=' + t;
    },
    // Copies that link, or shows it to be selected where the browser lets
    // no page write the clipboard.
    copyLink() {
      const text = page.linkToNow();
      const showIt = () => {
        linkBox.value = text;
        linkBox.hidden = false;
        linkBox.focus();
        linkBox.select();
        setNote('link', 'The link is selected: copy it');
      };
      page.copiedLink = text;
      if (!navigator.clipboard || !navigator.clipboard.writeText) {
        showIt();
        return;
      }
      navigator.clipboard.writeText(text).then(() => setNote('link', 'Link copied'), showIt);
    },
    copiedLink: null,
    // The study view's pause, in the bar.
    setStudyNote(text) {
      setNote('study', text);
    },
    audioPlay(samples, channels) {
      if (!audio.context) return;
      send({ samples: samples.slice(), channels });
      audio.sent += samples.length / channels;
    },
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && page.running) page.saveStorage();
  });
  // A program, data or script that cannot be loaded.
  window.addEventListener('error', (e) => {
    if (page.running || page.ended) return;
    const target = e.target && e.target.src;
    if (target) fail('The show could not load: ' + target.split('/').pop() + ' is missing');
    else fail('The show could not load: ' + (e.message || e.error));
  }, true);
  window.addEventListener('unhandledrejection', (e) => {
    if (!page.running && !page.ended) fail('The show could not load: ' + e.reason);
  });

  // Kept for offline visits and a home screen: browsers run service workers
  // only in a secure context; elsewhere the page is fetched each time.
  if (window.isSecureContext && 'serviceWorker' in navigator) {
    navigator.serviceWorker.register('offline-worker.js').catch((e) => console.warn('not kept offline: ' + e));
  }

  window.Module = {
    arguments: args,
    page,
    print: (text) => console.log(text),
    printErr: (text) => {
      page.lastReport = text.replace(/^kalvero: /, '');
      console.warn(text);
    },
    onAbort: (what) => {
      const text = String(what || '');
      if (/wasm/i.test(text)) fail('The show could not load: its program (kalvero.wasm) is missing or damaged');
      else fail('The show could not load: ' + text);
    },
  };
  showBar();
})();
