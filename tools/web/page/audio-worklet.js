// Plays the show's audio ring (src/hosts/web/audio_ring.h) from the
// module's shared memory on the browser's audio thread: 128 frames a call.
// Ring header, 32-bit words: 0 written, 1 read, 2 running, 3 underruns,
// 4 page ready; the interleaved stereo samples follow.
class DramorRing extends AudioWorkletProcessor {
  constructor() {
    super();
    this.port.onmessage = (e) => {
      const { buffer, ring, frames } = e.data;
      this.words = new Int32Array(buffer, ring, 5);
      this.samples = new Float32Array(buffer, ring + 20, 2 * frames);
      this.mask = frames - 1;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    if (!this.words) return true;  // outputs start as silence
    const n = left.length;
    const read = Atomics.load(this.words, 1);
    const fill = (Atomics.load(this.words, 0) - read) >>> 0;
    const take = Math.min(fill, n);
    for (let i = 0; i < take; i++) {
      const at = ((read + i) & this.mask) * 2;
      left[i] = this.samples[at];
      right[i] = this.samples[at + 1];
    }
    // Short of samples while output runs: the listener hears a gap.
    if (take < n && Atomics.load(this.words, 2)) Atomics.add(this.words, 3, 1);
    Atomics.store(this.words, 1, (read + take) | 0);
    return true;
  }
}
registerProcessor('dramor-ring', DramorRing);
