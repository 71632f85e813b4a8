// Benchmark: the page against the native build on this machine.
//   - speed: the whole show headless, virtual seconds per wall second, in
//     headless Chromium and natively, and their ratio;
//   - CPU share while the page plays the show in real time (after Enter):
//     the renderer, the GPU process and the whole browser, as shares of one
//     core, beside the native window's over the same span of the show
//     (bench/host/show_cpu_use.sh: the program, X server and sound server);
//   - a phone's speed: the same under Chromium's CPU throttling at 6x
//     (DevTools' Emulation.setCPUThrottlingRate): pictures a second, pictures
//     whose turn passed unseen, render quanta that found no sound.
// Reports figures only.  Run: node bench/web/page_speed.js [seconds of real-time play]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('../../tests/web/harness');
const ref = require('../../tests/web/reference');

const kTicks = 100;  // clock ticks a second, as /proc counts them (USER_HZ)

// CPU seconds of this process's descendants (the browser and its helpers),
// in all and by Chromium's process type (--type=renderer, --type=gpu-process).
function childCpuSeconds() {
  const parents = new Map();
  const cpu = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(pid, fields[1]);
      cpu.set(pid, (Number(fields[11]) + Number(fields[12])) / kTicks);
    } catch { /* gone */ }
  }
  const mine = new Set([String(process.pid)]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, ppid] of parents) {
      if (!mine.has(pid) && mine.has(ppid)) { mine.add(pid); grew = true; }
    }
  }
  mine.delete(String(process.pid));
  const total = { all: 0, renderer: 0, gpu: 0 };
  for (const pid of mine) {
    const seconds = cpu.get(pid) || 0;
    total.all += seconds;
    let type = '';
    try {
      type = (/--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8')) || [])[1] || '';
    } catch { /* gone */ }
    if (type === 'renderer') total.renderer += seconds;
    if (type === 'gpu-process') total.gpu += seconds;
  }
  return total;
}

// Plays the show in real time from RUN DEMO for `seconds`, the CPU slowed
// `throttle` times; what the browser spent and how the show went.
async function play(url, seconds, throttle) {
  const live = await h.launch();
  try {
    const { page } = await h.open(live.context, url);
    if (throttle > 1) {
      const devtools = await live.context.newCDPSession(page);
      await devtools.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    }
    await page.waitForFunction(() => window.Module && Module.page && Module.page.frames > 70, null, { timeout: 120000 });
    await page.keyboard.press('Enter');
    await page.waitForTimeout(3000);
    const counts = () => page.evaluate(() => ({ frames: Module.page.frames, draws: Module.page.draws,
                                                 skipped: Module.page.skipped, late: Module.page.latestMs,
                                                 ...Module.page.audioState() }));
    await page.evaluate(() => { Module.page.latestMs = 0; });
    const before = await counts();
    const cpu0 = childCpuSeconds();
    const t0 = process.hrtime.bigint();
    await page.waitForTimeout(seconds * 1000);
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const cpu1 = childCpuSeconds();
    const after = await counts();
    const share = (k) => (100 * (cpu1[k] - cpu0[k])) / wall;
    return {
      wall, renderer: share('renderer'), gpu: share('gpu'), all: share('all'),
      frames: (after.frames - before.frames) / wall, draws: (after.draws - before.draws) / wall,
      skipped: after.skipped - before.skipped, late: after.late, dry: after.dry - before.dry,
      played: (after.played - before.played) / after.rate, rate: after.rate, kind: after.kind,
    };
  } finally {
    await live.context.close();
  }
}

// The CPU shares are left out under throttling: there the renderer's CPU
// time counts the throttling itself (near a whole core, whatever the page does).
function printPlay(what, r, cpu = true) {
  console.log(`${what}, ${r.wall.toFixed(1)} s of the show from RUN DEMO:`);
  if (cpu) console.log(`  renderer ${r.renderer.toFixed(2)} % + GPU process ${r.gpu.toFixed(2)} % = ` +
              `${(r.renderer + r.gpu).toFixed(2)} % of one core (whole browser ${r.all.toFixed(2)} %)`);
  console.log(`  ${r.frames.toFixed(1)} pictures a second in their turn, ${r.draws.toFixed(1)} drawn anew, ` +
              `${r.skipped} passed over, the latest ${r.late.toFixed(1)} ms after its moment; sound ${r.kind} ${r.rate} Hz, ${r.played.toFixed(1)} s played, ` +
              `${r.dry} render quanta found none`);
}

(async () => {
  const playSeconds = Number(process.argv[2] || 30);
  const server = await h.serve(ref.webDir);

  let t0 = process.hrtime.bigint();
  const work = ref.runNative(['--keys', 'Enter@3']);
  const nativeWall = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.rmSync(work, { recursive: true, force: true });

  const { context } = await h.launch();
  const { page } = await h.open(context, `${server.url}?headless&keys=Enter@3`);
  await page.waitForFunction(() => window.Module && Module.page && Module.page.running, null, { timeout: 60000 });
  t0 = process.hrtime.bigint();
  await page.waitForFunction(() => Module.page.ended, null, { timeout: 600000, polling: 100 });
  const webWall = Number(process.hrtime.bigint() - t0) / 1e9;
  const virtualSeconds = (await page.evaluate(() => Module.page.virtualMs)) / 1000;
  await context.close();

  const real = await play(server.url, playSeconds, 1);
  const phone = await play(server.url, playSeconds, 6);
  server.close();
  // The native window over the show's start, RUN DEMO at 3 s as in the page.
  let nativeWindow = '';
  try {
    nativeWindow = execFileSync(path.join(__dirname, '../host/show_cpu_use.sh'),
                                [ref.kalvero, String(playSeconds + 6)], { encoding: 'utf8' });
  } catch (e) {
    nativeWindow = `(not measured: ${String(e.message).split('\n')[0]})\n`;
  }

  const nativeRate = virtualSeconds / nativeWall;
  const webRate = virtualSeconds / webWall;
  console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores`);
  console.log(`whole show, ${virtualSeconds.toFixed(1)} virtual s, headless:`);
  console.log(`  native   ${nativeWall.toFixed(2)} s wall  ${nativeRate.toFixed(1)} virtual s per wall s`);
  console.log(`  page     ${webWall.toFixed(2)} s wall  ${webRate.toFixed(1)} virtual s per wall s`);
  console.log(`  page / native speed: ${(webRate / nativeRate).toFixed(2)}`);
  printPlay('the page playing in real time', real);
  console.log(`the native window, the show's first ${playSeconds + 6} s (RUN DEMO at 3 s):`);
  process.stdout.write(nativeWindow.replace(/^(?=.)/gm, '  '));
  printPlay("the page at a phone's speed (CPU throttled 6x)", phone, false);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
