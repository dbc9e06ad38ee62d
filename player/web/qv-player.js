// QUINTAVELL's XM player for any web page, as an ES module:
//
//   import {QuintavellPlayer} from './qv-player.js';
//   const player = new QuintavellPlayer();
//   await player.load('song.xm');        // a URL, an ArrayBuffer, a typed array or a Blob
//   player.play();                       // from a click or a key: browsers start sound only then
//   player.addEventListener('ended', () => ...);
//
// The song renders inside an AudioWorklet (qv-worklet.js) through the
// player's qv_ calls compiled to WebAssembly without threads (qv-player.wasm),
// so the page needs no SharedArrayBuffer and no cross-origin isolation: any
// static server will do. The three files sit side by side; their addresses
// are found from this module's own. docs/web.md describes the whole interface.

const here = import.meta.url;

// One compiled module per address, shared by every player of the page.
const compiled = new Map();
function compile(url) {
  if (!compiled.has(url)) {
    compiled.set(url, (async () => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
      // compileStreaming needs the server to say application/wasm; many do not.
      return WebAssembly.compile(await response.arrayBuffer());
    })());
  }
  return compiled.get(url);
}

// The worklet's script, added once per audio context.
const workletsAdded = new WeakMap();
function addWorklet(context, url) {
  if (!workletsAdded.has(context)) workletsAdded.set(context, context.audioWorklet.addModule(url));
  return workletsAdded.get(context);
}

