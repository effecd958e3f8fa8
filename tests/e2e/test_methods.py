"""Compression methods beyond deflate, in archives made by real tools: 7-Zip's
LZMA at several levels and its BZip2, Python's zipfile ZIP_LZMA and
ZIP_BZIP2, Info-ZIP's zip -Z bzip2, an archive mixing every method,
zelto-pack's own --method lzma, and LZMA and bzip2 entries encrypted by
7-Zip (AES-256 and ZipCrypto). Each is
extracted byte for byte natively by zelto-unpack, by zelto-unpack.exe under
wine and by the stub under wine. Damaged LZMA and bzip2 entries end with
exit code 4 and leave no file of the entry; a dictionary the stub cannot
hold ends with 7; a bomb that declares 1 KiB stops there."""
import os
import shutil
import struct
import subprocess
import unittest
import zipfile
import zlib

import zelto

SEVEN_ZIP = shutil.which("7z")
PASSWORD = "lzma pass"
TIMEOUT = 120

FILES = {
    "text.txt": b"".join(b"line %d: the quick brown fox, %d\n" % (i, i * 7 % 113) for i in range(40000)),
    "code.bin": bytes((i * i // 7 ^ i >> 3) & 0xFF for i in range(300000)),
    "empty.txt": b"",
    "one.txt": b"x",
    "sub/noise.bin": os.urandom(70000),
}


def python_zip(path, methods):
    """Every file with each of methods in turn (entry i takes methods[i % n])."""
    with zipfile.ZipFile(path, "w") as z:
        for i, (name, data) in enumerate(sorted(FILES.items())):
            z.writestr(name, data, compress_type=methods[i % len(methods)])
    return path


def seven_zip(tree, path, *options):
    subprocess.run([SEVEN_ZIP, "a", "-tzip", "-bd", "-y", *options, path, "."], cwd=tree, check=True,
                   capture_output=True, timeout=TIMEOUT)
    return path


def flip(offset):
    """A patch that flips one bit of the byte at offset."""
    return lambda b: b[:offset] + bytes([b[offset] ^ 0x20]) + b[offset + 1:]


def info_zip(tree, path, *options):
    subprocess.run(["zip", "-q", "-r", "-X", *options, path, "."], cwd=tree, check=True, timeout=TIMEOUT)
    return path


def entry_zip(path, data, declared=None, patch=None, zip64_size=None, method=zipfile.ZIP_LZMA):
    """One LZMA (or, with method, bzip2) entry made by Python's zipfile, its
    data changed by patch (bytes -> bytes) and its declared size set to
    declared; with zip64_size the central directory declares that size in a
    Zip64 block."""
    flags = 2 if method == zipfile.ZIP_LZMA else 0  # bit 1: LZMA's end marker
    with zipfile.ZipFile(path, "w", method) as z:
        z.writestr("entry.bin", data)
    with open(path, "rb") as f:
        raw = bytearray(f.read())
    name_length, extra_length = struct.unpack_from("<HH", raw, 26)
    start = 30 + name_length + extra_length
    packed = struct.unpack_from("<I", raw, 18)[0]
    body = bytes(raw[start:start + packed])
    if patch:
        body = patch(body)
    crc = zlib.crc32(data)
    size = len(data) if declared is None else declared
    name = b"entry.bin"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 63, flags, method, 0, 0x21, crc, len(body),
                        size if zip64_size is None else 0xFFFFFFFF, len(name), 0) + name + body
    extra = b""
    if zip64_size is not None:
        extra = struct.pack("<HHQQQI", 1, 28, zip64_size, len(body), 0, 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 63, 63, flags, method, 0, 0x21, crc, len(body),
                          size if zip64_size is None else 0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0,
                          0) + name + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    with open(path, "wb") as f:
        f.write(local + central + end)
    return path


def have_all():
    return all(os.path.exists(p) for p in (zelto.UNPACK, zelto.UNPACK_EXE, zelto.STUB, zelto.PACK))


@unittest.skipUnless(have_all(), "zelto-unpack, zelto-unpack.exe, zelto-pack or the stub not built")
class Methods(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = zelto.temp_dir_for_class(cls)
        tree = os.path.join(cls.work, "tree")
        zelto.write_tree(tree, FILES)
        cls.archives = {
            "python ZIP_LZMA": python_zip(os.path.join(cls.work, "python-lzma.zip"), [zipfile.ZIP_LZMA]),
            "python ZIP_BZIP2": python_zip(os.path.join(cls.work, "python-bzip2.zip"), [zipfile.ZIP_BZIP2]),
            "python, every method": python_zip(os.path.join(cls.work, "mixed.zip"),
                                               [zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_LZMA,
                                                zipfile.ZIP_BZIP2]),
            "zip -Z bzip2": info_zip(tree, os.path.join(cls.work, "infozip-bzip2.zip"), "-Z", "bzip2"),
        }
        if SEVEN_ZIP:
            for level in (1, 5, 9):
                cls.archives["7z LZMA -mx=%d" % level] = seven_zip(
                    tree, os.path.join(cls.work, "7z-lzma-%d.zip" % level), "-mm=LZMA", "-mx=%d" % level)
            cls.archives["7z deflate64"] = seven_zip(tree, os.path.join(cls.work, "7z-d64.zip"), "-mm=Deflate64")
            cls.archives["7z BZip2"] = seven_zip(tree, os.path.join(cls.work, "7z-bzip2.zip"), "-mm=BZip2")

    def out(self, name):
        return os.path.join(zelto.temp_dir(self), name)

    # The three ways of extracting; each gives (exit code, folder).
    def native(self, archive, *options):
        out = self.out("native")
        done = subprocess.run([zelto.UNPACK, "extract", *options, "-d", out, archive], capture_output=True,
                              timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        return done.returncode, out

    def wine_unpack(self, archive, *options):
        out = self.out("wine")
        done = zelto.run_wine([zelto.UNPACK_EXE, "extract", *options, "-d", zelto.windows_path(out),
                               zelto.windows_path(archive)], timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        return done.returncode, out

    def stub(self, archive, *options):
        folder = zelto.temp_dir(self)
        out = os.path.join(folder, "out")
        exe = os.path.join(folder, "setup.exe")
        done = subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", "--no-checks", "--dest",
                               zelto.windows_path(out), *options, archive, "-o", exe], capture_output=True,
                              text=True, timeout=TIMEOUT)
        self.assertEqual(0, done.returncode, done.stderr)
        return zelto.run_wine([exe], cwd=folder, timeout=TIMEOUT).returncode, out

    def ways(self):
        return [("zelto-unpack", self.native), ("zelto-unpack.exe", self.wine_unpack), ("stub", self.stub)]

    def test_archives_extract_byte_for_byte(self):
        for what, archive in self.archives.items():
            for way, run in self.ways():
                with self.subTest(archive=what, way=way):
                    code, out = run(archive)
                    self.assertEqual(0, code)
                    self.assertEqual(FILES, zelto.files_below(out))

    def test_our_builders_lzma_pack(self):
        folder = zelto.temp_dir(self)
        out = os.path.join(folder, "out")
        exe = os.path.join(folder, "setup.exe")
        done = subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", "--dest", zelto.windows_path(out),
                               "--method", "lzma", "--level", "9", os.path.join(self.work, "tree"), "-o", exe],
                              capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(0, done.returncode, done.stderr)
        listing = subprocess.run([zelto.UNPACK, "list", exe], capture_output=True, text=True, timeout=TIMEOUT)
        self.assertIn("lzma", listing.stdout)
        self.assertEqual(0, zelto.run_wine([exe], cwd=folder, timeout=TIMEOUT).returncode)
        self.assertEqual(FILES, zelto.files_below(out))
        for way, run in self.ways()[:2]:
            with self.subTest(way=way):
                code, extracted = run(exe)
                self.assertEqual(0, code)
                self.assertEqual(FILES, zelto.files_below(extracted))

    @unittest.skipUnless(SEVEN_ZIP, "7z missing")
    def test_encrypted_lzma_and_bzip2_entries(self):
        # The stub asks for a password in its dialog: the GUI tests' part.
        tree = os.path.join(self.work, "tree")
        for method, encryption in [(m, e) for m in ("LZMA", "BZip2") for e in ("AES256", "ZipCrypto")]:
            archive = seven_zip(tree, os.path.join(zelto.temp_dir(self), method + encryption + ".zip"),
                                "-mm=" + method, "-mem=" + encryption, "-p" + PASSWORD)
            for way, run in self.ways()[:2]:
                with self.subTest(method=method, encryption=encryption, way=way):
                    code, out = run(archive, "--password", PASSWORD)
                    self.assertEqual(0, code)
                    self.assertEqual(FILES, zelto.files_below(out))

    def check_damaged(self, method, cases):
        """Each of cases (name -> patch of the entry data) ends with 4 and
        leaves no file of the entry, and so does a bomb: the data makes
        1.3 MiB, the directory says 1 KiB."""
        data = FILES["text.txt"]
        archives = [(what, entry_zip(os.path.join(zelto.temp_dir(self), "damaged.zip"), data, patch=patch,
                                     method=method)) for what, patch in cases.items()]
        archives.append(("bomb", entry_zip(os.path.join(zelto.temp_dir(self), "bomb.zip"), data, declared=1024,
                                           method=method)))
        for what, archive in archives:
            for way, run in self.ways():
                with self.subTest(damage=what, way=way):
                    code, out = run(archive)
                    self.assertEqual(4, code)
                    if what == "bomb":
                        self.assertEqual({}, zelto.files_below(out))
                    else:
                        self.assertNotIn("entry.bin", zelto.files_below(out))

    def test_damaged_lzma_entries_end_with_4_and_leave_no_file(self):
        self.check_damaged(zipfile.ZIP_LZMA, {
            # zipfile's entry data: 4-byte header, 5 property bytes, stream.
            "properties out of range": lambda b: b[:4] + b"\xe1" + b[5:],
            "properties size not 5": lambda b: b[:2] + b"\x06" + b[3:],
            "a flipped bit in the stream": flip(200),
            "cut short": lambda b: b[:len(b) // 2],
            "end marker missing": lambda b: b[:-6],
        })

    def test_damaged_bzip2_entries_end_with_4_and_leave_no_file(self):
        self.check_damaged(zipfile.ZIP_BZIP2, {
            # zipfile's entry data: "BZh9", then each block's 6-byte magic
            # and CRC; the stream CRC is in the last bytes.
            "bad signature": lambda b: b"BZx" + b[3:],
            "level 0": lambda b: b[:3] + b"0" + b[4:],
            "a flipped bit in the first block's CRC": flip(10),
            "a flipped bit in the stream": flip(200),
            "a flipped bit in the stream CRC": lambda b: flip(len(b) - 3)(b),
            "cut short": lambda b: b[:len(b) // 2],
            "a byte after the stream": lambda b: b + b"\0",
        })

    def test_dictionary_beyond_memory_ends_with_7(self):
        # Dictionary 4 GiB - 1 for an entry that declares 8 GiB (Zip64).
        archive = entry_zip(os.path.join(zelto.temp_dir(self), "huge.zip"), b"small", zip64_size=8 << 30,
                                 patch=lambda b: b[:5] + b"\xff\xff\xff\xff" + b[9:])
        for way, run in self.ways():
            with self.subTest(way=way):
                code, out = run(archive)
                self.assertEqual(7, code)
                self.assertEqual({}, zelto.files_below(out))

    def test_listing_names_the_method(self):
        done = subprocess.run([zelto.UNPACK, "list", self.archives["python, every method"]], capture_output=True,
                              text=True, timeout=TIMEOUT)
        self.assertEqual(0, done.returncode, done.stderr)
        methods = {line.split()[-1]: line.split()[2] for line in done.stdout.splitlines()[1:-1]}
        self.assertEqual({"code.bin": "stored", "empty.txt": "deflate", "one.txt": "lzma", "sub\\noise.bin": "bzip2",
                          "text.txt": "stored"}, methods)


@unittest.skipUnless(have_all() and os.environ.get("ZELTO_SLOW_TESTS") == "1",
                     "slow (minutes): set ZELTO_SLOW_TESTS=1")
class LzmaAbove4GiB(unittest.TestCase):
    """One LZMA entry of 4 GiB + 1 MiB (Zip64) from Python's zipfile, tested
    by zelto-unpack natively and under wine, and extracted by the stub."""

    def test_entry_above_4_gib(self):
        folder = zelto.temp_dir(self)
        archive = os.path.join(folder, "z64.zip")
        chunk = (b"zelto" * 13107 + b"!") * 16  # 1 MiB of a repeating pattern
        count = 4097
        crc = 0
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_LZMA) as z:
            with z.open("big.bin", "w", force_zip64=True) as f:
                for _ in range(count):
                    f.write(chunk)
                    crc = zlib.crc32(chunk, crc)
        for command in ([zelto.UNPACK, "test", archive],):
            self.assertEqual(0, subprocess.run(command, capture_output=True, timeout=1800).returncode)
        self.assertEqual(0, zelto.run_wine([zelto.UNPACK_EXE, "test", zelto.windows_path(archive)],
                                           timeout=1800).returncode)
        out = os.path.join(folder, "out")
        exe = os.path.join(folder, "setup.exe")
        subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", "--dest", zelto.windows_path(out),
                        archive, "-o", exe], check=True, capture_output=True, timeout=600)
        os.remove(archive)
        self.assertEqual(0, zelto.run_wine([exe], cwd=folder, timeout=1800).returncode)
        extracted = os.path.join(out, "big.bin")
        self.assertEqual(len(chunk) * count, os.path.getsize(extracted))
        got = 0
        with open(extracted, "rb") as f:
            for piece in iter(lambda: f.read(1 << 24), b""):
                got = zlib.crc32(piece, got)
        self.assertEqual(crc, got)


if __name__ == "__main__":
    unittest.main()
