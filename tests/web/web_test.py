#!/usr/bin/env python3
"""The pages in a real browser (headless Chromium), against the desktop
programs of the same sources.

    tests/web/web_test.py [unittest arguments]

with QUINTAVELL_WEB_BUILD (the web build folder), QUINTAVELL_EXE (the Linux
intro) and QUINTAVELL_PLAY_EXE (quintavell-play) in the environment. Exit
status 77 (skipped) when there is no Chromium.
"""
import base64
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

here = os.path.dirname(os.path.abspath(__file__))
source_dir = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(source_dir, 'tools', 'web'))
import browser  # noqa: E402
import serve  # noqa: E402

web_build = os.environ.get('QUINTAVELL_WEB_BUILD', os.path.join(source_dir, 'build-web'))
intro_exe = os.environ.get('QUINTAVELL_EXE', os.path.join(source_dir, 'build', 'intro', 'quintavell'))
play_exe = os.environ.get('QUINTAVELL_PLAY_EXE',
                          os.path.join(source_dir, 'build', 'player', 'cli', 'quintavell-play'))
corpus = os.path.join(source_dir, 'tests', 'data', 'xm')
song = os.path.join(source_dir, 'resources', 'music.xm')


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def bmp_as_rgb(bmp):
    """A 640 x 480 24-bit BMP's pixels as R, G, B bytes, top row first."""
    line = 640 * 3
    out = bytearray(len(bmp) - 54)
    for row in range(480):
        stored = bmp[54 + (479 - row) * line:54 + (480 - row) * line]
        target = slice(row * line, (row + 1) * line)
        part = bytearray(line)
        part[0::3], part[1::3], part[2::3] = stored[2::3], stored[1::3], stored[0::3]
        out[target] = part
    return bytes(out)


# The canvas's pixels as R, G, B bytes, top row first.
canvas_pixels = """(() => {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = [];
  for (let i = 0; i < data.length; i += 4) rgb.push(String.fromCharCode(data[i], data[i + 1], data[i + 2]));
  return btoa(rgb.join(''));
})()"""


def first_difference(a, b):
    """Where two BMPs first differ, as text for the failure message."""
    if len(a) != len(b):
        return f'sizes {len(a)} and {len(b)}'
    at = next(i for i in range(len(a)) if a[i] != b[i])
    if at < 54:
        return f'header byte {at}'
    pixel = (at - 54) // 3
    return f'pixel {pixel % 640},{479 - pixel // 640} (rows stored bottom first)'


class WebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='quintavell-web-')
        cls.received = os.path.join(cls.work, 'received')
        os.makedirs(cls.received)
        cls.server = serve.serve_in_background(web_build, cls.received)
        cls.origin = f'http://127.0.0.1:{cls.server.server_address[1]}'
        cls.browser = browser.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()
        subprocess.run(['rm', '-rf', cls.work])

    def open(self, page):
        return self.browser.open(f'{self.origin}/{page}')

    def wait_for_file(self, name, timeout=60):
        path = os.path.join(self.received, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            self.assertLess(time.monotonic(), deadline, f'the page never sent {name}')
            time.sleep(0.1)
        return read(path)

    def desktop_capture(self, ticks, frame, modes):
        out = os.path.join(self.work, f'desktop-{modes}-{frame}.bmp')
        environment = dict(os.environ, QUINTAVELL_VIDEO='headless', QUINTAVELL_AUDIO='null',
                           QUINTAVELL_TICKS=str(ticks), QUINTAVELL_MODES=modes,
                           QUINTAVELL_CAPTURE=f'{frame}:{out}', QUINTAVELL_ESCAPE_AFTER=str(frame))
        subprocess.run([intro_exe], env=environment, check=True, timeout=120)
        return read(out)


class IntroPage(WebTest):
    def test_frames_equal_the_desktop_run_pixel_for_pixel(self):
        # Each case in a tab of its own, all at once, on a 32-bit and a 16-bit
        # screen and on a 24-bit one that keeps red in its first byte; the
        # frame numbers differ, so that every upload has its name.
        ticks = 4242
        cases = [('rgb32', 1), ('rgb32', 97), ('rgb32', 250), ('rgb565', 2), ('rgb565', 120), ('rgb565', 251),
                 ('bgr24', 3)]
        # The capture reads the surface through its format; the canvas, which
        # still shows frame N once Escape has ended the run, must show the same.
        pages = [self.open(f'index.html?ticks={ticks}&modes={modes}&capture={frame}&escape_after={frame}&audio=null')
                 for modes, frame in cases]
        for (modes, frame), page in zip(cases, pages):
            with self.subTest(modes=modes, frame=frame):
                captured = self.wait_for_file(f'frame-{frame}.bmp')
                expected = self.desktop_capture(ticks, frame, modes)
                if captured != expected:
                    self.fail(f'{modes} frame {frame}: {first_difference(captured, expected)}')
                self.assertTrue(page.wait_for('window.quintavell.phase === "ended"', 30))
                shown = base64.b64decode(page.evaluate(canvas_pixels))
                if shown != bmp_as_rgb(expected):
                    at = next(i for i in range(len(shown)) if shown[i] != bmp_as_rgb(expected)[i]) // 3
                    self.fail(f'{modes} frame {frame}: the canvas differs at {at % 640},{at // 640}')

    def test_sound_equals_quintavell_play_bit_for_bit(self):
        page = self.open('index.html?ticks=1&audio=capture:2&escape_after=200')
        sound = self.wait_for_file('sound.wav')
        self.assertTrue(page.wait_for('window.quintavell.phase === "ended"', 30))
        reference = os.path.join(self.work, 'reference.wav')
        subprocess.run([play_exe, '--wav', reference, '--seconds', '2', song], check=True, timeout=60)
        expected = read(reference)
        self.assertEqual(len(sound), len(expected))
        self.assertTrue(sound == expected, 'the browser played other samples than quintavell-play renders')

    def test_a_click_starts_it_and_escape_ends_it(self):
        page = self.open('index.html')
        self.assertTrue(page.wait_for('window.quintavell && window.quintavell.phase === "waiting"', 30))
        notice = 'document.getElementById("notice").textContent'
        self.assertEqual(page.evaluate(notice), 'Click or press a key to start')
        self.assertEqual(page.evaluate('QuintavellPage.framesShown'), 0)
        page.click(400, 300)
        self.assertTrue(page.wait_for('QuintavellPage.framesShown > 30', 30), 'no pictures after the click')
        self.assertEqual(page.evaluate('QuintavellPage.audio.state'), 'running')
        page.press('Escape', 'Escape', 27)
        self.assertTrue(page.wait_for('window.quintavell.phase === "ended"', 10), 'Escape did not end it')
        self.assertEqual(page.evaluate('window.quintavell.status'), 0)
        self.assertIn('has ended', page.evaluate(notice))
        self.assertIn('start it again', page.evaluate(notice))
        shown = page.evaluate('QuintavellPage.framesShown')
        time.sleep(0.3)
        self.assertEqual(page.evaluate('QuintavellPage.framesShown'), shown, 'pictures after the end')

    def test_without_the_isolation_headers_the_page_says_what_it_needs(self):
        # A plain server: no Cross-Origin-Opener-Policy, no Cross-Origin-Embedder-Policy.
        plain = http.server.ThreadingHTTPServer(
            ('127.0.0.1', 0), functools.partial(QuietHandler, directory=web_build))
        threading.Thread(target=plain.serve_forever, daemon=True).start()
        try:
            page = self.browser.open(f'http://127.0.0.1:{plain.server_address[1]}/index.html')
            notice = 'document.getElementById("notice").textContent'
            self.assertTrue(page.wait_for(f'document.readyState === "complete" && {notice}.includes("isolation")', 30))
            self.assertIn('tools/web/serve.py', page.evaluate(notice))
        finally:
            plain.shutdown()
            plain.server_close()

    def test_a_bad_control_is_refused_in_the_programs_words(self):
        page = self.open('index.html?ticks=abc')
        self.assertTrue(page.wait_for('window.quintavell && window.quintavell.phase === "failed"', 30))
        self.assertEqual(page.evaluate('window.quintavell.status'), 2)
        self.assertIn('quintavell: QUINTAVELL_TICKS="abc": expected a whole number',
                      page.evaluate('document.getElementById("notice").textContent'))
        self.assertEqual(page.evaluate('QuintavellPage.framesShown'), 0)


class PlainHandler(QuietHandler):
    """Files as they are, with no headers of ours; the paths asked for are kept."""

    def do_GET(self):
        self.server.asked.append(self.path.split('?', 1)[0])
        super().do_GET()


def plain_server(directory):
    """A server that sends no cross-origin isolation headers, as most static hosts."""
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(PlainHandler, directory=directory))
    server.asked = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def wav_frames(wav):
    """The sample bytes of a WAV file."""
    at = wav.index(b'data') + 8
    return wav[at:]


