'use strict';
// What both pages share: the program's Module, the canvas, the keys, the
// sound output, the test controls of the query string and the uploads of
// what a test run captured.
//
// Test controls, as the environment variables of the desktop stand-in:
//   ticks=N          QUINTAVELL_TICKS=N
//   escape_after=N   QUINTAVELL_ESCAPE_AFTER=N
//   modes=LIST       QUINTAVELL_MODES=LIST
//   video=headless   QUINTAVELL_VIDEO=headless
//   capture=N        QUINTAVELL_CAPTURE=N:FILE; the BMP is uploaded as frame-N.bmp
//   audio=web|null|none, or audio=capture:S: the first S seconds of sound are
//                    uploaded as sound.wav (QUINTAVELL_AUDIO=wav:FILE)
// Uploads go to POST /upload/NAME of the page's own server at the end of the
// run (tools/web/serve.py --receive DIR keeps them).
const QuintavellPage = (() => {
  const query = new URLSearchParams(location.search);
  const outFolder = '/out';

  // Virtual keys of KeyboardEvent.code: the names the stand-in knows.
  const namedKeys = {
    Escape: 27, Enter: 13, NumpadEnter: 13, Space: 32, Backspace: 8, Tab: 9, Pause: 19,
    ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, PageUp: 33, PageDown: 34,
    Home: 36, End: 35, Insert: 45, Delete: 46, ShiftLeft: 16, ShiftRight: 16,
    ControlLeft: 17, ControlRight: 17, AltLeft: 18, AltRight: 18,
  };
  function virtualKey(code) {
    if (code in namedKeys) return namedKeys[code];
    let m;
    if ((m = /^Key([A-Z])$/.exec(code))) return m[1].charCodeAt(0);
    if ((m = /^Digit([0-9])$/.exec(code))) return m[1].charCodeAt(0);
    if ((m = /^F([0-9]+)$/.exec(code)) && +m[1] >= 1 && +m[1] <= 12) return 111 + +m[1];
    return 0;
  }

  // The environment the query string gives, and what to upload at the end.
  function controls() {
    const environment = {};
    const uploads = [];
    const plain = {ticks: 'QUINTAVELL_TICKS', escape_after: 'QUINTAVELL_ESCAPE_AFTER',
                   modes: 'QUINTAVELL_MODES', video: 'QUINTAVELL_VIDEO'};
    for (const [name, variable] of Object.entries(plain))
      if (query.has(name)) environment[variable] = query.get(name);
    if (query.has('capture')) {
      const frame = query.get('capture');
      environment.QUINTAVELL_CAPTURE = `${frame}:${outFolder}/frame-${frame}.bmp`;
      uploads.push({file: `frame-${frame}.bmp`});
    }
    const audio = query.get('audio');
    if (audio && audio.startsWith('capture:')) {
      environment.QUINTAVELL_AUDIO = `wav:${outFolder}/sound.wav`;
      uploads.push({file: 'sound.wav', seconds: parseFloat(audio.slice(8))});
    } else if (audio) {
      environment.QUINTAVELL_AUDIO = audio;
    }
    return {environment, uploads, testRun: Object.keys(environment).length > 0,
            webSound: !audio || audio === 'web'};
  }

  // A WAV of 16-bit stereo at 44,100 Hz cut to its first seconds.
  function firstSeconds(wav, seconds) {
    const header = 44;
    const keep = Math.min(wav.length - header, Math.round(seconds * 44100) * 4);
    const out = wav.slice(0, header + keep);
    const view = new DataView(out.buffer);
    view.setUint32(4, 36 + keep, true);
    view.setUint32(40, keep, true);
    return out;
  }

  const page = {
    canvas: null, context: null, image: null,
    keys: [],
    audio: null, audioReady: null, node: null, soundOpens: 0,

    draw(heap, pixels, width, height) {
      const canvas = this.canvas;
      if (!canvas) return;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        this.image = null;
      }
      if (!this.image) this.image = this.context.createImageData(width, height);
      this.image.data.set(heap.subarray(pixels, pixels + width * height * 4));
      this.context.putImageData(this.image, 0, 0);
      ++this.framesShown;
    },
    framesShown: 0,
    lastError: '',  // the program's last line on stderr
    // Milliseconds the program has run on the main thread between its
    // sleeps (for the benchmark), and when it last woke.
    busyMs: 0,
    awake: null,

    showCursor(shown) {
      if (this.canvas) this.canvas.style.cursor = shown ? '' : 'none';
    },

    // Until the browser's next frame (when a picture waits to be shown), then
    // the milliseconds asked for. A hidden page gets no frames: it waits a
    // frame's time instead.
    sleep(milliseconds, waitFrame, wakeUp) {
      const now = performance.now();
      if (this.awake !== null) this.busyMs += now - this.awake;
      const resume = () => {
        this.awake = performance.now();
        wakeUp();
      };
      const after = () => (milliseconds > 0 ? setTimeout(resume, milliseconds) : resume());
      if (waitFrame && !document.hidden) requestAnimationFrame(after);
      else if (waitFrame) setTimeout(after, 16);
      else after();
    },

    nextKey() {
      return this.keys.length ? this.keys.shift() : 0;
    },

    // Keys go to the program; F (or a double-click) toggles full screen.
    listenToKeys(target) {
      const onKey = (event, pressed) => {
        const key = virtualKey(event.code);
        if (!key) return;
        if (pressed && key === 70 && !event.repeat) this.toggleFullscreen();
        this.keys.push(key | (pressed ? 1 << 16 : 0) | (event.altKey ? 1 << 17 : 0));
        event.preventDefault();
      };
      target.addEventListener('keydown', (event) => onKey(event, true));
      target.addEventListener('keyup', (event) => onKey(event, false));
    },

    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (this.canvas && this.canvas.requestFullscreen) this.canvas.requestFullscreen();
    },

    // The audio context, made at the first call; browsers let it run only
    // after a click or a key (resume() from such an event).
    ensureAudio(rate) {
      if (!this.audio) {
        this.audio = new AudioContext({sampleRate: rate || 44100, latencyHint: 'interactive'});
        this.audioReady = this.audio.audioWorklet.addModule('audio_worklet.js');
      }
      if (this.audio.state === 'suspended') this.audio.resume();
      return this.audio;
    },
    soundRunning() {
      return this.audio !== null && this.audio.state === 'running';
    },

    soundOpen(buffer, ring, ringBytes, counters, rate, channels, bits) {
      const audio = this.ensureAudio(rate);
      const open = ++this.soundOpens;
      this.audioReady.then(() => {
        if (open !== this.soundOpens) return;  // closed again meanwhile
        this.node = new AudioWorkletNode(audio, 'quintavell-device', {
          numberOfInputs: 0, outputChannelCount: [2],
          processorOptions: {buffer, ring, ringBytes, counters, channels, bits},
        });
        this.node.connect(audio.destination);
      });
    },
    soundClose() {
      ++this.soundOpens;
      if (this.node) {
        this.node.port.postMessage('close');
        this.node.disconnect();
        this.node = null;
      }
    },

    // The files a test run asked for, sent to the server.
    async upload(Module, uploads) {
      for (const upload of uploads) {
        let bytes;
        try {
          bytes = Module.FS.readFile(`${outFolder}/${upload.file}`);
        } catch (e) {
          continue;  // never written: the test sees it missing
        }
        if (upload.seconds) bytes = firstSeconds(bytes, upload.seconds);
        await fetch(`/upload/${upload.file}`, {method: 'POST', body: bytes});
      }
    },

    // The Module for a program: its environment from the controls, an
    // output folder for captures, and the page's calls.
    module(settings, extra) {
      const self = this;
      return Object.assign({
        page: self,
        noInitialRun: true,
        preRun: [function(Module) {
          Object.assign(Module.ENV, settings.environment);
          Module.FS.mkdir(outFolder);
        }],
        print: (text) => console.log(text),
        printErr: (text) => {
          console.warn(text);
          self.lastError = text;
        },
      }, extra);
    },

    controls,

    // What to tell the visitor when the program cannot run here, or '' when
    // it can: a page from the disk gets no WebAssembly, and without
    // cross-origin isolation the program's threads cannot start.
    unableToRun() {
      if (location.protocol === 'file:') {
        return 'This page must be served: run tools/web/serve.py build-web and open http://127.0.0.1:8000/.';
      }
      if (window.crossOriginIsolated) return '';
      return 'The intro runs only where its web server sends two headers (cross-origin isolation) ' +
             'that its threads need, and this one does not. Serve the folder with tools/web/serve.py, ' +
             'which sends them, or play the music on player.html, which runs from any server.';
    },
  };
  return page;
})();
