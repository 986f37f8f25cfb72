#!/usr/bin/env python3
"""Builds the shipped language files data/langs/lang_<code>.ini from the UTF-8 sources in src/<code>.txt.

The tool reads its language files the way the Windows profile API does, which takes non-ASCII text only
from UTF-16LE files with a byte-order mark; so every file is written that way, with CRLF line ends.
Every source must hold exactly the sections and keys of src/en.txt, in the same order, none empty.

    make_langs.py           write the files
    make_langs.py --check   only report files that are missing or differ from their source (exit 1)
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCES = HERE / "src"
OUTPUT = HERE.parent.parent / "data" / "langs"
REFERENCE = "en"


def parse(path):
    """Returns [(section, [(key, value), ...]), ...] or raises ValueError naming the line."""
    sections = []
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        where = f"{path.name}:{number}"
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            sections.append((line[1:-1].strip(), []))
            continue
        if not sections:
            raise ValueError(f"{where}: key before the first section")
        key, eq, value = line.partition("=")
        key, value = key.strip(), value.strip()
        if not eq or not key:
            raise ValueError(f"{where}: expected key=value")
        # The reader drops one enclosing pair of quotes; what is left must still say something.
        inner = value[1:-1] if len(value) >= 2 and value[0] in "\"'" and value[-1] == value[0] else value
        if not inner.strip():
            raise ValueError(f"{where}: empty text for {key}")
        if "\r" in value or "\0" in value:
            raise ValueError(f"{where}: control character in {key}")
        sections[-1][1].append((key, value))
    return sections


def layout(sections):
    return [(name, [key for key, _ in entries]) for name, entries in sections]


def render(sections):
    blocks = ["\r\n".join([f"[{name}]"] + [f"{k}={v}" for k, v in entries]) for name, entries in sections]
    return b"\xff\xfe" + ("\r\n\r\n".join(blocks) + "\r\n").encode("utf-16-le")


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__, file=sys.stderr)
        return 2
    sources = sorted(SOURCES.glob("*.txt"))
    try:
        parsed = {path.stem: parse(path) for path in sources}
    except ValueError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    if REFERENCE not in parsed:
        print(f"error: {SOURCES / (REFERENCE + '.txt')} is missing", file=sys.stderr)
        return 1
    wanted = layout(parsed[REFERENCE])
    failed = False
    for code, sections in parsed.items():
        if layout(sections) != wanted:
            print(f"error: {code}.txt does not hold the sections and keys of {REFERENCE}.txt in order",
                  file=sys.stderr)
            failed = True
            continue
        target = OUTPUT / f"lang_{code}.ini"
        data = render(sections)
        if check:
            if not target.is_file() or target.read_bytes() != data:
                print(f"out of date: {target}", file=sys.stderr)
                failed = True
        elif not target.is_file() or target.read_bytes() != data:
            target.write_bytes(data)
            print(f"wrote {target}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
