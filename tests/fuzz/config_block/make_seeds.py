#!/usr/bin/env python3
"""Writes the seed corpus of the start-up fuzz target into corpus/. An input
is what follows the scan start of an executable; the blocks are written
field by field: header (magic, id, version, text length), the language
text (UTF-8 from version 6 on, Windows-1252 before), the settings record (three numbers, caption, message, style, info,
destination, program, two flags, four texts, two numbers, and from version
6 the option bits), then a small archive. Seeds: version 5 and 6 blocks in
both modes, a false header before the real one, a text length past the end
of the file, text counts beyond their caps, a record cut short, a block
with bad texts. Deterministic.

Usage: tests/fuzz/config_block/make_seeds.py
"""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
LANG = os.path.join(HERE, "..", "..", "..", "lang")
BLOCK_ID = 110798


def language(name="en", version=6):
    """The language text as a block of that version carries it: UTF-8 from
    version 6 on, Windows-1252 before."""
    with open(os.path.join(LANG, name + ".ini"), encoding="utf-8") as f:
        text = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode("utf-8" if version >= 6 else "cp1252")


def text(value, count=None):
    return struct.pack("<I", len(value) if count is None else count) + value


def settings(version, mode=0, message=b"", destination=b"", program=b"", command=b"", unattended=0,
             options=0, caption_count=None):
    record = struct.pack("<III", mode, 0, 0)
    record += text(b"Caption", caption_count) + text(message) + struct.pack("<I", 1)
    record += text(b"Info") + text(destination) + text(program)
    record += struct.pack("<II", 1, unattended)
    record += text(b"") + text(command) + text(b"") + text(b"") + struct.pack("<II", 0, 0)
    if version >= 6:
        record += struct.pack("<I", options)
    return record


def header(version, texts, length=None):
    return b"KZ5SFX" + struct.pack("<III", BLOCK_ID, version, len(texts) if length is None else length)


def archive():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        z.writestr(zipfile.ZipInfo("readme.txt", (2020, 1, 2, 3, 4, 6)), b"hello")
    return buffer.getvalue()


def block(version, texts=None, **fields):
    texts = language("en", version) if texts is None else texts
    return header(version, texts) + texts + settings(version, **fields) + archive()


def main():
    os.makedirs(CORPUS, exist_ok=True)
    v6 = block(6, program=b"setup.exe|/S", destination=b"%Temp%\\tool", unattended=1, options=0x1F)
    seeds = {
        "v5-dialog": block(5, message=b"Extract now?"),
        "v5-german": block(5, language("de", 5), message=b"Jetzt entpacken? \xc4\xd6\xdc"),
        "v6-unattended": v6,
        "v6-mode-2": block(6, language("de"), mode=2, command="r\u00fcn.exe|-x".encode()),
        "false-header-first": b"KZ5SFX" + struct.pack("<III", BLOCK_ID, 4, 10) + b"pad" + v6,
        "text-past-end": header(6, b"", 65535) + language()[:500],
        "counts-beyond-caps": block(6, caption_count=0xFFFFFFFF),
        "record-cut-short": v6[:len(header(6, language())) + len(language()) + 30],
        "bad-texts": block(6, b"[data]\r\n0=only one\r\n"),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
