#!/usr/bin/python3
"""Reads the running tool's window as a screen reader does, over AT-SPI, and checks that every drawn control
has its role and its name from the language file, and the progress bar its value and range.
Usage: atspi_check.py APP_NAME LANG_FILE"""
import sys
import time

import pyatspi

app_name, lang_file = sys.argv[1], sys.argv[2]


def gui_texts(path):
    """The [GUI] section of a language file (UTF-16 with byte-order mark, or UTF-8)."""
    raw = open(path, 'rb').read()
    text = raw.decode('utf-16') if raw.startswith(b'\xff\xfe') else raw.decode('utf-8')
    texts, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('['):
            section = line.strip('[]')
        elif section == 'GUI' and '=' in line:
            key, value = line.split('=', 1)
            texts[key] = value
    return texts


def find_app():
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == app_name:
                return app
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


texts = gui_texts(lang_file)
app = find_app()
if app is None:
    sys.exit('FAILED: no application %r on the accessibility bus' % app_name)
# The window's controls appear once it is shown.
deadline = time.monotonic() + 30
while True:
    nodes = [(n.getRoleName(), n.name, n) for n in walk(app)]
    if any(role == 'push button' for role, _, _ in nodes) or time.monotonic() > deadline:
        break
    time.sleep(0.2)
for role, name, _ in nodes:
    print('  %s "%s"' % (role, name))

failures = []
expected = [('push button', texts['button_ProgramFirmware']), ('push button', texts['button_NewVersionQuery']),
            ('push button', texts['button_Exit']), ('progress bar', texts['label_Progress'])]
for role, name in expected:
    if not any(r == role and n == name for r, n, _ in nodes):
        failures.append('no %s named "%s"' % (role, name))
bars = [node for role, _, node in nodes if role == 'progress bar']
for bar in bars:
    try:
        value = bar.queryValue()
        if (value.currentValue, value.minimumValue, value.maximumValue) != (0, 0, 100):
            failures.append('the idle bar reads %s of %s..%s, not 0 of 0..100' %
                            (value.currentValue, value.minimumValue, value.maximumValue))
    except NotImplementedError:
        failures.append('the progress bar has no value')
for failure in failures:
    print('FAILED: ' + failure)
sys.exit(1 if failures else 0)
