// Benchmark: the page against the native build on this machine.
//   - speed: the whole show headless, virtual seconds per wall second, in
//     headless Chromium and natively, and their ratio;
//   - CPU share: the browser's processes while the page plays the show in
//     real time (after Enter), as a share of one core.
// Reports figures only.  Run: node bench/web/page_speed.js [seconds of real-time play]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('../../tests/web/harness');
const ref = require('../../tests/web/reference');

const kTicks = 100;  // clock ticks a second, as /proc counts them (USER_HZ)

// CPU seconds of this process's descendants (the browser and its helpers).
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
  let total = 0;
  for (const pid of mine) total += cpu.get(pid) || 0;
  return total;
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

  const live = await h.launch();
  const { page: player } = await h.open(live.context, server.url);
  await player.waitForFunction(() => window.Module && Module.page && Module.page.frames > 70, null, { timeout: 60000 });
  await player.keyboard.press('Enter');
  await player.waitForTimeout(3000);
  const cpu0 = childCpuSeconds();
  t0 = process.hrtime.bigint();
  const frames0 = await player.evaluate(() => Module.page.frames);
  await player.waitForTimeout(playSeconds * 1000);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const cpu = childCpuSeconds() - cpu0;
  const frames = (await player.evaluate(() => Module.page.frames)) - frames0;
  const sound = await player.evaluate(() => Module.page.audioState());
  await live.context.close();
  server.close();

  const nativeRate = virtualSeconds / nativeWall;
  const webRate = virtualSeconds / webWall;
  console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores`);
  console.log(`whole show, ${virtualSeconds.toFixed(1)} virtual s, headless:`);
  console.log(`  native   ${nativeWall.toFixed(2)} s wall  ${nativeRate.toFixed(1)} virtual s per wall s`);
  console.log(`  page     ${webWall.toFixed(2)} s wall  ${webRate.toFixed(1)} virtual s per wall s`);
  console.log(`  page / native speed: ${(webRate / nativeRate).toFixed(2)}`);
  console.log(`playing in real time for ${wall.toFixed(1)} s: ${(frames / wall).toFixed(1)} frames shown a second,`);
  console.log(`  browser CPU ${(100 * cpu / wall).toFixed(1)} % of one core; sound ${sound.rate} Hz, ${sound.played} frames played, ${sound.dry} render quanta ran dry`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
