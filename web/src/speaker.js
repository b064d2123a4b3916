// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker through WebAudio: each slice's edges become samples of the speaker's level over the
// slice's length in wall time, queued one after another. A high-pass filter centres the wave on
// zero, as the WAV file's DC blocker does, so a speaker resting high is silence.
export class Speaker {
  constructor(clockHz) {
    this.clockHz = clockHz;
    this.context = new AudioContext();
    this.filter = new BiquadFilterNode(this.context, { type: "highpass", frequency: 20 });
    this.gain = new GainNode(this.context, { gain: 0.2 });
    this.filter.connect(this.gain).connect(this.context.destination);
    this.edgesReceived = 0;
    this.high = false;
    this.next = 0;
  }

  resume() {
    return this.context.resume();
  }

  // The run starts over at T-state `at`.
  restart(at) {
    this.from = at;
    this.high = false;
    this.next = 0;
  }

  // edges: (T-state, level) pairs; the slice ran from the last call's `until` to `until`, and
  // `speed` target seconds pass per wall second.
  feed(edges, until, speed) {
    this.edgesReceived += edges.length / 2;
    const from = this.from ?? until;
    this.from = until;
    if (speed <= 0 || until <= from || this.context.state !== "running") return;
    const rate = this.context.sampleRate;
    const count = Math.round(((until - from) / this.clockHz / speed) * rate);
    if (count <= 0 || count > rate) return;
    const buffer = this.context.createBuffer(1, count, rate);
    const data = buffer.getChannelData(0);
    let e = 0;
    for (let i = 0; i < count; ++i) {
      const t = from + (i / count) * (until - from);
      while (e < edges.length && edges[e] <= t) {
        this.high = edges[e + 1] !== 0;
        e += 2;
      }
      data[i] = this.high ? 1 : 0;
    }
    const source = new AudioBufferSourceNode(this.context, { buffer });
    source.connect(this.filter);
    const now = this.context.currentTime;
    if (this.next < now + 0.02 || this.next > now + 0.5) this.next = now + 0.05;
    source.start(this.next);
    this.next += count / rate;
  }
}
