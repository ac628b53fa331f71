"""Makes the README's picture of the page: headless Chromium opens it on a
VGA, runs VESTRA /3 and then VESTRA /?, and takes the page as it shows help
page 1, with COM3 in the table beside the screen.

    readme_picture.py PAGE_FOLDER OUTPUT.png
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from browser import Browser, PageServer  # noqa: E402

SCREEN_TEXT = 'document.getElementById("screen-text").textContent'


def main():
    folder, output = sys.argv[1], sys.argv[2]
    server = PageServer(folder)
    browser = Browser()
    try:
        browser.command('Emulation.setDeviceMetricsOverride', width=1040, height=640, deviceScaleFactor=1,
                        mobile=False)
        browser.navigate(server.origin + '/index.html?machine=vga')
        browser.wait_for('window.tinctVestra && tinctVestra.firstPromptAt !== null', 'the first prompt')
        browser.type_text('VESTRA /3\r')
        browser.wait_for('tinctVestra.ends.length == 1 && tinctVestra.atPrompt', 'VESTRA /3')
        browser.type_text('VESTRA /?\r')
        browser.wait_for(SCREEN_TEXT + '.includes("Commands can be mixed together")', 'help page 1')
        browser.wait_for('document.getElementById("com3").textContent == "03E8h"', 'the table')
        with open(output, 'wb') as f:
            f.write(browser.screenshot_png())
    finally:
        browser.close()
        server.close()
    print('Made ' + output)


if __name__ == '__main__':
    main()
