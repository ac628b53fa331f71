"""Headless Chromium driven over the DevTools protocol, on a pipe.

Chromium started with --remote-debugging-pipe reads commands on its file
descriptor 3 and writes answers and events on 4, each message JSON ended by
a NUL byte: the standard library is all it takes. The page is served on
127.0.0.1 by a server of the test's own, which notes every request.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

BROWSER = shutil.which('chromium-headless-shell') or '/usr/bin/chromium-headless-shell'


class PageServer:
    """Serves the files of one folder on 127.0.0.1 and records every path asked for."""

    def __init__(self, folder):
        self.folder = os.path.realpath(folder)
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(self.path)
                super().do_GET()

        handler = functools.partial(Handler, directory=self.folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.origin = 'http://127.0.0.1:%d' % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class BrowserError(Exception):
    pass


class Browser:
    """One headless Chromium with one page, and the events it sent."""

    def __init__(self, timeout=60):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix='page-test-profile-')
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        # The browser's end of each pipe at descriptors 3 and 4 in the child.
        arguments = [BROWSER, '--remote-debugging-pipe', '--headless', '--disable-gpu',
                     '--no-first-run', '--no-default-browser-check', '--disable-dev-shm-usage', '--user-data-dir=' + self.profile,
                     '--autoplay-policy=user-gesture-required', 'about:blank']
        if os.geteuid() == 0:
            arguments.insert(1, '--no-sandbox')  # Chromium's sandbox refuses to run as root

        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(arguments, preexec_fn=descriptors, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b''
        self.next_id = 0
        self.events = []
        self.session = None
        target = self.command('Target.createTarget', url='about:blank')['targetId']
        self.session = self.command('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        for domain in ('Page', 'Runtime', 'Network'):
            self.command(domain + '.enable')

    def close(self):
        try:
            self.command('Browser.close', in_session=False)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _send(self, message):
        data = json.dumps(message).encode() + b'\0'
        while data:
            data = data[os.write(self.to_browser, data):]

    def _receive(self):
        while b'\0' not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise BrowserError('the browser closed its pipe')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def command(self, method, in_session=True, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if in_session and self.session:
            message['sessionId'] = self.session
        self._send(message)
        while True:
            answer = self._receive()
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise BrowserError('%s: %s' % (method, answer['error']))
                return answer.get('result', {})
            self.events.append(answer)

    def evaluate(self, expression):
        result = self.command('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise BrowserError('%s: %s' % (expression, result['exceptionDetails']))
        return result['result'].get('value')

    def wait_for(self, expression, what, timeout=None):
        """The value of `expression` once it is true; it is tried every few milliseconds."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.02)
        raise BrowserError('waited %d s for %s' % (timeout or self.timeout, what))

    def navigate(self, url):
        self.command('Page.navigate', url=url)

    def press(self, key, code=None, text=None):
        """One key pressed and let go, as a keyboard sends it."""
        params = {'key': key, 'code': code or key}
        if text is not None:
            params['text'] = text
        self.command('Input.dispatchKeyEvent', type='keyDown', **params)
        self.command('Input.dispatchKeyEvent', type='keyUp', key=key, code=code or key)

    def type_text(self, text):
        for character in text:
            if character == '\r':
                self.press('Enter', text='\r')
            else:
                self.press(character, text=character)

    def requested_urls(self):
        return [event['params']['request']['url'] for event in self.events
                if event.get('method') == 'Network.requestWillBeSent']

    def screenshot_png(self):
        return base64.b64decode(self.command('Page.captureScreenshot', format='png')['data'])
