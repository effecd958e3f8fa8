#!/usr/bin/env python3
"""Writes the seed corpus of the language-text fuzz target into corpus/. The
target reads a file as UTF-8 when its first byte is odd ('[' and ';' are)
and in the ANSI page when it is even (a leading line feed). Seeds: English
in UTF-8 with CR LF, German in Windows-1252 with LF (as the two block
versions carry them), and small texts that reach each rule of the loader:
quotes, blanks around keys and values, a section named twice, a missing
text, text 34 with three formats, escapes at a value's end, a value longer
than the read buffer. Deterministic.

Usage: tests/fuzz/language_texts/make_seeds.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
LANG = os.path.join(HERE, "..", "..", "..", "lang")


def shipped(name, encoding):
    with open(os.path.join(LANG, name + ".ini"), encoding="utf-8") as f:
        return f.read().encode(encoding)


def minimal(values=None, extra=b""):
    """Every text present and short; values replaces some by number."""
    lines = [b"[description]", b"0=Minimal", b"[data]"]
    for n in range(74):
        value = (values or {}).get(n, b"%s %s %s %s" if n == 34 else b"t%d" % n)
        lines.append(b"%d=%s" % (n, value))
    return b"\r\n".join(lines) + b"\r\n" + extra


def main():
    os.makedirs(CORPUS, exist_ok=True)
    en = shipped("en", "utf-8")
    seeds = {
        "en-crlf": en.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"),
        "de-ansi-lf": b"\n" + shipped("de", "cp1252").replace(b"\r\n", b"\n"),
        "minimal-ansi": b"\n" + minimal({5: b"caf\xe9"}),
        "minimal": minimal(),
        "quotes-and-blanks": minimal({1: b'"  quoted  "', 2: b'"unbalanced', 3: b"  spaced  "})
        .replace(b"\r\n4=t4\r\n", b"\r\n  4  =  t4  \r\n"),
        "section-twice": minimal() + b"[DATA]\r\n5=second\r\n",
        "missing-text": minimal().replace(b"\r\n40=t40", b""),
        "three-formats": minimal({34: b"%s %s %s"}),
        "escapes-at-end": minimal({7: b"a\\n\\t\\", 8: b"\\"}),
        "long-value": minimal({9: b"x" * 5000, 10: "\u00e9".encode() * 2100}),
        "empty": b"",
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
