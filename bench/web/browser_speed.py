#!/usr/bin/env python3
"""Size and speed of the pages in headless Chromium, against the desktop build
measured in the same run.

    bench/web/browser_speed.py [WEB_BUILD] [BUILD]   (default build/web and build)

Prints the size of each page's .wasm and .js (as built and gzipped), the
intro's frames per second in the browser and the main thread's work per
frame (drawing, conversion and the canvas: what limits the rate when the
display does not), and how many times faster than real
time the player renders each song offline in the browser and in the
desktop's quintavell-play (--wav to /dev/null), with their ratio.
"""
import gzip
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
source_dir = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(source_dir, 'tests', 'web'))
sys.path.insert(0, os.path.join(source_dir, 'tools', 'web'))
import browser  # noqa: E402
import serve  # noqa: E402

render_seconds = 120
songs = [os.path.join(source_dir, 'resources', 'music.xm'),
         os.path.join(source_dir, 'tests', 'data', 'xm', 'm_rhino_sting.xm'),
         os.path.join(source_dir, 'tests', 'data', 'xm', 'm_JUHO_-_Ihana_paiva.xm'),
         os.path.join(source_dir, 'bench', 'data', 'stress32.xm')]


def sizes(web_build):
    print(f'{"file":28} {"bytes":>9} {"gzip -9":>9}')
    for name in ('quintavell.wasm', 'quintavell.js', 'quintavell.worker.js', 'page.js', 'audio_worklet.js',
                 'index.html', 'qv-player.wasm', 'qv-player.js', 'qv-worklet.js', 'player.html'):
        data = open(os.path.join(web_build, name), 'rb').read()
        print(f'{name:28} {len(data):9,} {len(gzip.compress(data, 9)):9,}')


def intro_fps(b, origin, seconds=10):
    page = b.open(f'{origin}/index.html?ticks=1&audio=null')
    page.wait_for('window.quintavell && window.quintavell.phase === "running"', 30)
    time.sleep(2)
    sample = '[QuintavellPage.framesShown, QuintavellPage.busyMs]'
    (first, busy_first), start = page.evaluate(sample), time.monotonic()
    time.sleep(seconds)
    (last, busy_last), end = page.evaluate(sample), time.monotonic()
    page.press('Escape', 'Escape', 27)
    return (last - first) / (end - start), (busy_last - busy_first) / max(1, last - first)


def browser_render(page, path):
    # The player page's module renders the song on the audio thread, as it
    # plays it, and times the render there.
    script = f"window.player.renderMilliseconds('/songs/{os.path.basename(path)}', {render_seconds})"
    return page.evaluate(script) / 1000


def desktop_render(build, path):
    start = time.monotonic()
    subprocess.run([os.path.join(build, 'player', 'cli', 'quintavell-play'), '--wav', os.devnull,
                    '--seconds', str(render_seconds), path], check=True)
    return time.monotonic() - start


def main():
    web_build = sys.argv[1] if len(sys.argv) > 1 else os.path.join('build', 'web')
    build = sys.argv[2] if len(sys.argv) > 2 else 'build'
    sizes(web_build)
    # The songs are served beside the pages, from a folder of links.
    served = os.path.join(web_build, 'songs')
    os.makedirs(served, exist_ok=True)
    for song in songs:
        link = os.path.join(served, os.path.basename(song))
        if not os.path.exists(link):
            os.symlink(os.path.abspath(song), link)
    server = serve.serve_in_background(os.path.abspath(web_build))
    origin = f'http://127.0.0.1:{server.server_address[1]}'
    with browser.Browser() as b:
        fps, busy = intro_fps(b, origin)
        print(f'\nintro: {fps:.1f} frames a second in the browser, {busy:.2f} ms of main-thread work a frame')
        page = b.open(f'{origin}/player.html')
        page.wait_for('window.quintavell && window.quintavell.ready', 30)
        print(f'\nrender {render_seconds} s offline: times faster than real time')
        print(f'{"song":28} {"browser":>9} {"desktop":>9} {"ratio":>7}')
        for song in songs:
            web = browser_render(page, song)
            desktop = desktop_render(build, song)
            print(f'{os.path.basename(song):28} {render_seconds / web:8.0f}x {render_seconds / desktop:8.0f}x '
                  f'{desktop / web:7.2f}')
    server.shutdown()


if __name__ == '__main__':
    main()
