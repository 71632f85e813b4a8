// How far a sound device has played, from its reports: the last report, and
// since then at most one more of its steps at its rate, so a device that
// reports in coarse steps (Firefox: 1024 frames every 15-20 ms; WebKitGTK:
// several blocks at once) still lets every picture be shown in its turn.
// Never back, never past what it was given.  Times in ms (performance.now()).
// A classic script the page loads, and a module node's tests require.
(function (global) {
  // Reports this close came at once: one step.
  const kTogether = 2;

  class SoundProgress {
    constructor(rate) {
      this.rate = rate;
      this.played = 0;     // frames, as last reported
      this.reportedAt = 0;
      this.gain = 0;       // what the reports coming together added
      this.step = 0;       // the largest such gain
      this.estimate = 0;
    }

    report(played, now) {
      const gain = played - this.played;
      this.gain = this.reportedAt && now - this.reportedAt < kTogether ? this.gain + gain : gain;
      this.step = Math.max(this.step, this.gain);
      this.played = played;
      this.reportedAt = now;
    }

    // What it has played by `now`, given `sent` frames, playing or not.
    playedAt(now, sent, playing) {
      let played = this.played;
      if (playing && this.reportedAt && sent > this.played) {
        const since = ((now - this.reportedAt) / 1000) * this.rate;
        played += Math.min(Math.floor(since), this.step);
      }
      this.estimate = Math.min(sent, Math.max(this.estimate, played));
      return this.estimate;
    }
  }

  if (typeof module === 'object' && module.exports) module.exports = SoundProgress;
  else global.KalveroSoundProgress = SoundProgress;
})(globalThis);