async function bytesOf(source) {
  if (typeof source === 'string' || source instanceof URL) {
    const url = new URL(source, document.baseURI).href;
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new Error(`${url} cannot be fetched (${error.message}); another host must allow it (CORS)`);
    }
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`.trim());
    return response.arrayBuffer();
  }
  if (source instanceof Blob) return source.arrayBuffer();
  if (source instanceof ArrayBuffer) return source.slice(0);
  if (ArrayBuffer.isView(source)) return source.buffer.slice(source.byteOffset, source.byteOffset + source.byteLength);
  throw new TypeError('load() takes a URL, an ArrayBuffer, a typed array or a Blob');
}

export class QuintavellPlayer extends EventTarget {
  // options: context (an AudioContext to play into; by default the player
  // makes its own at the device's rate), rate (frames a second of the
  // context it makes), passes (how many times a song plays: 1, the default;
  // -1 for ever), destination (an AudioNode; the context's output by
  // default), wasm and worklet (the two files' addresses).
  constructor(options = {}) {
    super();
    this.options = options;
    this.passes = options.passes ?? 1;
    this.context = options.context || null;
    this.node = null;
    this.gain = null;
    this.song = null;          // {info, patterns} of the loaded song
    this.state = 'empty';      // 'empty', 'loading', 'paused', 'playing', 'ended'
    this.reports = [];         // position reports not yet heard, and the last one heard
    this.requests = new Map(); // id -> {resolve, reject} of the worklet's answers
    this.nextId = 1;
    this.capture = null;
    this.volumeValue = 1;
    this.mutedValue = false;
    this.starting = null;
  }

  // The context, the worklet and the node, made at the first need.
  start() {
    if (!this.starting) {
      this.starting = (async () => {
        if (!this.context) {
          const rate = this.options.rate;
          this.context = new AudioContext(rate ? {sampleRate: rate, latencyHint: 'playback'} : {latencyHint: 'playback'});
        }
        const [module] = await Promise.all([
          compile(new URL(this.options.wasm || 'qv-player.wasm', here).href),
          addWorklet(this.context, new URL(this.options.worklet || 'qv-worklet.js', here).href),
        ]);
        this.node = new AudioWorkletNode(this.context, 'quintavell-player', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2], processorOptions: {module},
        });
        this.gain = this.context.createGain();
        this.applyVolume();
        this.node.connect(this.gain).connect(this.options.destination || this.context.destination);
        const ready = new Promise((resolve, reject) => this.requests.set(0, {resolve, reject}));
        this.node.port.onmessage = (event) => this.receive(event.data);
        this.node.onprocessorerror = () => this.fail('the player stopped on the audio thread');
        await ready;
      })();
      this.starting.catch(() => { this.starting = null; });
    }
    return this.starting;
  }

  receive(message) {
    const answer = (value) => {
      const request = this.requests.get(message.id ?? 0);
      this.requests.delete(message.id ?? 0);
      if (request) request.resolve(value);
    };
    switch (message.type) {
      case 'ready': answer(true); break;
      case 'loaded': case 'seeked':
        this.reports = [];
        answer(message);
        break;
      case 'failed': case 'speed': answer(message); break;
      case 'position':
        this.reports.push(message);
        if (this.reports.length > 256) this.reports.shift();
        this.dispatchEvent(new CustomEvent('position', {detail: message}));
        break;
      case 'ended':
        this.state = 'ended';
        this.suspendSoon();
        this.dispatchEvent(new Event('ended'));
        break;
      case 'captured':
        if (this.capture) this.capture(message.values);
        this.capture = null;
        break;
      case 'fault': this.fail(`the player stopped: ${message.message}`); break;
    }
  }

  ask(message, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.requests.set(id, {resolve});
      this.node.port.postMessage(Object.assign({id}, message), transfer);
    });
  }

  fail(reason) {
    this.state = this.song ? 'paused' : 'empty';
    this.dispatchEvent(new CustomEvent('error', {detail: {message: reason}}));
  }

  // Loads a song (a URL, an ArrayBuffer, a typed array or a Blob; the
  // caller's buffer is copied) and stands at its start, paused. Resolves to
  // its info; rejects with an Error whose message is the one-line reason
  // (also sent as an 'error' event) and leaves nothing loaded.
  async load(source) {
    this.state = 'loading';
    this.song = null;
    this.reports = [];
    let reply;
    try {
      const [bytes] = await Promise.all([bytesOf(source), this.start()]);
      reply = await this.ask({type: 'load', bytes, passes: this.passes}, [bytes]);
    } catch (error) {
      reply = {type: 'failed', reason: error.message};
    }
    if (reply.type === 'failed') {
      this.state = 'empty';
      this.dispatchEvent(new CustomEvent('error', {detail: {message: reply.reason}}));
      throw new Error(reply.reason);
    }
    this.song = {info: reply.info, patterns: reply.patterns};
    this.state = 'paused';
    this.dispatchEvent(new CustomEvent('load', {detail: reply.info}));
    return reply.info;
  }

  // Plays the loaded song (again from its start once it has ended). The
  // browser holds the sound back until the page has had a click or a key:
  // `blocked` tells whether it does.
  play() {
    if (!this.song || this.state === 'loading') return Promise.resolve(false);
    clearTimeout(this.suspendTimer);
    const again = this.state === 'ended' ? this.seek(0) : Promise.resolve();
    this.state = 'playing';
    return again.then(() => {
      this.node.port.postMessage({type: 'play'});
      this.dispatchEvent(new Event('play'));
      return this.context.resume().then(() => true);
    });
  }

  pause() {
    if (this.state !== 'playing') return;
    this.state = 'paused';
    this.node.port.postMessage({type: 'pause'});
    this.suspendSoon();
    this.dispatchEvent(new Event('pause'));
  }

  // Nothing plays: the audio context sleeps, and costs nothing, after the
  // last block has faded through.
  suspendSoon() {
    clearTimeout(this.suspendTimer);
    this.suspendTimer = setTimeout(() => {
      if (this.state !== 'playing' && this.context && this.context.state === 'running') this.context.suspend();
    }, 200);
  }

  get blocked() {
    return this.state === 'playing' && this.context !== null && this.context.state !== 'running';
  }

  // Goes to `ms` of the song exactly: the next frame heard is the one a
  // render from the start has there. Resolves to false when ms lies past the
  // end (the song has then ended).
  async seek(ms) {
    if (!this.song) return false;
    const capture = this.captureFrames || 0;
    this.captureFrames = 0;
    const reply = await this.ask({type: 'seek', ms: Math.max(0, ms), capture});
    // Back inside a song that had ended: it waits there, paused.
    if (reply.landed && this.state === 'ended') this.state = 'paused';
    return reply.landed;
  }

  // For tests: the next `frames` frames rendered after the next seek, as
  // interleaved 16-bit values (left first).
  captureAfterNextSeek(frames) {
    this.captureFrames = frames;
    return new Promise((resolve) => { this.capture = resolve; });
  }

  // The master volume, 0..1, and muting, which keeps it.
  get volume() { return this.volumeValue; }
  set volume(value) {
    this.volumeValue = Math.max(0, Math.min(1, Number(value) || 0));
    this.applyVolume();
  }
  get muted() { return this.mutedValue; }
  set muted(value) {
    this.mutedValue = !!value;
    this.applyVolume();
  }
  applyVolume() {
    if (this.gain) this.gain.gain.value = this.mutedValue ? 0 : this.volumeValue;
  }

  // A channel's volume, 0 (muted) to 64 (as composed); channels count from 0.
  setChannelVolume(channel, volume) {
    if (this.node) this.node.port.postMessage({type: 'channel', channel, volume});
  }

  // The context time being heard: what the output plays now.
  heardTime() {
    const context = this.context;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : {};
    if (stamp.contextTime > 0) return stamp.contextTime;
    return context.currentTime - (context.baseLatency || 0) - (context.outputLatency || 0);
  }

  // The last position report of the sound being heard: the worklet renders
  // ahead of the output by the output's latency, and the rows and levels
  // shown should be those one hears.
  // Paused or ended, it is the last one rendered, where the song goes on.
  get last() {
    if (this.reports.length > 1 && this.state !== 'playing') this.reports.splice(0, this.reports.length - 1);
    if (this.reports.length > 1) {
      const heard = this.heardTime();
      let i = 0;
      while (i + 1 < this.reports.length && this.reports[i + 1].at <= heard) ++i;
      if (i) this.reports.splice(0, i);
    }
    return this.reports[0] || null;
  }

  // The song time in milliseconds of the sound being heard.
  get position() {
    const last = this.last;
    return last ? last.ms : 0;
  }
  // One pass of the song in milliseconds (0: unknown).
  get duration() { return this.song ? this.song.info.length : 0; }
  // What the song's file holds: title, tracker, channels, orders,
  // patternRows, instruments with their samples, length; null when nothing
  // is loaded.
  get info() { return this.song ? this.song.info : null; }
  // Each pattern's cells, row by row and channel by channel, five bytes
  // each: note, instrument, volume column, effect, parameter.
  get patterns() { return this.song ? this.song.patterns : []; }
  get paused() { return this.state !== 'playing'; }
  get ended() { return this.state === 'ended'; }

  // For the benchmark: how many milliseconds rendering `seconds` of a song
  // takes on the audio thread (the round trip included).
  async renderMilliseconds(source, seconds) {
    const [bytes] = await Promise.all([bytesOf(source), this.start()]);
    const begin = performance.now();
    const reply = await this.ask({type: 'speed', bytes, seconds}, [bytes]);
    return reply.frames ? performance.now() - begin : -1;
  }

  // Stops and releases the song; the player can load another.
  unload() {
    if (this.node) this.node.port.postMessage({type: 'unload'});
    this.song = null;
    this.reports = [];
    this.state = 'empty';
    this.suspendSoon();
  }
}
