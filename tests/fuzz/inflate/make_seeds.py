#!/usr/bin/env python3
"""Writes the seed corpus of the inflate fuzz target into corpus/: raw deflate
streams from Python's zlib in several levels and strategies, and raw deflate64
streams taken out of ZIP archives that 7-Zip writes. Deterministic; needs 7z.

Usage: tests/fuzz/inflate/make_seeds.py
"""
import os
import random
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def raw_deflate(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return c.compress(data) + c.flush()


def raw_deflate_with_dictionary(data, dictionary):
    """A stream whose matches reach into a preset dictionary, that is, before
    the stream's first byte: a plain inflater must refuse it."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 9, zlib.Z_DEFAULT_STRATEGY, dictionary)
    return c.compress(data) + c.flush()


def seven_zip_deflate64(data):
    """The compressed data of the single entry 7z writes with -mm=Deflate64."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "data")
        with open(src, "wb") as f:
            f.write(data)
        archive = os.path.join(tmp, "a.zip")
        subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", "-mx=9", archive, src],
                       check=True, stdout=subprocess.DEVNULL)
        zip_bytes = open(archive, "rb").read()
    # Local file header (APPNOTE 4.3.7): 30 bytes, then name and extra field.
    (signature, _, _, method, _, _, _, compressed, _, name_len, extra_len) = struct.unpack(
        "<IHHHHHIIIHH", zip_bytes[:30])
    assert signature == 0x04034B50 and method == 9, "7z did not write deflate64"
    start = 30 + name_len + extra_len
    return zip_bytes[start:start + compressed]


def main():
    random.seed(1)
    words = [b"the ", b"archive ", b"stub ", b"entry ", b"window ", b"deflate ", b"\n", b"volume "]
    text = b"".join(random.choice(words) for _ in range(600))[:3000]
    noise = bytes(random.getrandbits(8) for _ in range(600))
    runs = b"a" * 2000 + b"b" * 300 + bytes(range(256))
    # Long runs far apart: deflate64's long lengths and distances.
    far = noise[:300] + b"z" * 70000 + noise[:300] + b"\0" * 40000 + noise[:300]
    seeds = {
        "zlib-text-level6": raw_deflate(text),
        "zlib-text-level1": raw_deflate(text, 1),
        "zlib-text-level9": raw_deflate(text, 9),
        "zlib-text-fixed": raw_deflate(text, 6, zlib.Z_FIXED),
        "zlib-text-huffman-only": raw_deflate(text, 6, zlib.Z_HUFFMAN_ONLY),
        "zlib-runs-rle": raw_deflate(runs, 6, zlib.Z_RLE),
        "zlib-random-stored": raw_deflate(noise, 0),
        "zlib-random-level6": raw_deflate(noise),
        "zlib-empty": raw_deflate(b""),
        "zlib-text-before-start": raw_deflate_with_dictionary(text[:500], text[500:1500]),
        "7z-deflate64-text": seven_zip_deflate64(text),
        "7z-deflate64-far-runs": seven_zip_deflate64(far),
    }
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
