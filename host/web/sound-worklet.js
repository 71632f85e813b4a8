// The sound device where the page runs in a secure context: an audio worklet
// playing the queue (sound-queue.js, loaded into the worklet first).  It
// reports what it has played to the page about every 12 ms.
class KalveroSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new globalThis.KalveroSoundQueue();
    this.blocks = 0;
    this.port.onmessage = (e) => {
      if (e.data.send) {
        this.port.postMessage({ captured: this.queue.captured() });
        return;
      }
      this.queue.take(e.data);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    this.queue.fill(out[0], out.length > 1 ? out[1] : null);
    if (++this.blocks % 4 === 0) {
      const q = this.queue;
      this.port.postMessage({ played: q.played, dry: q.dry, rendered: q.rendered });
    }
    return true;
  }
}

registerProcessor('kalvero-sound', KalveroSound);
