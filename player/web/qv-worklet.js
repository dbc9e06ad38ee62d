// The player on the browser's audio thread: the qv_ calls compiled to
// WebAssembly (qv-player.wasm, without threads), rendering the song straight
// into the AudioWorklet's output, 16-bit values as the native player writes
// them. qv-player.js makes the node and talks to it through its port:
//
//   to the worklet    {type: 'load', id, bytes, passes}, 'play', 'pause',
//                     {type: 'seek', id, ms, capture}, {type: 'channel', channel, volume},
//                     {type: 'unload'}, {type: 'speed', id, bytes, seconds}
//   from the worklet  'ready', {type: 'loaded', id, info, patterns},
//                     {type: 'failed', id, reason}, 'position', 'ended',
//                     {type: 'seeked', id, landed}, {type: 'captured', values},
//                     {type: 'speed', id, frames}, {type: 'fault', message}
//
// AudioWorkletGlobalScope has neither fetch nor TextDecoder: the compiled
// module comes in the node's options, and names are decoded here, byte by
// byte (XM files store them in an 8-bit character set, read as Latin-1).

// Frames between two position reports: about 47 a second at 48,000 Hz,
// enough for the page's meters and rows, which draw at most once a frame.
const REPORT_FRAMES = 1024;
// The largest render quantum asked for at once.
const BLOCK_FRAMES = 4096;

class QuintavellPlayerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.song = 0;
    this.playing = false;
    this.ended = false;
    this.sinceReport = 0;
    this.capture = null;  // {values: Int16Array, filled} while a capture runs
    this.port.onmessage = (event) => this.guard(() => this.receive(event.data));
    this.guard(() => {
      const module = options.processorOptions.module;
      this.instance = new WebAssembly.Instance(module, this.imports(module));
      this.qv = this.instance.exports;
      if (this.qv._initialize) this.qv._initialize();
      this.block = this.qv.malloc(BLOCK_FRAMES * 4);
      this.record = this.qv.malloc(64);  // a qv_position, then a status
      this.channelRecords = this.qv.malloc(32 * 28);
      this.port.postMessage({type: 'ready'});
    });
  }

  // A fault in the compiled code goes to the page as a message; the worklet
  // then stays silent rather than stopping the audio graph.
  guard(work) {
    try {
      return work();
    } catch (error) {
      this.song = 0;
      this.playing = false;
      this.port.postMessage({type: 'fault', message: String(error && error.message || error)});
      return undefined;
    }
  }

  // What the module imports: the little of WASI and emscripten it calls.
  // The player reads no files and writes nothing to a console.
  imports(module) {
    const known = {
      emscripten_notify_memory_growth: () => {},
      proc_exit: (code) => { throw new Error(`the player ended with status ${code}`); },
      fd_close: () => 8,  // EBADF: there are no files here
      fd_read: () => 8,
      fd_seek: () => 8,
      fd_write: (fd, iov, count, written) => {
        const view = new DataView(this.qv.memory.buffer);
        let total = 0;
        for (let i = 0; i < count; ++i) total += view.getUint32(iov + 8 * i + 4, true);
        view.setUint32(written, total, true);
        return 0;
      },
    };
    const imports = {};
    for (const {module: space, name, kind} of WebAssembly.Module.imports(module)) {
      if (kind !== 'function') continue;
      imports[space] = imports[space] || {};
      imports[space][name] = known[name] || (name.startsWith('__syscall_') ? () => -52 /* ENOSYS */ : () => {
        throw new Error(`the player called ${space}.${name}, which the page does not have`);
      });
    }
    return imports;
  }

  get memory() { return this.qv.memory.buffer; }

  text(at) {
    if (!at) return '';
    const bytes = new Uint8Array(this.memory, at);
    let out = '';
    for (let i = 0; bytes[i] !== 0; ++i) out += String.fromCharCode(bytes[i] < 32 ? 32 : bytes[i]);
    return out;
  }

  // The song's qv_info as plain data, and each pattern's cells.
  describe(song) {
    const info = this.qv.qv_get_info(song);
    const view = new DataView(this.memory);
    const u32 = (at) => view.getUint32(at, true);
    const i32 = (at) => view.getInt32(at, true);
    const description = {
      title: this.text(u32(info)), tracker: this.text(u32(info + 4)), version: u32(info + 8),
      channels: i32(info + 12), linearFrequencies: i32(info + 16) !== 0,
      speed: i32(info + 20), bpm: i32(info + 24), restart: i32(info + 32),
      orders: Array.from(new Uint8Array(this.memory, u32(info + 36), i32(info + 28))),
      patternRows: Array.from(new Uint16Array(this.memory.slice(u32(info + 44), u32(info + 44) + 2 * i32(info + 40)))),
      instruments: [], missingBytes: Number(view.getBigUint64(info + 56, true)),
      length: Number(this.qv.qv_length_ms(song)),
    };
    for (let i = 0, at = u32(info + 52); i < i32(info + 48); ++i, at += 12) {
      const samples = [];
      for (let s = 0, sample = u32(at + 8); s < i32(at + 4); ++s, sample += 24) {
        samples.push({name: this.text(u32(sample)), length: u32(sample + 4), loopStart: u32(sample + 8),
                      loopLength: u32(sample + 12), loopType: view.getUint8(sample + 16),
                      bits: view.getUint8(sample + 17), volume: view.getUint8(sample + 18),
                      panning: view.getUint8(sample + 19)});
      }
      description.instruments.push({name: this.text(u32(at)), samples});
    }
    const patterns = [];
    const most = Math.max(0, ...description.patternRows) * Math.max(0, description.channels) * 5;
    const cells = most ? this.qv.malloc(most) : 0;
    for (let p = 0; p < description.patternRows.length; ++p) {
      const count = cells ? this.qv.qv_web_pattern_cells(song, p, cells) : 0;
      patterns.push(new Uint8Array(this.memory.slice(cells, cells + count * 5)));
    }
    if (cells) this.qv.free(cells);
    return {description, patterns};
  }

  // Opens `bytes` at the context's rate; the song's handle, or the reason.
  open(bytes, passes) {
    const data = this.qv.malloc(Math.max(1, bytes.byteLength));
    if (!data) return {reason: 'too large for the page\'s memory'};
    new Uint8Array(this.memory, data, bytes.byteLength).set(new Uint8Array(bytes));
    const status = this.record + 56;
    new DataView(this.memory).setInt32(status, 0, true);
    const song = this.qv.qv_web_open(data, bytes.byteLength, sampleRate, passes, status);
    this.qv.free(data);
    if (!song) return {reason: this.text(this.qv.qv_status_text(new DataView(this.memory).getInt32(status, true)))};
    return {song};
  }

  unload() {
    if (this.song) this.qv.qv_close(this.song);
    this.song = 0;
    this.playing = false;
    this.ended = false;
    this.capture = null;
  }

  receive(message) {
    switch (message.type) {
      case 'load': {
        this.unload();
        const {song, reason} = this.open(message.bytes, message.passes);
        if (!song) {
          this.port.postMessage({type: 'failed', id: message.id, reason});
          return;
        }
        this.song = song;
        const {description, patterns} = this.describe(song);
        this.channels = Math.max(0, Math.min(32, description.channels));  // up to 32 play
        this.port.postMessage({type: 'loaded', id: message.id, info: description, patterns},
                              patterns.map((cells) => cells.buffer));
        this.report();
        break;
      }
      case 'unload': this.unload(); break;
      case 'play': if (this.song && !this.ended) this.playing = true; break;
      case 'pause': this.playing = false; break;
      case 'seek': {
        if (!this.song) return;
        const landed = this.qv.qv_seek_ms(this.song, BigInt(Math.max(0, Math.floor(message.ms)))) !== 0;
        this.ended = !landed;
        this.capture = message.capture ? {values: new Int16Array(2 * message.capture), filled: 0} : null;
        this.port.postMessage({type: 'seeked', id: message.id, landed});
        this.report();
        if (!landed) this.end();
        break;
      }
      case 'channel':
        if (this.song) this.qv.qv_set_channel_volume(this.song, message.channel, message.volume);
        break;
      case 'speed': {
        // Renders `seconds` of a song of its own, for the benchmark: the
        // frames rendered (the page times the round trip).
        const {song, reason} = this.open(message.bytes, 1);
        let frames = 0;
        if (song) {
          for (let want = message.seconds * sampleRate; frames < want;) {
            const got = this.qv.qv_render_s16(song, this.block, Math.min(BLOCK_FRAMES, want - frames));
            if (!got) break;
            frames += got;
          }
          this.qv.qv_close(song);
        }
        this.port.postMessage({type: 'speed', id: message.id, frames, reason});
        break;
      }
    }
  }

  // Where the song stands, and each channel's state, to the page.
  report() {
    if (!this.song) return;
    const qv = this.qv;
    qv.qv_get_position(this.song, this.record);
    const view = new DataView(this.memory);
    const at = this.record;
    const channels = new Int32Array(this.channels * 7);
    if (this.channels) {
      qv.qv_web_channels(this.song, this.channels, this.channelRecords);
      channels.set(new Int32Array(this.memory, this.channelRecords, this.channels * 7));
    }
    // `at`: the context time at which the last frame rendered is heard,
    // before the output's own latency.
    this.port.postMessage({
      type: 'position', at: currentTime + this.renderedInBlock / sampleRate, frame: Number(view.getBigUint64(at, true)), ms: Number(view.getBigUint64(at + 8, true)),
      pass: view.getInt32(at + 16, true), order: view.getInt32(at + 20, true), pattern: view.getInt32(at + 24, true),
      row: view.getInt32(at + 28, true), tick: view.getInt32(at + 32, true), speed: view.getInt32(at + 36, true),
      bpm: view.getInt32(at + 40, true), levelLeft: view.getInt32(at + 44, true),
      levelRight: view.getInt32(at + 48, true), ended: view.getInt32(at + 52, true) !== 0, channels,
    }, [channels.buffer]);
    this.sinceReport = 0;
  }
  // Frames rendered in the block being processed (0 outside process()).
  renderedInBlock = 0;

  end() {
    this.playing = false;
    this.ended = true;
    if (this.capture) this.finishCapture();
    this.port.postMessage({type: 'ended'});
  }

  finishCapture() {
    const {values, filled} = this.capture;
    this.capture = null;
    const out = values.slice(0, filled);
    this.port.postMessage({type: 'captured', values: out}, [out.buffer]);
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0].length > 1 ? outputs[0][1] : null;
    if (!this.song || !this.playing) {
      left.fill(0);
      if (right) right.fill(0);
      return true;
    }
    this.guard(() => {
      const frames = Math.min(left.length, BLOCK_FRAMES);
      const got = this.qv.qv_render_s16(this.song, this.block, frames);
      const values = new Int16Array(this.memory, this.block, 2 * got);
      for (let i = 0; i < got; ++i) {
        left[i] = values[2 * i] / 32768;
        if (right) right[i] = values[2 * i + 1] / 32768;
      }
      left.fill(0, got);
      if (right) right.fill(0, got);
      if (this.capture) {
        const room = Math.min(values.length, this.capture.values.length - this.capture.filled);
        this.capture.values.set(values.subarray(0, room), this.capture.filled);
        this.capture.filled += room;
        if (this.capture.filled === this.capture.values.length) this.finishCapture();
      }
      this.sinceReport += got;
      this.renderedInBlock = got;
      if (this.sinceReport >= REPORT_FRAMES) this.report();
      if (got < frames) {
        this.report();
        this.end();
      }
      this.renderedInBlock = 0;
    });
    return true;
  }
}

registerProcessor('quintavell-player', QuintavellPlayerProcessor);
