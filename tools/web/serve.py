#!/usr/bin/env python3
"""Serves the web build for trying it in a browser.

    tools/web/serve.py [DIR] [PORT] [--receive FOLDER]

DIR (default build-web) is served on http://127.0.0.1:PORT/ (default 8000)
with the two headers that make a page cross-origin isolated, which the
program's threads (SharedArrayBuffer) need. With --receive, what a page POSTs
to /upload/NAME is written to FOLDER/NAME: the captured frames and sound of
test runs. Python's standard library only.
"""
import argparse
import functools
import http.server
import os
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    receive = None  # the folder uploads go to, or None

    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript',
                             '.xm': 'application/octet-stream'})

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def do_POST(self):
        name = self.path.split('?', 1)[0]
        prefix = '/upload/'
        base = os.path.basename(name[len(prefix):]) if name.startswith(prefix) else ''
        if self.receive is None or not base or base.startswith('.'):
            self.send_error(404)
            return
        length = int(self.headers.get('Content-Length', '0'))
        data = self.rfile.read(length)
        partial = os.path.join(self.receive, '.' + base + '.part')
        with open(partial, 'wb') as out:
            out.write(data)
        os.replace(partial, os.path.join(self.receive, base))  # whole or not at all
        self.send_response(204)
        self.end_headers()

    def log_message(self, format, *args):
        if not getattr(self.server, 'quiet', False):
            super().log_message(format, *args)


def make_server(directory, port=0, receive=None, quiet=False):
    """A server on 127.0.0.1 (port 0: any free one); serve_forever() runs it."""
    handler = type('BoundHandler', (Handler,), {'receive': receive})
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port),
                                             functools.partial(handler, directory=directory))
    server.quiet = quiet
    return server


def serve_in_background(directory, receive=None):
    """Starts a quiet server on a free port in a thread; returns it."""
    server = make_server(directory, 0, receive, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description='Serves the web build, cross-origin isolated.')
    parser.add_argument('directory', nargs='?', default='build-web')
    parser.add_argument('port', nargs='?', type=int, default=8000)
    parser.add_argument('--receive', metavar='FOLDER', help='keep what pages POST to /upload/NAME here')
    args = parser.parse_args()
    if not os.path.isdir(args.directory):
        sys.exit(f'serve.py: no folder {args.directory}')
    if args.receive:
        os.makedirs(args.receive, exist_ok=True)
    server = make_server(os.path.abspath(args.directory), args.port, args.receive)
    host, port = server.server_address[:2]
    print(f'Serving {args.directory} on http://{host}:{port}/ (intro: index.html, player: player.html)',
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
