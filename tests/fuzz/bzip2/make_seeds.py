#!/usr/bin/env python3
"""Writes the seed corpus of the bzip2 fuzz target into corpus/: bzip2 data
as ZIP entries carry it, from Python's bz2 at several levels (one stream, no
block, concatenated streams), and the entry data that Info-ZIP's
`zip -Z bzip2` and 7-Zip's `7z a -tzip -mm=BZip2` write. Deterministic;
needs zip and 7z.

Usage: tests/fuzz/bzip2/make_seeds.py
"""
import bz2
import os
import random
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def entry_data(zip_bytes):
    """The compressed data of a ZIP file's first entry (local header 30
    bytes, then the name and extra field; sizes from the central directory)."""
    central = zip_bytes.rindex(b"PK\x01\x02")
    size = struct.unpack_from("<I", zip_bytes, central + 20)[0]
    offset = struct.unpack_from("<I", zip_bytes, central + 42)[0]
    name, extra = struct.unpack_from("<HH", zip_bytes, offset + 26)
    start = offset + 30 + name + extra
    return zip_bytes[start:start + size]


def from_tool(command, data):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "data")
        with open(src, "wb") as f:
            f.write(data)
        archive = os.path.join(tmp, "a.zip")
        subprocess.run(command + [archive, "data"], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL)
        return entry_data(open(archive, "rb").read())


def main():
    rng = random.Random(20)
    text = b"".join(b"%d bottles of beer on the wall, %d bottles of beer.\n" % (i, i)
                    for i in range(99, 0, -1))
    noise = bytes(rng.getrandbits(8) for _ in range(3000))
    runs = b"".join(bytes([rng.randrange(4)]) * rng.randrange(1, 600) for _ in range(60))
    seeds = {
        "python-text-level9": bz2.compress(text, 9),
        "python-noise-level1": bz2.compress(noise, 1),
        "python-runs": bz2.compress(runs, 5),
        "python-one-byte": bz2.compress(b"x"),
        "python-no-block": bz2.compress(b""),
        "python-three-streams": bz2.compress(text[:500], 1) + bz2.compress(b"") + bz2.compress(noise[:700], 9),
        "infozip-text": from_tool(["zip", "-q", "-X", "-Z", "bzip2"], text),
        "7z-runs-and-text": from_tool(["7z", "a", "-tzip", "-mm=BZip2", "-mx=9"], runs + text),
    }
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
