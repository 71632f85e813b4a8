// The sound card's samples, queued by the page and played once the page says
// so; the page learns how far playing got, so the queue's length is known.
class KalveroSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];   // Int16Array, interleaved
    this.offset = 0;    // in the first chunk, in samples
    this.channels = 2;
    this.played = 0;    // frames
    this.dry = 0;       // render quanta that ran out of sound while playing
    this.blocks = 0;
    this.playing = false;  // opened paused, as a sound device is
    this.port.onmessage = (e) => {
      if ('playing' in e.data) {
        this.playing = e.data.playing;
        return;
      }
      this.channels = e.data.channels;
      this.chunks.push(e.data.samples);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const ch = this.channels;
    for (let i = 0; i < left.length; i++) {
      const chunk = this.playing ? this.chunks[0] : null;
      if (!chunk) {
        if (this.playing) this.dry++;
        left.fill(0, i);
        if (right) right.fill(0, i);
        break;
      }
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
    // About every 12 ms: often enough for the page's queue length.
    if (++this.blocks % 4 === 0) this.port.postMessage({ played: this.played, dry: this.dry });
    return true;
  }
}

registerProcessor('kalvero-sound', KalveroSound);