# The values a capture of the player page gives, as little-endian bytes in base 64.
captured_bytes = """(async () => {
  const bytes = new Uint8Array((await window.capturing).buffer);
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(text);
})()"""

# The visible controls smaller than 44 x 44 CSS pixels, by name.
small_controls = """Array.from(document.querySelectorAll('button, input, .button, summary, a'))
  .filter((e) => e.offsetParent !== null && e.id !== 'choose')
  .map((e) => [e.id || e.className || e.textContent, e.getBoundingClientRect()])
  .filter(([, r]) => r.width < 44 || r.height < 44)
  .map(([name, r]) => `${name} ${r.width}x${r.height}`)"""

short_songs = [os.path.join(corpus, name) for name in ('f_play_xm_vol_env_clamp.xm', 'format_xm_pattrunc.xm')]


class PlayerPage(WebTest):
    """The player page, served as most static hosts serve: without the isolation headers."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.plain = plain_server(web_build)
        cls.plain_origin = f'http://127.0.0.1:{cls.plain.server_address[1]}'

    @classmethod
    def tearDownClass(cls):
        cls.plain.shutdown()
        cls.plain.server_close()
        super().tearDownClass()

    def player(self, query='', origin=None, rate=44100):
        page = self.browser.open(f'{origin or self.plain_origin}/player.html?rate={rate}{query}')
        self.assertTrue(page.wait_for('window.quintavell && window.quintavell.ready', 30), 'the page never got ready')
        return page

    def status(self, page):
        return page.evaluate('window.quintavell')

    def text(self, page, id):
        return page.evaluate(f'document.getElementById("{id}").textContent')

    def start_sound(self, page):
        """A click on the page's heading: the gesture the browser waits for."""
        page.click(60, 30)

    def native_render(self, path):
        out = os.path.join(self.work, os.path.basename(path) + '.wav')
        if not os.path.exists(out):
            subprocess.run([play_exe, '--wav', out, path], check=True, timeout=120)
        return wav_frames(read(out))

    def test_the_demo_plays_with_and_without_the_isolation_headers(self):
        # Without the headers, with them, and at the rate most sound cards run at.
        for origin, isolated, rate in ((self.plain_origin, False, 44100), (self.origin, True, 44100),
                                       (self.plain_origin, False, 48000)):
            with self.subTest(isolated=isolated, rate=rate):
                page = self.player(origin=origin, rate=rate)
                self.assertEqual(page.evaluate('window.crossOriginIsolated'), isolated)
                controls = 'document.getElementById("pause").getBoundingClientRect().top'
                before = page.evaluate(controls)
                page.evaluate('document.getElementById("demo").click()')
                self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10))
                self.assertEqual(page.evaluate('player.context.sampleRate'), rate)
                # No gesture yet: the browser holds the sound back, and the page says so.
                self.assertIn('Click', self.text(page, 'notice'))
                self.assertEqual(page.evaluate('window.quintavell.time'), 0)
                self.start_sound(page)
                self.assertTrue(page.wait_for('window.quintavell.time > 1500', 10), 'the song time does not move')
                status = self.status(page)
                self.assertGreater(status['level'], 0)
                self.assertAlmostEqual(status['length'], 81711, delta=20)  # a tick is 18.5 ms
                self.assertIn('/ 1:21.7', self.text(page, 'clock'))
                self.assertEqual(self.text(page, 'notice'), '')
                self.assertEqual(page.evaluate(controls), before, 'the controls moved when the song started')
                self.assertEqual(page.evaluate('document.title'), 'Neon Drift · QUINTAVELL player')
                self.assertEqual(page.exceptions(), [])
        self.assertNotIn('/favicon.ico', self.plain.asked)

    def test_paused_the_time_stands_and_nothing_is_drawn(self):
        page = self.player('&song=music.xm')
        self.start_sound(page)
        self.assertTrue(page.wait_for('window.quintavell.time > 1000', 10))
        page.press('Space', ' ', 32)
        self.assertTrue(page.wait_for('!window.quintavell.playing', 5))
        time.sleep(0.4)
        paused = self.status(page)
        time.sleep(1)
        now = self.status(page)
        self.assertEqual(now['time'], paused['time'])
        self.assertEqual(now['draws'], paused['draws'], 'the page draws while paused')
        self.assertTrue(page.wait_for('player.context.state === "suspended"', 5), 'the audio context keeps running')
        page.press('Space', ' ', 32)
        self.assertTrue(page.wait_for(f'window.quintavell.time > {paused["time"] + 300}', 5))

    def test_a_song_ends_and_the_queue_moves_on(self):
        # Two short songs; the first has a title of spaces, which shows as its file's name.
        # (the button pressed before the first song ends, the entry playing after, whether it plays)
        cases = [('', 1, True), ('stop-after', 0, False), ('repeat', 0, True)]
        for button, after, playing in cases:
            with self.subTest(button=button or 'none'):
                page = self.player()
                page.drop_files(400, 300, short_songs)
                self.assertTrue(page.wait_for('window.quintavell.length > 0', 10))
                self.assertEqual(self.text(page, 'title'), 'f_play_xm_vol_env_clamp.xm')
                self.assertEqual(page.evaluate('player.duration'), 1249)
                if button:
                    page.evaluate(f'document.getElementById("{button}").click()')
                page.evaluate('window.ends = 0; player.addEventListener("ended", () => ++window.ends)')
                self.start_sound(page)
                self.assertTrue(page.wait_for('window.ends > 0', 10), 'the song never ended')
                time.sleep(0.5)
                status = self.status(page)
                self.assertEqual(status['current'], after)
                self.assertEqual(status['playing'], playing)
                if after == 1:
                    self.assertTrue(page.wait_for('window.quintavell.title === "Truncated pattern"', 5))
                    self.assertTrue(page.wait_for('window.quintavell.time > 200', 5))
                    # The last song ends, and nothing follows it.
                    self.assertTrue(page.wait_for('window.ends > 1', 10))
                    time.sleep(0.3)
                    self.assertEqual(self.status(page)['current'], 1)
                    self.assertFalse(self.status(page)['playing'])
                if button == 'repeat':
                    self.assertLess(status['time'], 1249)
                    self.assertTrue(page.wait_for('window.ends > 1', 10), 'the song did not play again')

    def test_repeat_all_previous_next_remove_and_clear(self):
        page = self.player()
        page.drop_files(400, 300, short_songs)
        self.assertTrue(page.wait_for('window.quintavell.length > 0', 10))
        for _ in range(2):
            page.evaluate('document.getElementById("repeat").click()')
        self.assertEqual(self.text(page, 'repeat'), 'repeat: all')
        page.evaluate('document.querySelectorAll("#queue .entry")[1].click()')
        self.assertTrue(page.wait_for('window.quintavell.title === "Truncated pattern"', 10))
        self.start_sound(page)
        # The last entry ends: the first follows.
        self.assertTrue(page.wait_for('window.quintavell.current === 0 && window.quintavell.playing', 10))
        page.press('KeyN', 'n', 78)
        self.assertTrue(page.wait_for('window.quintavell.current === 1', 5))
        page.press('KeyP', 'p', 80)
        self.assertTrue(page.wait_for('window.quintavell.current === 0', 5))
        # Shuffled, the next is another entry (of two, the other one).
        page.evaluate('document.getElementById("shuffle").click()')
        page.press('KeyN', 'n', 78)
        self.assertTrue(page.wait_for('window.quintavell.current === 1', 5))
        page.press('KeyN', 'n', 78)
        self.assertTrue(page.wait_for('window.quintavell.current === 0', 5))
        # Removing the entry that plays plays the next; clear empties the queue and stops.
        page.evaluate('document.querySelectorAll("#queue .remove")[0].click()')
        self.assertTrue(page.wait_for('window.quintavell.title === "Truncated pattern"', 5))
        self.assertEqual(page.evaluate('document.querySelectorAll("#queue li").length'), 1)
        page.evaluate('document.getElementById("clear").click()')
        self.assertTrue(page.wait_for('!window.quintavell.playing && window.quintavell.current === -1', 5))
        self.assertEqual(page.evaluate('document.querySelectorAll("#queue li").length'), 0)
        self.assertEqual(self.text(page, 'title'), 'Nothing playing')

    def test_the_seek_bar_lands_exactly(self):
        reference = self.native_render(song)
        page = self.player('&song=music.xm')
        self.start_sound(page)
        self.assertTrue(page.wait_for('window.quintavell.time > 500', 10))
        left, width, y = page.evaluate('(() => { const r = document.getElementById("seek").getBoundingClientRect(); '
                                       'return [r.left, r.width, r.top + r.height / 2]; })()')
        at = lambda share: (left + width * share, y)  # noqa: E731
        # (how, what it does, where it lands: a share of the song, or a step from where it was)
        cases = [
            ('click', lambda: page.click(*at(0.5)), 0.5, None),
            ('drag', lambda: page.drag([at(0.2), at(0.3), at(0.45), at(0.7)]), 0.7, None),
            ('right arrow', lambda: page.press('ArrowRight', 'ArrowRight', 39), None, 5000),
            ('shift and left arrow', lambda: page.press('ArrowLeft', 'ArrowLeft', 37, shift=True), None, -30000),
        ]
        frames = 22050
        for how, act, share, step in cases:
            with self.subTest(how):
                seeks = len(self.status(page)['seeks'])
                before = page.evaluate('player.position')
                page.evaluate(f'window.capturing = player.captureAfterNextSeek({frames}); 0')
                act()
                values = base64.b64decode(page.evaluate(captured_bytes))
                status = self.status(page)
                self.assertEqual(len(status['seeks']), seeks + 1, 'not one seek')
                ms = status['seeks'][-1]
                if share is not None:
                    self.assertAlmostEqual(ms / 81711, share, delta=0.03)
                else:
                    self.assertAlmostEqual(ms, before + step, delta=300)
                frame = ms * 44100 // 1000
                expected = reference[frame * 4:(frame + frames) * 4]
                self.assertEqual(len(values), len(expected))
                self.assertTrue(values == expected, f'the sound after a seek to {ms} ms differs from the native render')

    def test_a_damaged_file_and_a_png_in_the_queue(self):
        damaged = os.path.join(corpus, 'f_load_xm_invalid_instsize.xm')
        picture = os.path.join(source_dir, 'docs', 'screenshot.png')
        page = self.player()
        page.drop_files(400, 300, [damaged, picture, song])
        self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10), 'the good file did not play')
        entries = page.evaluate('Array.from(document.querySelectorAll("#queue li"), '
                                '(item) => [item.className.trim(), item.querySelector("small").textContent])')
        for (name, path), (kind, reason) in zip((('damaged', damaged), ('png', picture)), entries):
            with self.subTest(name):
                cli = subprocess.run([play_exe, '--wav', os.devnull, path], capture_output=True, text=True)
                self.assertNotEqual(cli.returncode, 0)
                self.assertEqual(kind, 'failed')
                self.assertEqual(reason, cli.stderr.strip().split(': ')[-1])
        self.assertEqual(entries[2], ['now', '1:21.7'])
        # Alone in the queue, a damaged file shows its reason on the error line.
        page = self.player()
        page.choose_files('#choose', [damaged])
        self.assertTrue(page.wait_for('window.quintavell.error', 10))
        self.assertTrue(self.text(page, 'error').startswith('f_load_xm_invalid_instsize.xm: '))
        self.assertFalse(self.status(page)['playing'])
        self.assertEqual(page.exceptions(), [])

    def test_a_song_by_address_and_its_share_link(self):
        page = self.player('&song=music.xm')
        self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10))
        share = page.evaluate('document.getElementById("share").href')
        self.assertEqual(share, f'{self.plain_origin}/player.html?song=music.xm')
        self.assertEqual(page.evaluate('navigator.mediaSession.metadata.title'), 'Neon Drift')
        # A file has no address to share.
        page.choose_files('#choose', [os.path.join(corpus, 'm_rhino_sting.xm')])
        page.evaluate('document.getElementById("next").click()')
        self.assertTrue(page.wait_for('window.quintavell.title === "rhino sting"', 10))
        self.assertTrue(page.evaluate('document.getElementById("share").hidden'))
        # An address that is not there says so.
        page = self.player('&song=missing.xm')
        self.assertTrue(page.wait_for('window.quintavell.error', 10))
        self.assertIn('missing.xm: ', self.text(page, 'error'))
        self.assertIn('404', self.text(page, 'error'))

    def test_keys_mute_channels_set_the_volume_and_show_themselves(self):
        page = self.player('&song=music.xm')
        self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10))
        self.start_sound(page)
        keys_hidden = 'document.getElementById("keys").hidden'
        self.assertTrue(page.evaluate(keys_hidden))
        page.press('Slash', '?', 191, shift=True)
        self.assertFalse(page.evaluate(keys_hidden))
        self.assertIn('Shift + ← / →', self.text(page, 'keys'))
        page.press('Escape', 'Escape', 27)
        self.assertTrue(page.evaluate(keys_hidden))
        page.press('KeyM', 'm', 77)
        self.assertTrue(page.evaluate('player.muted'))
        page.press('KeyM', 'm', 77)
        self.assertFalse(page.evaluate('player.muted'))
        page.press('Minus', '-', 189)
        page.press('Minus', '-', 189)
        self.assertAlmostEqual(page.evaluate('player.volume'), 0.8)
        page.press('Equal', '+', 187, shift=True)
        self.assertAlmostEqual(page.evaluate('player.volume'), 0.9)
        second = 'document.querySelectorAll("#meters .channel")[1].classList.contains("muted")'
        page.press('Digit2', '2', 50)
        self.assertTrue(page.evaluate(second))
        page.evaluate('document.querySelectorAll("#meters .channel")[1].click()')
        self.assertFalse(page.evaluate(second))

    def test_the_song_view_shows_rows_levels_and_names(self):
        page = self.player('&song=music.xm')
        self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10))
        self.start_sound(page)
        self.assertTrue(page.wait_for('window.quintavell.time > 2000', 10))
        self.assertEqual(page.evaluate('document.querySelectorAll("#meters .channel").length'), 9)
        self.assertTrue(page.wait_for('Array.from(document.querySelectorAll("#meters .bar"))'
                                      '.some((bar) => bar.style.transform !== "scaleY(0)")', 5), 'no channel level')
        row = page.evaluate('document.querySelector("#rows .now").textContent')
        self.assertRegex(row, r'^[0-9A-F]{2} │ ')
        self.assertEqual(row.count('│'), 9)
        names = page.evaluate('Array.from(document.querySelectorAll("#instrument-list > li"), '
                              '(item) => item.firstChild.textContent)')
        self.assertGreater(len(names), 0)

    def test_the_phone_layout(self):
        page = self.player('&song=music.xm')
        page.set_viewport(390, 844, mobile=True, scale=3)
        self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10))
        self.assertEqual(page.evaluate('innerWidth'), 390)
        self.assertLessEqual(page.evaluate('document.documentElement.scrollWidth'), 390, 'the page scrolls sideways')
        self.assertEqual(page.evaluate(small_controls), [], 'controls smaller than 44 px')
        self.assertEqual(page.exceptions(), [])


