// The sound device's last step, on the browser's audio thread: reads the
// device's bytes from the ring in the program's shared memory, as the pump
// thread (platform/posix/sound/web.cpp) has written them, and counts what it has read.
// Silence while the ring is empty.
class QuintavellDevice extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.bytes = new Uint8Array(o.buffer, o.ring, o.ringBytes);
    this.values = new Int16Array(o.buffer, o.ring, o.ringBytes >> 1);
    this.counters = new Uint32Array(o.buffer, o.counters, 2);  // written, read
    this.ringBytes = o.ringBytes;
    this.channels = o.channels;
    this.bits = o.bits;
    this.frameBytes = o.channels * (o.bits >> 3);
    this.open = true;
    this.port.onmessage = () => { this.open = false; };
  }

  // One value as a float in -1..1: 16-bit signed, or 8-bit with 128 as silence.
  value(at) {
    return this.bits === 16 ? this.values[at >> 1] / 32768 : (this.bytes[at] - 128) / 128;
  }

  process(inputs, outputs) {
    if (!this.open) return false;
    const left = outputs[0][0];
    const right = outputs[0].length > 1 ? outputs[0][1] : null;
    const written = Atomics.load(this.counters, 0);
    let read = Atomics.load(this.counters, 1);
    const available = Math.floor(((written - read) >>> 0) / this.frameBytes);
    const frames = Math.min(left.length, available);
    const second = this.channels > 1 ? this.bits >> 3 : 0;
    for (let i = 0; i < frames; ++i) {
      const at = read % this.ringBytes;
      left[i] = this.value(at);
      if (right) right[i] = this.value(at + second);
      read = (read + this.frameBytes) >>> 0;
    }
    left.fill(0, frames);
    if (right) right.fill(0, frames);
    Atomics.store(this.counters, 1, read);
    return true;
  }
}

registerProcessor('quintavell-device', QuintavellDevice);
