"""Headless Chromium driven through the DevTools protocol, standard library
only: a browser with a fresh profile, pages opened in it, script evaluated in
them, keys pressed, files given to a file chooser and screenshots taken."""
import base64
import ctypes
import json
import os
import signal
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.parse


def find_chromium():
    """The Chromium to run: QUINTAVELL_CHROMIUM, /usr/bin/chromium, or one on PATH."""
    for candidate in (os.environ.get('QUINTAVELL_CHROMIUM'), '/usr/bin/chromium'):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        found = shutil.which(name)
        if found:
            return found
    return None


def end_with_parent():
    """In the child before Chromium starts: Linux ends it when the test process
    dies, so that a test killed by its time limit leaves no browser behind."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        pr_set_pdeathsig = 1
        libc.prctl(pr_set_pdeathsig, signal.SIGTERM)
    except (OSError, AttributeError):
        pass  # not Linux: close() is the only way out


class WebSocket:
    """The client side of RFC 6455, text frames only, enough for DevTools."""

    def __init__(self, url):
        parts = urllib.parse.urlsplit(url)
        self.socket = socket.create_connection((parts.hostname, parts.port), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f'GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n'
                   f'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n'
                   'Sec-WebSocket-Version: 13\r\n\r\n')
        self.socket.sendall(request.encode())
        response = b''
        while b'\r\n\r\n' not in response:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise ConnectionError('DevTools closed the connection during the handshake')
            response += chunk
        head, self.pending = response.split(b'\r\n\r\n', 1)
        if b' 101 ' not in head.split(b'\r\n', 1)[0]:
            raise ConnectionError(f'DevTools refused the WebSocket: {head[:200]!r}')

    def send(self, text):
        payload = text.encode()
        header = bytearray([0x81])  # final frame, text
        if len(payload) < 126:
            header.append(0x80 | len(payload))
        elif len(payload) < 65536:
            header += bytes([0x80 | 126]) + struct.pack('>H', len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack('>Q', len(payload))
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.socket.sendall(bytes(header) + mask + masked)

    def _read(self, count):
        while len(self.pending) < count:
            chunk = self.socket.recv(1 << 20)
            if not chunk:
                raise ConnectionError('DevTools closed the connection')
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def receive(self):
        message = b''
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack('>H', self._read(2))[0]
            elif length == 127:
                length = struct.unpack('>Q', self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise ConnectionError('DevTools closed the WebSocket')
            if opcode in (0x9, 0xA):  # ping, pong: nothing to do for us
                continue
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        self.socket.close()


class Browser:
    """A headless Chromium with a fresh profile, closed on exit."""

    def __init__(self, chromium=None):
        self.chromium = chromium or find_chromium()
        if not self.chromium:
            raise RuntimeError('no Chromium: install chromium or set QUINTAVELL_CHROMIUM')
        self.profile = tempfile.mkdtemp(prefix='quintavell-chromium-')
        flags = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--no-default-browser-check',
                 '--remote-debugging-port=0', f'--user-data-dir={self.profile}',
                 '--window-size=800,700', 'about:blank']
        if os.geteuid() == 0:
            flags.insert(0, '--no-sandbox')  # Chromium refuses its sandbox to root
        self.process = subprocess.Popen([self.chromium] + flags, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        deadline = time.monotonic() + 30
        while not (os.path.exists(port_file) and len(open(port_file).read().split()) >= 2):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError('Chromium did not open its DevTools port')
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self.socket = WebSocket(f'ws://127.0.0.1:{port}{path}')
        self.next_id = 0
        self.events = []

    def command(self, method, session=None, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.receive())
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(f'{method}: {reply["error"]}')
                return reply.get('result', {})
            self.events.append(reply)

    def open(self, url):
        target = self.command('Target.createTarget', url='about:blank', newWindow=True)['targetId']
        session = self.command('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        page = Page(self, session)
        page.command('Page.enable')
        page.command('Runtime.enable')
        page.command('Page.navigate', url=url)
        return page

    def close(self):
        if getattr(self, 'socket', None):
            try:
                self.command('Browser.close')
            except Exception:
                pass
            self.socket.close()
            self.socket = None
        if self.process.poll() is None:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def command(self, method, **params):
        return self.browser.command(method, self.session, **params)

    def evaluate(self, expression):
        """The value of a JavaScript expression (awaited when it is a promise)."""
        result = self.command('Runtime.evaluate', expression=expression, returnByValue=True,
                              awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_for(self, expression, timeout=30):
        """Waits until the expression is true; its last value otherwise, after timeout s."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    def press(self, code, key, virtual_key, shift=False):
        """A key pressed and released, as the keyboard gives it (with Shift held)."""
        modifiers = 8 if shift else 0
        for kind in ('rawKeyDown', 'char', 'keyUp'):
            if kind == 'char' and len(key) != 1:
                continue
            self.command('Input.dispatchKeyEvent', type=kind, code=code, key=key, text=key if kind == 'char' else '',
                         windowsVirtualKeyCode=virtual_key, modifiers=modifiers)

    def click(self, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.command('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def drag(self, points):
        """The mouse pressed at the first point, moved through the others and released at the last."""
        (x, y), rest = points[0], points[1:]
        self.command('Input.dispatchMouseEvent', type='mousePressed', x=x, y=y, button='left', clickCount=1)
        for x, y in rest:
            self.command('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y, button='left', buttons=1)
        self.command('Input.dispatchMouseEvent', type='mouseReleased', x=x, y=y, button='left', clickCount=1)

    def set_viewport(self, width, height, mobile=False, scale=1):
        """The page laid out as on a screen of width x height CSS pixels (a phone's when mobile)."""
        self.command('Emulation.setDeviceMetricsOverride', width=width, height=height,
                     deviceScaleFactor=scale, mobile=mobile)
        if mobile:
            self.command('Emulation.setTouchEmulationEnabled', enabled=True)

    def exceptions(self):
        """The uncaught exceptions and unhandled rejections the page has had so far."""
        self.evaluate('0')  # reads what DevTools has sent meanwhile
        return [event['params']['exceptionDetails'] for event in self.browser.events
                if event.get('method') == 'Runtime.exceptionThrown' and event.get('sessionId') == self.session]

    def choose_files(self, selector, paths):
        """Gives the file chooser these files, as the user's choice does."""
        document = self.command('DOM.getDocument')['root']['nodeId']
        node = self.command('DOM.querySelector', nodeId=document, selector=selector)['nodeId']
        self.command('DOM.setFileInputFiles', nodeId=node, files=[os.path.abspath(p) for p in paths])

    def drop_files(self, x, y, paths):
        """Drags these files onto the page at x, y and drops them, as from a file manager."""
        data = {'items': [], 'files': [os.path.abspath(p) for p in paths], 'dragOperationsMask': 1}
        for kind in ('dragEnter', 'dragOver', 'drop'):
            self.command('Input.dispatchDragEvent', type=kind, x=x, y=y, data=data)

    def screenshot(self, path):
        data = self.command('Page.captureScreenshot', format='png')['data']
        with open(path, 'wb') as out:
            out.write(base64.b64decode(data))
