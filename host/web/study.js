// The study view's half in the page: the panel beside the canvas (below it
// on a narrow screen), its keys and its buttons.  The program sends the panel
// of the moment shown (Module.page.study.show); the keys and buttons go back
// as actions (kalvero_study), the same as the native view's keys.
'use strict';
(function () {
  const page = window.Module.page;
  const panel = document.getElementById('study');
  const stateLine = document.getElementById('study-state');
  const linesBox = document.getElementById('study-lines');
  const programNote = document.getElementById('study-program-note');
  const sceneNote = document.getElementById('study-scene-note');
  const seekLine = document.getElementById('study-seek');
  const swatches = document.getElementById('study-palette');
  const entryLine = document.getElementById('study-entry');
  const swatchContext = swatches.getContext('2d');
  const kSwatch = 14;
  let hovered = null;

  const study = {
    open: false,
    state: 'running',  // the run's one pause: running, paused or stepping
    last: null,        // the panel last shown: { state, view, lines, panel, seek }
    shown: 0,          // panels shown, for watchers

    act(action) {
      if (!page.running) return false;
      const taken = Module.ccall('kalvero_study', 'number', ['string'], [action]) !== 0;
      if (taken) page.wake();
      return taken;
    },
    setOpen(open) {
      study.open = open;
      document.body.classList.toggle('study', open);
      panel.hidden = !open;
      document.getElementById('study-button').setAttribute('aria-pressed', String(open));
    },
    pauseChanged(state) {
      study.state = state;
      page.setStudyNote(state === 'running' ? '' : state === 'paused' ? 'Paused' : 'Stepping');
      if (study.last) showState(study.last.view);
    },
    show(data) {
      study.last = data;
      study.shown++;
      showState(data.view);
      linesBox.textContent = data.lines.join('\n');
      programNote.textContent = data.panel.program_note || '';
      sceneNote.textContent = data.panel.scene_note || '';
      seekLine.textContent = data.seek;
      drawPalette(data.panel.palette);
    },
  };
  page.study = study;

  function showState(view) {
    stateLine.textContent = 'STUDY VIEW  ' + study.state + '  view: ' + view;
  }
  const to8 = (v) => Math.floor(((v & 63) * 255 + 31) / 63);
  function drawPalette(dac) {
    for (let i = 0; i < 256; i++) {
      swatchContext.fillStyle = `rgb(${to8(dac[3 * i])},${to8(dac[3 * i + 1])},${to8(dac[3 * i + 2])})`;
      swatchContext.fillRect((i % 16) * kSwatch, Math.floor(i / 16) * kSwatch, kSwatch - 1, kSwatch - 1);
    }
    showEntry();
  }
  function showEntry() {
    const dac = study.last && study.last.panel.palette;
    if (hovered === null || !dac) {
      entryLine.textContent = 'palette: point at a swatch for its colour';
      return;
    }
    entryLine.textContent = `palette entry ${hovered}: red ${dac[3 * hovered]} green ` +
      `${dac[3 * hovered + 1]} blue ${dac[3 * hovered + 2]}`;
  }
  swatches.addEventListener('pointermove', (e) => {
    const r = swatches.getBoundingClientRect();
    const x = Math.floor(((e.clientX - r.left) * swatches.width) / r.width / kSwatch);
    const y = Math.floor(((e.clientY - r.top) * swatches.height) / r.height / kSwatch);
    hovered = x >= 0 && x < 16 && y >= 0 && y < 16 ? y * 16 + x : null;
    showEntry();
  });
  swatches.addEventListener('pointerleave', () => {
    hovered = null;
    showEntry();
  });

  // The view's keys, taken before the PC's: F12 and Alt+Pause always, the
  // rest while the view is open.  Neither their press nor their release
  // reaches the PC.
  function actionOf(e) {
    if (e.code === 'F12') return 'view';
    if (e.code === 'Pause' && e.altKey) return 'pause';
    if (!study.open) return null;
    switch (e.code) {
      case 'Space': return 'pause';
      case 'ArrowRight': return e.shiftKey ? 'second' : 'frame';
      case 'ArrowLeft': return 'back';
      case 'Home': return 'start';
      case 'KeyM': return 'memory';
      default: return null;
    }
  }
  const kRepeats = new Set(['frame', 'second']);
  function onKey(e, down) {
    const action = actionOf(e);
    if (!action) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (down && (!e.repeat || kRepeats.has(action))) study.act(action);
  }
  window.addEventListener('keydown', (e) => onKey(e, true), true);
  window.addEventListener('keyup', (e) => onKey(e, false), true);

  // The same actions by button, for touch and the mouse.
  document.getElementById('study-button').addEventListener('click', (e) => {
    e.currentTarget.blur();
    study.act('view');
  });
  for (const button of panel.querySelectorAll('button[data-action]')) {
    button.addEventListener('click', (e) => {
      e.currentTarget.blur();
      study.act(button.dataset.action);
    });
  }
})();
