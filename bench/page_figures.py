"""Figures of the page (web/): the size of each of its files and of all of
them, beside the aim of 512 KB, and the time from the start of its loading
to the first prompt in headless Chromium, served from 127.0.0.1, the first
time (nothing cached) and the median of the loads after it.

    page_figures.py PAGE_FOLDER [LOADS]
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from browser import Browser, PageServer  # noqa: E402

AIM_BYTES = 512 * 1024


def sizes(folder):
    files = []
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            files.append((os.path.relpath(path, folder), os.path.getsize(path)))
    return sorted(files)


def first_prompt_times(folder, loads):
    server = PageServer(folder)
    browser = Browser()
    times = []
    try:
        for _ in range(loads):
            browser.navigate(server.origin + '/index.html')
            browser.wait_for('window.tinctVestra && tinctVestra.firstPromptAt !== null', 'the first prompt')
            # performance.now() counts from the start of the navigation.
            times.append(browser.evaluate('tinctVestra.firstPromptAt'))
            browser.navigate('about:blank')
    finally:
        browser.close()
        server.close()
    return times


def main():
    folder = sys.argv[1]
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    files = sizes(folder)
    total = sum(size for _, size in files)
    print('The page, %s' % folder)
    for name, size in files:
        print('  %-28s %8d bytes' % (name, size))
    print('  %-28s %8d bytes (%.1f KB; aim at most %d KB: %s)' % (
        'all', total, total / 1024, AIM_BYTES // 1024, 'met' if total <= AIM_BYTES else 'missed'))
    times = first_prompt_times(folder, loads)
    print('From the start of loading to the first prompt: %.0f ms the first time, %.0f ms the median of %d loads after'
          % (times[0], statistics.median(times[1:]), len(times) - 1))


if __name__ == '__main__':
    main()
