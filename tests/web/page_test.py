"""The page in headless Chromium: the screen the programs leave equals
dosrun --screenshot of the same run pixel for pixel; VESTRA's help pages
and a key between them; VESTRA /3 in the serial port table beside the
screen; TINCT's bells about half a second apart in the page's clock; DOS's
answer to an unknown command; and no request for anything but the page's
own files.

    page_test.py PAGE_FOLDER DOSRUN DOS_FOLDER [unittest arguments]
"""

import base64
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, PageServer  # noqa: E402
import png  # noqa: E402

PAGE, DOSRUN, DOS = None, None, None

SCREEN_TEXT = 'document.getElementById("screen-text").textContent'
# Nine ticks of 65,536 clocks at 1,193,182 a second.
BELL_SPACING = 9 * 65536 / 1193182
# TINCT counts nine changes of the tick count from whenever it rang: after
# the first bell, 8 to 9 ticks pass; a browser's timer may wake the page a
# little late. Each gap is taken as about half a second within this margin.
BELL_MARGIN = 0.1


class ThePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(PAGE)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def open(self, machine):
        self.browser.navigate('%s/index.html?machine=%s' % (self.server.origin, machine))
        self.browser.wait_for('window.tinctVestra && (tinctVestra.firstPromptAt !== null || tinctVestra.problem)',
                              'the first prompt')
        self.assertIsNone(self.browser.evaluate('tinctVestra.problem'))

    def run_command(self, line):
        """Types `line` and Enter at the prompt and waits for the prompt to come back."""
        ends = self.browser.evaluate('tinctVestra.ends.length')
        self.browser.type_text(line + '\r')
        return ends

    def wait_for_end(self, ends_before):
        self.browser.wait_for('tinctVestra.ends.length > %d' % ends_before, 'the program to end')
        self.browser.wait_for('tinctVestra.atPrompt', 'the prompt')

    def screen_lines(self):
        return [line.rstrip() for line in self.browser.evaluate(SCREEN_TEXT).split('\n')]

    def end_picture(self):
        """Width, height and RGB bytes of the canvas as the last program left it."""
        picture = self.browser.evaluate('''(() => {
            const p = tinctVestra.endPicture, rgb = new Uint8Array(p.width * p.height * 3);
            for (let i = 0, j = 0; i < p.data.length; i += 4) {
              rgb[j++] = p.data[i]; rgb[j++] = p.data[i + 1]; rgb[j++] = p.data[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
            return {width: p.width, height: p.height, rgb: btoa(text)};
        })()''')
        return picture['width'], picture['height'], base64.b64decode(picture['rgb'])

    def tearDown(self):
        self.assert_only_own_files_requested()

    def assert_only_own_files_requested(self):
        for url in self.browser.requested_urls():
            if url == 'about:blank':
                continue
            self.assertTrue(url.startswith(self.server.origin + '/'), 'a request elsewhere: ' + url)
        for path in self.server.requests:
            file = urllib.parse.urlsplit(path).path.lstrip('/')
            self.assertTrue(os.path.isfile(os.path.join(PAGE, file)), 'a request for no file of the page: ' + path)

    def dosrun_screenshot(self, machine, *arguments):
        with tempfile.TemporaryDirectory() as folder:
            picture = os.path.join(folder, 'screen.png')
            subprocess.run([DOSRUN, '--machine', machine, '--screenshot', picture] + list(arguments),
                           check=True, stdout=subprocess.DEVNULL)
            with open(picture, 'rb') as f:
                return png.decode(f.read())

    def test_tinct_red_leaves_the_screen_dosrun_draws(self):
        for machine, size in (('vga', (720, 400)), ('cga', (640, 400)), ('hercules', (720, 350))):
            with self.subTest(machine=machine):
                self.open(machine)
                self.wait_for_end(self.run_command('TINCT RED'))
                width, height, page_pixels = self.end_picture()
                self.assertEqual((width, height), size)
                expected = self.dosrun_screenshot(machine, os.path.join(DOS, 'TINCT.EXE'), 'RED')
                self.assertEqual((width, height), expected[:2])
                differing = sum(1 for i in range(0, len(page_pixels), 3)
                                if page_pixels[i:i + 3] != expected[2][i:i + 3])
                self.assertEqual(differing, 0, 'pixels that differ from dosrun --screenshot')

    def test_vestra_help_shows_page_one_and_a_key_page_two(self):
        self.open('vga')
        self.run_command('VESTRA /?')
        self.browser.wait_for(SCREEN_TEXT + '.includes("Commands can be mixed together")', 'help page 1')
        self.assertNotIn('Distribution terms', self.browser.evaluate(SCREEN_TEXT))
        self.assertEqual(self.browser.evaluate('tinctVestra.ends.length'), 0, 'VESTRA waits for a key')
        self.browser.press(' ', code='Space', text=' ')
        self.browser.wait_for(SCREEN_TEXT + '.includes("Distribution terms: the MIT License")', 'help page 2')
        self.browser.wait_for('tinctVestra.ends.length == 1', 'the end')

    def test_a_function_key_reaches_the_program_as_one_extended_key(self):
        self.open('vga')
        self.run_command('VESTRA /?')
        self.browser.wait_for(SCREEN_TEXT + '.includes("Commands can be mixed together")', 'help page 1')
        self.browser.press('F1')
        self.wait_for_end(0)
        self.assertIn('Distribution terms: the MIT License', self.browser.evaluate(SCREEN_TEXT))
        # Both bytes, 00h and the scan code 3Bh, went to VESTRA: none is left for the prompt.
        lines = [line for line in self.screen_lines() if line]
        self.assertEqual(lines[-1], 'C:\\>')

    def test_the_machine_picker_has_dosrun_s_machines(self):
        self.open('cga')
        help_text = subprocess.run([DOSRUN, '--help'], check=True, capture_output=True, text=True).stdout
        listed = help_text.split('machines:', 1)[1].split('\n\n', 1)[0].split()
        picker = self.browser.evaluate('Array.from(document.getElementById("machine").options, o => o.value)')
        self.assertEqual(picker, listed)
        self.assertEqual(self.browser.evaluate('document.getElementById("machine").value'), 'cga')

    def test_vestra_3_adds_com3_to_the_table_beside_the_screen(self):
        self.open('vga')
        entries = 'Array.from({length: 4}, (_, i) => document.getElementById("com" + (i + 1)).textContent)'
        before = self.browser.wait_for(entries + '.every(t => t) && ' + entries, 'the table')
        self.assertEqual(before[2], '0000h')
        self.wait_for_end(self.run_command('VESTRA /3'))
        after = self.browser.wait_for('(e => e[2] !== "0000h" && e)(%s)' % entries, 'COM3 in the table')
        self.assertEqual(after, [before[0], before[1], '03E8h', before[3]])

    def test_tinct_rings_its_bells_about_half_a_second_apart(self):
        self.open('vga')
        self.wait_for_end(self.run_command('TINCT RED 3'))
        bells = self.browser.evaluate('tinctVestra.bells')
        self.assertEqual(len(bells), 3)
        for earlier, later in zip(bells, bells[1:]):
            self.assertAlmostEqual((later - earlier) / 1000, BELL_SPACING, delta=BELL_MARGIN)

    def test_an_unknown_command_gets_dos_s_one_line(self):
        self.open('vga')
        self.run_command('TINKT RED')
        self.browser.wait_for('tinctVestra.atPrompt && %s.includes("Bad command")' % SCREEN_TEXT, 'the answer')
        lines = self.screen_lines()
        typed = lines.index('C:\\>TINKT RED')
        self.assertEqual(lines[typed + 1:typed + 4], ['Bad command or file name', '', 'C:\\>'])
        self.assertEqual(self.browser.evaluate('tinctVestra.ends.length'), 0)

    def test_cls_clears_the_screen_and_prompts_at_the_top(self):
        self.open('vga')
        self.wait_for_end(self.run_command('TINCT RED'))
        self.browser.type_text('cls\r')
        self.browser.wait_for('tinctVestra.atPrompt && !%s.includes("\u2588")' % SCREEN_TEXT, 'a cleared screen')
        self.assertEqual(self.screen_lines(), ['C:\\>'] + [''] * 25)


if __name__ == '__main__':
    PAGE, DOSRUN, DOS = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
