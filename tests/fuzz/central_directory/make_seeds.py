#!/usr/bin/env python3
"""Writes the seed corpus of the central-directory fuzz target into corpus/:
small archives from Python's zipfile (stored, deflate, UTF-8 names, a
comment, Zip64 records), one behind 5,000 bytes of stand-in stub, an empty
one, and hand-made records with Zip64, WinZip AES and Unicode Path blocks and
hostile names. Deterministic.

Usage: tests/fuzz/central_directory/make_seeds.py
"""
import io
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
DATE = (2020, 1, 2, 3, 4, 6)


def zipfile_archive(entries, comment=b"", zip64_records=False):
    buffer = io.BytesIO()
    saved = zipfile.ZIP_FILECOUNT_LIMIT
    if zip64_records:
        zipfile.ZIP_FILECOUNT_LIMIT = 1
    try:
        with zipfile.ZipFile(buffer, "w") as z:
            for name, data, method in entries:
                info = zipfile.ZipInfo(name, DATE)
                info.compress_type = method
                z.writestr(info, data)
            z.comment = comment
    finally:
        zipfile.ZIP_FILECOUNT_LIMIT = saved
    return buffer.getvalue()


def record_archive(name, extra=b"", method=0, flags=0, sizes=(3, 3), offset=0):
    """A local header, one central header and the end record, field by field."""
    data = b"abc"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x21,
                        zlib.crc32(data), 3, 3, len(name), 0) + name + data
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0, 0x21,
                          zlib.crc32(data), sizes[0], sizes[1], len(name), len(extra), 0, 0, 0,
                          0, offset) + name + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def block(block_id, data):
    return struct.pack("<HH", block_id, len(data)) + data


def main():
    os.makedirs(CORPUS, exist_ok=True)
    plain = zipfile_archive([("a.txt", b"alpha", zipfile.ZIP_STORED),
                             ("dir/", b"", zipfile.ZIP_STORED),
                             ("dir/b.txt", b"beta " * 20, zipfile.ZIP_DEFLATED)])
    seeds = {
        "zipfile-plain": plain,
        "zipfile-behind-stub": b"MZ" + bytes(4998) + plain,
        "zipfile-utf8-comment": zipfile_archive([("caf\u00e9.txt", b"x", zipfile.ZIP_STORED)],
                                                comment=b"PK\x05\x06 in the comment"),
        "zipfile-zip64-records": zipfile_archive([("z.bin", b"z" * 40, zipfile.ZIP_STORED)],
                                                 zip64_records=True),
        "empty": zipfile_archive([]),
        "zip64-block": record_archive(b"big.bin", block(1, struct.pack("<QQQI", 3, 3, 0, 0)),
                                      sizes=(0xFFFFFFFF, 0xFFFFFFFF), offset=0xFFFFFFFF),
        "aes-block": record_archive(b"secret", block(0x9901, b"\x02\x00AE\x03\x08\x00"),
                                    method=99, flags=1),
        "unicode-path": record_archive(b"old.txt", block(0x7075, b"\x01" +
                                       struct.pack("<I", zlib.crc32(b"old.txt")) +
                                       "\u00fcber/../x.txt".encode())),
        "hostile-names": record_archive(b"../../C:/..\\a|b/..", flags=0x800),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
