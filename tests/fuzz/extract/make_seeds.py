#!/usr/bin/env python3
"""Writes the seed corpus of the whole-extraction fuzz target into corpus/:
small archives from Python's zipfile (stored, deflate, a folder entry, Zip64
records, names with '..', a file and a folder of the same name), from
Info-ZIP zip (traditional encryption, also with a data descriptor) and from
7z (WinZip AES, deflate64). Every password is "secret", the one the target
answers. The zipfile seeds are remade byte for byte; zip and 7z draw fresh
random encryption headers and salts each time.

Usage: tests/fuzz/extract/make_seeds.py   (needs zip and 7z on the PATH)
"""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import warnings
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
DATE = (2020, 1, 2, 3, 4, 6)
STAMP = 1577934246  # DATE as seconds, for the files given to zip and 7z
PASSWORD = "secret"
TEXT = b"Zelto seed text, repeated so that deflate finds matches. " * 20


def zipfile_archive(entries, zip64_records=False):
    """entries: (name, data, method); a name ending in '/' is a folder."""
    buffer = io.BytesIO()
    saved = zipfile.ZIP_FILECOUNT_LIMIT
    if zip64_records:
        zipfile.ZIP_FILECOUNT_LIMIT = 1
    try:
        with zipfile.ZipFile(buffer, "w") as z:
            for name, data, method in entries:
                info = zipfile.ZipInfo(name, DATE)
                info.compress_type = method
                if name.endswith("/"):
                    info.external_attr = 0o40755 << 16 | 0x10
                z.writestr(info, data)
    finally:
        zipfile.ZIP_FILECOUNT_LIMIT = saved
    return buffer.getvalue()


def as_last_volume(archive, disks):
    """The archive as the last volume of a split set: the end record and the
    central headers moved to volume 1; disks[i] is entry i's first volume."""
    data = bytearray(archive)
    end = data.rindex(b"PK\x05\x06")
    struct.pack_into("<HH", data, end + 4, 1, 1)
    offset = struct.unpack_from("<I", data, end + 16)[0]
    for disk in disks:
        struct.pack_into("<H", data, offset + 34, disk)
        lengths = struct.unpack_from("<HHH", data, offset + 28)
        offset += 46 + sum(lengths)
    return bytes(data)


def tool_archive(command, files, stdin_name=None):
    """Runs command (with {out} for the archive) in a folder holding files."""
    work = tempfile.mkdtemp()
    try:
        for name, data in files.items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (STAMP, STAMP))
        out = os.path.join(work, "out.zip")
        stdin = open(os.path.join(work, stdin_name), "rb") if stdin_name else subprocess.DEVNULL
        subprocess.run([part.format(out=out) for part in command], cwd=work, check=True,
                       stdin=stdin, stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(work)


def main():
    warnings.filterwarnings("ignore", "Duplicate name")
    os.makedirs(CORPUS, exist_ok=True)
    stored, deflated = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    seeds = {
        "zipfile-stored": zipfile_archive([("a.txt", b"alpha", stored)]),
        "zipfile-deflate": zipfile_archive([("text.txt", TEXT, deflated)]),
        "zipfile-folders": zipfile_archive([("dir/", b"", stored),
                                            ("dir/sub/b.txt", b"beta " * 20, deflated),
                                            ("dir/c.txt", b"", stored)]),
        "zipfile-zip64": zipfile_archive([("z.bin", b"z" * 40, stored),
                                          ("y.bin", TEXT, deflated)], zip64_records=True),
        "zipfile-parent-names": zipfile_archive([("../up.txt", b"up", stored),
                                                 ("a/../../b.txt", b"b", stored),
                                                 ("..\\win.txt", b"w", stored),
                                                 ("/abs/c.txt", b"c", deflated),
                                                 ("....//d.txt", b"d", stored)]),
        # The run stops at the first clash, so each order has a seed of its own.
        "zipfile-file-then-folder": zipfile_archive([("same", b"file first", stored),
                                                     ("same/", b"", stored),
                                                     ("same/inner.txt", b"below a file", stored)]),
        "zipfile-folder-then-file": zipfile_archive([("other/", b"", stored),
                                                     ("other/inner.txt", b"in the folder", stored),
                                                     ("other", b"folder first", stored)]),
        "zipfile-same-name-twice": zipfile_archive([("twice.txt", b"first", stored),
                                                    ("twice.txt", b"second", deflated)]),
        # Volume 1 is the input itself; the entry on volume 0 asks for it.
        "zipfile-split-last-volume": as_last_volume(
            zipfile_archive([("here.txt", b"on the last volume", stored),
                             ("there.txt", b"on the first volume", stored)]), [1, 0]),
        "zip-traditional": tool_archive(["zip", "-q", "-X", "-P", PASSWORD, "{out}",
                                         "t.txt", "s.txt"],
                                        {"t.txt": TEXT, "s.txt": b"short"}),
        # From standard input zip writes a data descriptor behind the data.
        "zip-traditional-descriptor": tool_archive(["zip", "-q", "-X", "-P", PASSWORD, "{out}", "-"],
                                                   {"in.txt": TEXT}, stdin_name="in.txt"),
        "7z-aes256": tool_archive(["7z", "a", "-tzip", "-p" + PASSWORD, "-mem=AES256", "{out}",
                                   "t.txt", "s.txt"],
                                  {"t.txt": TEXT, "s.txt": b"short"}),
        "7z-aes128-stored": tool_archive(["7z", "a", "-tzip", "-p" + PASSWORD, "-mem=AES128", "-mx=0",
                                          "{out}", "s.txt"], {"s.txt": b"stored and encrypted"}),
        "7z-deflate64": tool_archive(["7z", "a", "-tzip", "-mm=Deflate64", "{out}", "t.txt"],
                                     {"t.txt": TEXT * 4}),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
