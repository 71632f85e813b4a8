// How far the sound device has played, as the page counts it from reports
// that come in steps of different engines' shapes: at 70 pictures a second,
// each picture is due in its own turn of the page, none passed over.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const SoundProgress = require('../../host/web/sound-progress');

const kRate = 44000;
const kFrame = kRate / 70;   // sound frames per picture
const kWake = 4;             // ms between the page's turns, at most

// A device playing at kRate from 0 ms that reports `block` frames in
// `together` reports at once, each `block / together` apart, each report
// late by up to `jitter` ms (repeating pattern, no randomness).
function reports({ block, together, jitter, seconds }) {
  const list = [];
  const lateness = [0, 0.6, 0.2, 1, 0.4];
  for (let k = 1; (k * block) / kRate < seconds; k++) {
    const at = ((k * block) / kRate) * 1000 + jitter * lateness[k % lateness.length];
    for (let j = 1; j <= together; j++) list.push({ at: at + j * 0.1, played: (k - 1) * block + (j * block) / together });
  }
  return list;
}

const kDevices = [
  { name: 'Chromium: 512 frames every 11.6 ms', block: 512, together: 1, jitter: 2 },
  { name: 'Firefox: 1024 frames at once, every 15 to 30 ms', block: 1024, together: 1, jitter: 8 },
  { name: 'WebKitGTK: four reports of 512 at once', block: 2048, together: 4, jitter: 4 },
];

for (const device of kDevices) {
  test(`every picture is due in its own turn with ${device.name}`, () => {
    const seconds = 2;
    const list = reports({ ...device, seconds });
    const progress = new SoundProgress(kRate);
    const sent = seconds * kRate;  // the machine keeps ahead
    let next = 0;
    let lastEstimate = 0;
    let shownUpTo = -1;
    let passedOver = 0;
    let reported = 0;
    for (let now = 0; now < seconds * 1000 - 50; now += kWake) {
      while (next < list.length && list[next].at <= now) {
        progress.report(list[next].played, list[next].at);
        reported = list[next].played;
        next++;
      }
      const played = progress.playedAt(now, sent, true);
      assert.ok(played >= lastEstimate, `never back: ${played} after ${lastEstimate} at ${now} ms`);
      assert.ok(played <= reported + device.block, `at most a step past the last report at ${now} ms`);
      lastEstimate = played;
      // From the device's first report on (before it, nothing is known).
      const due = Math.floor(played / kFrame);
      if (next > 0 && shownUpTo >= 0 && due > shownUpTo + 1) passedOver += due - shownUpTo - 1;
      if (next > 0) shownUpTo = Math.max(shownUpTo, due);
    }
    assert.ok(shownUpTo >= 130, `the pictures went on: ${shownUpTo}`);
    assert.strictEqual(passedOver, 0, 'pictures passed over');
  });
}

test('what is played is never more than what was given, and waits while paused', () => {
  const progress = new SoundProgress(kRate);
  progress.report(1024, 0);
  progress.report(2048, 23);
  assert.strictEqual(progress.playedAt(40, 2100, true), 2100, 'not past what was sent');
  const paused = new SoundProgress(kRate);
  paused.report(1024, 0);
  paused.report(2048, 23);
  assert.strictEqual(paused.playedAt(40, 10000, false), 2048, 'a paused device plays nothing more');
});
