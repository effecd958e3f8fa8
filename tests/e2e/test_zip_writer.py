"""zelto-pack's own ZIP writer as the peers read it: every method extracts
with 7z, Python's zipfile and the stub under wine; each encryption kind is
read by 7z (and traditional encryption by Python) with the password and
refused with a wrong one; Zip64 appears for an entry count past 65,535
(packed in bounded memory) and for sizes and offsets past 4 GiB, and the
result passes `7z t`, `unzip -t` and zipinfo without a warning;
SOURCE_DATE_EPOCH gives identical bytes for every method; an encrypted pack
compresses every entry exactly as the plain one does. The folder holds files
larger than one 4 MiB piece, text and noise (which ends up stored)."""
import os
import random
import resource
import shutil
import struct
import subprocess
import unittest
import zipfile

import zelto

PIECE = 4 << 20
PASSWORD = "Pass-w0rd"  # how non-ASCII passwords are encoded is another matter
WINE_TIMEOUT = 180


def make_source(folder):
    """Name -> bytes of a folder that exercises the writer's paths."""
    files = {"empty.txt": b"", "one.txt": b"1", "gr\u00fc\u00dfe/\u65e5\u672c.txt": "\u65e5\u672c\n".encode()}
    pick = random.Random(5)
    words = [b"zelto", b"writer", b"piece", b"deflate", b"stream", b"\n"]
    files["big/text.txt"] = b" ".join(pick.choice(words) for _ in range(PIECE // 3))  # two pieces and a bit
    files["big/noise.bin"] = os.urandom(PIECE + 12345)
    for i in range(40):
        files["small/f%02d.txt" % i] = b"small file %d\n" % i * (i * 7 + 1)
    for name, data in files.items():
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(folder, "void"))
    return files


def coded_sizes(archive):
    """Name -> (method, compressed size without the encryption's bytes) of
    every file entry; an AES entry's method is the one in its 0x9901 block."""
    sizes = {}
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            if info.is_dir():
                continue
            method, added = info.compress_type, 0
            if info.flag_bits & 1 and method == 99:
                at = info.extra.index(struct.pack("<HH", 0x9901, 7))
                strength, method = struct.unpack_from("<BH", info.extra, at + 8)
                added = {1: 8, 2: 12, 3: 16}[strength] + 2 + 10  # salt, verifier, authentication code
            elif info.flag_bits & 1:
                added = 12  # the traditional header
            sizes[info.filename] = (method, info.compress_size - added)
    return sizes


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB), "zelto-pack or the stub not built")
class ZipWriter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = zelto.temp_dir_for_class(cls)
        cls.source = os.path.join(cls.work, "dist")
        cls.files = make_source(cls.source)

    def pack(self, name, *options, source=None, env=None):
        out = os.path.join(self.work, name)
        done = subprocess.run([zelto.PACK, *options, source or self.source, "-o", out],
                              capture_output=True, timeout=600, env=env)
        self.assertEqual(0, done.returncode, done.stderr)
        return out

    def seven_zip_extract(self, archive, password=None):
        out = os.path.join(self.work, "7z-" + os.path.basename(archive))
        shutil.rmtree(out, ignore_errors=True)
        args = ["7z", "x", "-bd", "-y", "-o" + out, archive] + (["-p" + password] if password else [])
        done = subprocess.run(args, capture_output=True, text=True, timeout=300)
        self.assertEqual(0, done.returncode, done.stdout + done.stderr)
        self.assertTrue(os.path.isdir(os.path.join(out, "void")))
        return zelto.files_below(out)

    def assert_clean_for_info_zip(self, archive, decodes=True):
        info = subprocess.run(["zipinfo", archive], capture_output=True, text=True, timeout=300)
        self.assertEqual((0, ""), (info.returncode, info.stderr))
        self.assertNotIn("warning", info.stdout.lower())
        if not decodes:
            return
        tested = subprocess.run(["unzip", "-tq", archive], capture_output=True, text=True, timeout=600)
        self.assertEqual((0, ""), (tested.returncode, tested.stderr), tested.stdout)

    def test_every_method_extracts_with_peers_and_the_stub(self):
        for method in ("store", "deflate", "lzma", "bzip2"):
            with self.subTest(method=method):
                out = os.path.join(self.work, "stub-" + method)
                exe = self.pack(method + ".exe", "--method", method, "--unattended", "--dest",
                                zelto.windows_path(out))
                with zipfile.ZipFile(exe) as z:
                    methods = {i.filename: i.compress_type for i in z.infolist()}
                    for name, data in self.files.items():
                        self.assertEqual(data, z.read(name), name)
                code = {"store": 0, "deflate": 8, "lzma": 14, "bzip2": 12}[method]
                self.assertEqual(code, methods["big/text.txt"])
                self.assertEqual(0, methods["big/noise.bin"])  # did not shrink: stored
                self.assertEqual(0, methods["empty.txt"])
                self.assertEqual(self.files, self.seven_zip_extract(exe))
                self.assert_clean_for_info_zip(exe, decodes=method != "lzma")  # unzip 6.0 has no LZMA
                run = zelto.run_wine([exe], timeout=WINE_TIMEOUT)
                self.assertEqual(0, run.returncode, run.stderr)
                self.assertEqual(self.files, zelto.files_below(out))
                self.assertTrue(os.path.isdir(os.path.join(out, "void")))

    def test_each_encryption_kind_with_right_and_wrong_password(self):
        for kind in ("aes128", "aes192", "aes256", "zipcrypto"):
            with self.subTest(kind=kind):
                exe = self.pack(kind + ".exe", "--encryption", kind, "--password", PASSWORD)
                self.assertEqual(self.files, self.seven_zip_extract(exe, PASSWORD))
                wrong = subprocess.run(["7z", "t", "-bd", "-pwrong", exe], capture_output=True, text=True,
                                       timeout=120)
                self.assertNotEqual(0, wrong.returncode)
                self.assertIn("Wrong password", wrong.stdout + wrong.stderr)
                with zipfile.ZipFile(exe) as z:
                    strength = {"aes128": 1, "aes192": 2, "aes256": 3}.get(kind)
                    for info in z.infolist():
                        if info.is_dir():
                            continue
                        self.assertEqual(1, info.flag_bits & 1, info.filename)
                        self.assertEqual(99 if strength else info.compress_type, info.compress_type)
                        if strength:
                            self.assertIn(struct.pack("<HH", 0x9901, 7) + b"\x02\x00AE" + bytes([strength]),
                                          info.extra)
                    if strength:
                        continue
                    z.setpassword(PASSWORD.encode())
                    for name, data in self.files.items():
                        self.assertEqual(data, z.read(name), name)
                    z.setpassword(b"wrong")
                    with self.assertRaises(RuntimeError):
                        z.read("big/text.txt")

    def test_encrypted_packs_compress_exactly_like_plain_ones(self):
        """Each entry's method and compressed size, less what the encryption
        adds, are the plain pack's: small files, the two-piece text and the
        noise that ends up stored, whatever the method."""
        cases = [("deflate", kind) for kind in ("aes128", "aes192", "aes256", "zipcrypto")]
        cases += [(method, kind) for method in ("store", "lzma", "bzip2") for kind in ("aes256", "zipcrypto")]
        plain = {}
        for method, kind in cases:
            with self.subTest(method=method, kind=kind):
                if method not in plain:
                    plain[method] = coded_sizes(self.pack("plain-%s.exe" % method, "--method", method))
                exe = self.pack("coded-%s-%s.exe" % (method, kind), "--method", method, "--encryption", kind,
                                "--password", PASSWORD)
                self.assertEqual(plain[method], coded_sizes(exe))

    def test_source_date_epoch_gives_identical_bytes_for_every_method(self):
        env = dict(os.environ, SOURCE_DATE_EPOCH="1600000000")
        for method in ("store", "deflate", "lzma", "bzip2"):
            with self.subTest(method=method):
                first = self.pack("first.exe", "--method", method, env=env)
                with open(first, "rb") as f:
                    before = f.read()
                second = self.pack("second.exe", "--method", method, env=env)
                with open(second, "rb") as f:
                    self.assertTrue(before == f.read())

    def test_entry_count_past_65535_in_bounded_memory(self):
        source = os.path.join(self.work, "many")
        for i in range(70000):
            folder = os.path.join(source, "d%02d" % (i // 1000))
            if i % 1000 == 0:
                os.makedirs(folder)
            with open(os.path.join(folder, "f%05d" % i), "wb") as f:
                f.write(b"%d\n" % i)
        out = os.path.join(self.work, "many.exe")
        pid = os.spawnv(os.P_NOWAIT, zelto.PACK, [zelto.PACK, source, "-o", out])
        _, status, usage = os.wait4(pid, 0)
        self.assertEqual(0, os.waitstatus_to_exitcode(status))
        self.assertLess(usage.ru_maxrss, 100 * 1024, "peak resident set in KiB")
        with open(out, "rb") as f:
            f.seek(-22, os.SEEK_END)
            end = f.read()
        self.assertEqual(b"PK\x05\x06", end[:4])
        self.assertEqual((0xFFFF, 0xFFFF), struct.unpack_from("<HH", end, 8))
        with zipfile.ZipFile(out) as z:
            self.assertEqual(70000 + 70, len(z.infolist()))
        seven = subprocess.run(["7z", "t", "-bd", out], capture_output=True, text=True, timeout=300)
        self.assertEqual(0, seven.returncode, seven.stdout)
        self.assert_clean_for_info_zip(out)

    def test_sizes_and_offsets_past_4_gib(self):
        source = os.path.join(self.work, "huge")
        os.makedirs(source)
        with open(os.path.join(source, "a-sparse.bin"), "wb") as f:
            f.truncate((4 << 30) + 5000)
            f.seek(1 << 32)
            f.write(b"past four GiB")
        with open(os.path.join(source, "b-after.txt"), "wb") as f:
            f.write(b"this entry's header lies past 4 GiB\n")
        for method in ("store", "deflate"):
            with self.subTest(method=method):
                exe = self.pack("huge.exe", "--method", method, source=source)
                with zipfile.ZipFile(exe) as z:
                    big, after = z.infolist()
                    self.assertEqual((4 << 30) + 5000, big.file_size)
                    self.assertIn(struct.pack("<H", 1), big.extra[:2])  # Zip64 block first
                    self.assertEqual(b"this entry's header lies past 4 GiB\n", z.read("b-after.txt"))
                    if method == "store":
                        self.assertGreater(after.header_offset, 1 << 32)
                        self.assertEqual(1, struct.unpack_from("<H", after.extra)[0])
                    else:
                        self.assertLess(big.compress_size, 1 << 26)
                        self.assertNotIn(struct.pack("<H", 1), after.extra[:2])  # small entries stay classic
                seven = subprocess.run(["7z", "t", "-bd", exe], capture_output=True, text=True, timeout=600)
                self.assertEqual(0, seven.returncode, seven.stdout)
                self.assert_clean_for_info_zip(exe)
                os.unlink(exe)


if __name__ == "__main__":
    unittest.main()
