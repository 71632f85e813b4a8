// The sound card's samples waiting to be played, shared by the audio worklet
// and the page's fallback sound device (a ScriptProcessorNode where no
// worklet runs).  Opened paused, as a sound device is; it counts what it has
// played so the page knows the queue's length, and can keep a copy of what
// it hands the output (what the visitor hears) for the page's tests.
// A classic script and a worklet module alike: it only sets a global.
globalThis.KalveroSoundQueue = class {
  constructor() {
    this.chunks = [];   // Int16Array, interleaved
    this.offset = 0;    // in the first chunk, in samples
    this.channels = 2;
    this.played = 0;    // frames
    this.rendered = 0;  // frames of output made, sound or silence
    this.dry = 0;       // blocks that ran out of sound while playing
    this.playing = false;
    this.capture = null;  // { samples: Int16Array, length } while capturing
  }

  push(samples, channels) {
    this.channels = channels;
    this.chunks.push(samples);
  }

  // Fills one output block (left, and right when the output has two channels).
  fill(left, right) {
    this.rendered += left.length;
    const ch = this.channels;
    let i = 0;
    for (; i < left.length; i++) {
      const chunk = this.playing ? this.chunks[0] : null;
      if (!chunk) break;
      const l = chunk[this.offset] / 32768;
      const r = ch === 2 ? chunk[this.offset + 1] / 32768 : l;
      left[i] = right ? l : (l + r) / 2;
      if (right) right[i] = r;
      this.offset += ch;
      this.played++;
      if (this.offset >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    if (i < left.length) {
      if (this.playing) this.dry++;
      left.fill(0, i);
      if (right) right.fill(0, i);
    }
    if (this.capture && this.playing) this.keep(left, right || left);
  }

  // The block as the output took it, back in 16-bit steps (exact: each
  // sample was a step / 32768), into one array that grows by doubling (no
  // garbage for the audio thread to collect).
  keep(left, right) {
    const c = this.capture;
    if (c.length + left.length * 2 > c.samples.length) {
      const bigger = new Int16Array(Math.max(c.samples.length * 2, 1 << 20));
      bigger.set(c.samples.subarray(0, c.length));
      c.samples = bigger;
    }
    for (let i = 0; i < left.length; i++) {
      c.samples[c.length++] = Math.round(left[i] * 32768);
      c.samples[c.length++] = Math.round(right[i] * 32768);
    }
  }

  // Everything kept since capturing began, as one interleaved stereo array.
  captured() {
    return this.capture ? this.capture.samples.slice(0, this.capture.length) : new Int16Array(0);
  }

  // A message from the page: samples, play/pause, or capture on/off.
  take(message) {
    if ('samples' in message) this.push(message.samples, message.channels);
    if ('playing' in message) this.playing = message.playing;
    if ('capture' in message) this.capture = message.capture ? { samples: new Int16Array(0), length: 0 } : null;
  }
};