class FromTheDisk(unittest.TestCase):
    def test_each_page_says_it_must_be_served_and_throws_nothing(self):
        with browser.Browser() as b:
            for name, line in (('player.html', 'served'), ('index.html', 'notice')):
                with self.subTest(name):
                    page = b.open('file://' + os.path.abspath(os.path.join(web_build, name)))
                    shown = f'document.getElementById("{line}").textContent'
                    self.assertTrue(page.wait_for(f'document.readyState === "complete" && '
                                                  f'{shown}.includes("must be served")', 10))
                    page.click(300, 300)
                    page.press('Space', ' ', 32)
                    time.sleep(0.5)
                    self.assertNotIn('\n', page.evaluate(shown))
                    self.assertEqual(page.exceptions(), [])


class EmbeddingPage(WebTest):
    def test_the_page_of_docs_web_md_plays_a_song(self):
        # The minimal embedding page of docs/web.md, beside the module's files, on a plain server.
        with open(os.path.join(source_dir, 'docs', 'web.md'), encoding='utf-8') as f:
            doc = f.read()
        example = doc.split('```html\n', 1)[1].split('```', 1)[0]
        folder = os.path.join(self.work, 'embed')
        os.makedirs(folder)
        for name in ('qv-player.js', 'qv-worklet.js', 'qv-player.wasm', 'music.xm'):
            os.symlink(os.path.join(os.path.abspath(web_build), name), os.path.join(folder, name))
        with open(os.path.join(folder, 'index.html'), 'w', encoding='utf-8') as out:
            out.write(example)
        server = plain_server(folder)
        try:
            page = self.browser.open(f'http://127.0.0.1:{server.server_address[1]}/index.html')
            self.assertTrue(page.wait_for('document.readyState === "complete"', 10))
            page.click(*page.evaluate('(() => { const r = document.querySelector("button").getBoundingClientRect(); '
                                      'return [r.left + r.width / 2, r.top + r.height / 2]; })()'))
            self.assertTrue(page.wait_for('document.getElementById("time").textContent >= "0:02"', 15),
                            page.evaluate('document.body.innerText'))
            self.assertEqual(page.evaluate('document.querySelector("button").textContent'), 'Pause')
            self.assertEqual(page.exceptions(), [])
        finally:
            server.shutdown()
            server.server_close()


def main():
    if not browser.find_chromium():
        print('no Chromium: the browser tests are skipped')
        sys.exit(77)
    unittest.main(verbosity=2)


if __name__ == '__main__':
    main()
