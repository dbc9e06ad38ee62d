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


class PlayerPage(WebTest):
    def status(self, page):
        return page.evaluate('window.quintavell')

    def test_a_chosen_corpus_file_plays_after_a_click(self):
        page = self.open('player.html')
        self.assertTrue(page.wait_for('window.quintavell && window.quintavell.ready', 30))
        page.choose_files('#choose', [os.path.join(corpus, 'm_rhino_sting.xm')])
        self.assertTrue(page.wait_for('window.quintavell.playing', 10))
        self.assertEqual(self.status(page)['title'], 'rhino sting')
        self.assertEqual(page.evaluate('document.getElementById("title").textContent'), 'rhino sting')
        # No gesture yet: the browser holds the sound back, and the page says so.
        self.assertIn('Click', page.evaluate('document.getElementById("sound").textContent'))
        page.click(600, 560)
        self.assertTrue(page.wait_for('window.quintavell.time > 1500', 10), 'the song time does not move')
        status = self.status(page)
        self.assertGreater(status['level'], 0)
        self.assertGreater(status['length'], 100000)  # 1:50.9
        self.assertIn('/ 1:50.9', page.evaluate('document.getElementById("time").textContent'))
        # 1.5 s in, at speed 12 and 120 BPM (0.25 s a row), the song is six rows past its start.
        order, row = status['position']
        self.assertGreaterEqual(order * 256 + row, 5, status['position'])
        self.assertIn(f'order {order}, row ', page.evaluate('document.getElementById("time").textContent'))
        # Paused, the time stands; resumed, it goes on.
        page.evaluate('document.getElementById("pause").click()')
        time.sleep(0.5)
        paused_at = self.status(page)['time']
        time.sleep(0.5)
        self.assertEqual(self.status(page)['time'], paused_at)
        page.evaluate('document.getElementById("pause").click()')
        self.assertTrue(page.wait_for(f'window.quintavell.time > {paused_at + 300}', 5))

    def test_dropped_files_queue_up_and_next_plays_the_next(self):
        page = self.open('player.html')
        self.assertTrue(page.wait_for('window.quintavell && window.quintavell.ready', 30))
        page.drop_files(400, 130, [song, os.path.join(corpus, 'm_rhino_sting.xm')])
        self.assertTrue(page.wait_for('window.quintavell.title === "Neon Drift"', 10))
        self.assertEqual(page.evaluate('document.getElementById("queue").innerText.split("\\n")'),
                         ['music.xm', 'm_rhino_sting.xm'])
        page.evaluate('document.getElementById("next").click()')
        self.assertTrue(page.wait_for('window.quintavell.title === "rhino sting"', 10))
        self.assertTrue(page.evaluate('document.getElementById("next").disabled'))

    def test_a_damaged_file_shows_the_loaders_reason(self):
        page = self.open('player.html')
        self.assertTrue(page.wait_for('window.quintavell && window.quintavell.ready', 30))
        for name in ('f_load_xm_invalid_instsize.xm', 'ice21_ambiguous.xm'):
            with self.subTest(name):
                path = os.path.join(corpus, name)
                cli = subprocess.run([play_exe, '--wav', os.devnull, path], capture_output=True, text=True)
                self.assertNotEqual(cli.returncode, 0)
                reason = cli.stderr.strip().split(': ')[-1]
                page.evaluate('window.quintavell.error = ""')
                page.choose_files('#choose', [path])
                self.assertTrue(page.wait_for('window.quintavell.error', 10))
                self.assertEqual(page.evaluate('document.getElementById("error").textContent'),
                                 f'{name}: {reason}')
                self.assertFalse(self.status(page)['playing'])


def main():
    if not browser.find_chromium():
        print('no Chromium: the browser tests are skipped')
        sys.exit(77)
    unittest.main(verbosity=2)


if __name__ == '__main__':
    main()
