"""Hostile and damaged archives built from raw records, and the three ways
the end-to-end tests run them: native zelto-unpack, zelto-unpack.exe under
wine, and a packed executable (the stub) under wine, unattended.

Records follow the ZIP application note (4.3.7 local header, 4.3.12 central
header, 4.3.16 end record, 4.5.3 Zip64 extra block); every field is given
by the caller, so a test can state each lie the archive tells."""
import os
import struct
import subprocess
import zipfile
import zlib

import zelto

RUN_TIMEOUT = 120


def deflate(data):
    """A raw deflate stream (no zlib header), as ZIP method 8 holds it."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


class Entry:
    """One entry: data as stored in the archive, and what the headers say."""

    def __init__(self, name, stored, method=0, crc=None, size=None, csize=None, flags=0,
                 offset=None, central_extra=b"", local_name=None):
        self.name = name
        self.stored = stored
        self.method = method
        self.crc = crc
        self.size = size
        self.csize = len(stored) if csize is None else csize
        self.flags = flags
        self.offset = offset  # None: where its local header is written
        self.central_extra = central_extra
        self.local_name = name if local_name is None else local_name


def local_header(e, crc, size):
    name = e.local_name.encode("cp437")
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, 0, 0x21,
                       crc, min(e.csize, 0xFFFFFFFF), min(size, 0xFFFFFFFF), len(name), 0) + name


def central_header(e, crc, size, offset):
    name = e.name.encode("cp437")
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, e.flags, e.method, 0, 0x21,
                       crc, min(e.csize, 0xFFFFFFFF), min(size, 0xFFFFFFFF), len(name),
                       len(e.central_extra), 0, 0, 0, 0, min(offset, 0xFFFFFFFF)) \
        + name + e.central_extra


def end_record(entries, directory_size, directory_offset):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, directory_size,
                       directory_offset, 0)


def zip64_sizes(size, csize):
    """Zip64 extra block with the two sizes (the headers then hold 0xFFFFFFFF)."""
    return struct.pack("<HHQQ", 0x0001, 16, size, csize)


def aes_block(strength, method):
    """WinZip AES extra block: vendor version 2, "AE", strength, method."""
    return struct.pack("<HHH2sBH", 0x9901, 7, 2, b"AE", strength, method)


def strong_encryption():
    """One entry with flag bit 6 (strong encryption) besides bit 0."""
    return build([Entry("secret.txt", bytes(range(64)), method=8, flags=0x41, crc=1, size=40)])


def aes_strength(strength):
    """One WinZip AES entry whose extra block gives this strength."""
    return build([Entry("secret.txt", bytes(range(64)), method=99, flags=0x01, crc=0, size=20,
                        central_extra=aes_block(strength, 8))])


def build(entries, announced=None, central=None, tail=b""):
    """The archive: local headers with their data, the directory of `central`
    (default: every entry, in order) and an end record announcing
    `announced` entries (default: as many as the directory holds)."""
    out = bytearray()
    offsets = {}
    for e in entries:
        crc = zlib.crc32(e.stored) if e.crc is None else e.crc
        size = len(e.stored) if e.size is None else e.size
        if e.offset is None:
            offsets[id(e)] = len(out)
            out += local_header(e, crc, size) + e.stored
    directory_offset = len(out)
    listed = entries if central is None else central
    for e in listed:
        crc = zlib.crc32(e.stored) if e.crc is None else e.crc
        size = len(e.stored) if e.size is None else e.size
        offset = e.offset if e.offset is not None else offsets[id(e)]
        out += central_header(e, crc, size, offset)
    directory_size = len(out) - directory_offset
    out += tail
    count = len(listed) if announced is None else announced
    out += end_record(count, directory_size, directory_offset)
    return bytes(out)


def pack_behind_stub(folder, archive_bytes, name="hostile.exe", options=()):
    """A packed executable whose ZIP part is archive_bytes exactly: a harmless
    archive is packed, then its bytes at the end give way to these, so that
    no check of the packer stands between the test and the stub."""
    placeholder = os.path.join(folder, "placeholder.zip")
    with zipfile.ZipFile(placeholder, "w") as z:
        z.writestr("placeholder.txt", "x")
    exe = os.path.join(folder, name)
    proc = subprocess.run([zelto.PACK, "--stub", zelto.STUB, *options,
                           placeholder, "-o", exe], capture_output=True, text=True)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr)
    with open(exe, "rb") as f:
        image = f.read()
    with open(placeholder, "rb") as f:
        zip_size = len(f.read())
    with open(exe, "wb") as f:
        f.write(image[:-zip_size] + archive_bytes)
    return exe


class Runner:
    """Runs an archive through one of the three programs into out, replacing
    files already there; gives the exit code."""
    label = ""

    def available(self):
        raise NotImplementedError

    def run(self, folder, archive_bytes, out, password=None):
        raise NotImplementedError


class Unpack(Runner):
    """zelto-unpack extract --overwrite, natively or under wine."""

    def __init__(self, label, program, wine):
        self.label = label
        self.program = program
        self.wine = wine

    def available(self):
        return os.path.exists(self.program)

    def run(self, folder, archive_bytes, out, password=None):
        archive = os.path.join(folder, "archive.zip")
        with open(archive, "wb") as f:
            f.write(archive_bytes)
        path = zelto.windows_path if self.wine else (lambda p: p)
        args = [self.program, "extract", "--overwrite", "-d", path(out)]
        if password is not None:
            args += ["--password", password]
        args.append(path(archive))
        if self.wine:
            return zelto.run_wine(args, timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL).returncode
        return subprocess.run(args, capture_output=True, timeout=RUN_TIMEOUT,
                              stdin=subprocess.DEVNULL).returncode


class Stub(Runner):
    """The packed executable, unattended: it replaces without asking, and
    a password prompt cannot be shown without a display, so it is cancelled."""
    label = "the stub under wine"

    def available(self):
        return os.path.exists(zelto.STUB) and os.path.exists(zelto.PACK)

    def run(self, folder, archive_bytes, out, password=None):
        exe = pack_behind_stub(folder, archive_bytes,
                               options=("--unattended", "--dest", zelto.windows_path(out)))
        return zelto.run_wine([exe], cwd=folder, timeout=RUN_TIMEOUT).returncode


RUNNERS = (Unpack("native zelto-unpack", zelto.UNPACK, wine=False),
           Unpack("zelto-unpack.exe under wine", zelto.UNPACK_EXE, wine=True), Stub())


files_below = zelto.files_below
