#!/usr/bin/env python3
"""Writes the seed corpus of the LZMA fuzz target into corpus/: ZIP LZMA
entry data from Python's lzma (raw LZMA1, which ends with an end marker) at
several presets and lc/lp/pb settings, and the entry data 7-Zip writes with
-mm=LZMA, each behind the target's prefix (flags, declared size). Seeds with
the end marker flag clear test a marker that comes unannounced.
Deterministic except for 7-Zip's own output; needs 7z.

Usage: tests/fuzz/lzma/make_seeds.py
"""
import lzma
import os
import random
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def prefix(marker, size):
    return bytes([1 if marker else 0]) + struct.pack("<I", size)[:3]


def python_entry(data, preset, lc=3, lp=0, pb=2, dict_size=1 << 16):
    filters = [{"id": lzma.FILTER_LZMA1, "preset": preset, "lc": lc, "lp": lp, "pb": pb, "dict_size": dict_size}]
    stream = lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)
    properties = struct.pack("<BI", (pb * 5 + lp) * 9 + lc, dict_size)
    return b"\x09\x14\x05\x00" + properties + stream


def seven_zip_entry(data, level):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "data")
        with open(src, "wb") as f:
            f.write(data)
        archive = os.path.join(tmp, "a.zip")
        subprocess.run(["7z", "a", "-tzip", "-mm=LZMA", "-mx=%d" % level, archive, src], check=True,
                       stdout=subprocess.DEVNULL)
        raw = open(archive, "rb").read()
    (signature, _, _, method, _, _, _, compressed, _, name_len, extra_len) = struct.unpack("<IHHHHHIIIHH", raw[:30])
    assert signature == 0x04034B50 and method == 14, "7z did not write LZMA"
    start = 30 + name_len + extra_len
    return raw[start:start + compressed]


def main():
    random.seed(1)
    text = b"".join(b"%d little lzma lines, %d\n" % (i, i * 7 % 31) for i in range(700))
    code = bytes(random.choice(b"\x00\x8b\x45\xfc\x89\xe5\x55\xc3") for _ in range(6000))
    seeds = {
        "python-text-preset6": (True, text, python_entry(text, 6)),
        "python-text-unannounced-marker": (False, text, python_entry(text, 6)),
        "python-code-preset9e": (True, code, python_entry(code, 9 | lzma.PRESET_EXTREME)),
        "python-code-lc0-lp2-pb0": (True, code, python_entry(code, 1, lc=0, lp=2, pb=0)),
        "python-small-dictionary-wraps": (True, text * 4, python_entry(text * 4, 6, dict_size=4096)),
        "python-empty": (True, b"", python_entry(b"", 6)),
        "python-one-byte": (False, b"a", python_entry(b"a", 6)),
        "7z-text-mx5": (True, text, seven_zip_entry(text, 5)),
    }
    os.makedirs(CORPUS, exist_ok=True)
    for name, (marker, data, entry) in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(prefix(marker, len(data)) + entry)


if __name__ == "__main__":
    main()
