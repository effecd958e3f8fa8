"""Folder packing with libdeflate: every level round-trips through peers,
SOURCE_DATE_EPOCH gives identical bytes from two runs, the offsets count
from the executable's start so zipinfo and unzip read it without a warning
(plain, encrypted and .zip input alike), and links in the input folder are
followed to files and refused to folders or to nothing."""
import os
import random
import struct
import subprocess
import time
import unittest
import zipfile

import zelto

EPOCH = 1600000000  # 2020-09-13


@unittest.skipUnless(os.path.exists(zelto.PACK), "zelto-pack not built")
class Packing(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.stub = os.path.join(self.work, "stub.exe")
        with open(self.stub, "wb") as f:
            f.write(b"MZ" + bytes(300))
        self.source = os.path.join(self.work, "dist")
        self.files = {}
        words = ["alpha", "beta", "gamma", "delta", "packing", "archive", "stub", "zelto", "\n"]
        for i in range(120):  # more files than cores, of every kind of content
            name = "part%d/file%03d.%s" % (i % 7, i, "txt" if i % 3 else "bin")
            pick = random.Random(i)
            text = " ".join(pick.choice(words) + str(pick.randrange(50)) for _ in range(i * 40))
            data = text.encode() if i % 3 else os.urandom(i * 50)
            self.files[name] = data
        self.files["empty.txt"] = b""
        zelto.write_tree(self.source, self.files)

    def pack(self, *options, source=None, env=None, out="out.exe", stdin=None):
        path = os.path.join(self.work, out)
        done = subprocess.run([zelto.PACK, "--stub", self.stub, *options, source or self.source, "-o", path],
                              capture_output=True, timeout=300, env=env, input=stdin)
        return path, done

    def packed(self, *options, **kwargs):
        path, done = self.pack(*options, **kwargs)
        self.assertEqual(0, done.returncode, done.stderr)
        return path

    def assert_peers_read_it_cleanly(self, path, password=None):
        info = subprocess.run(["zipinfo", path], capture_output=True, text=True, timeout=120)
        self.assertEqual(0, info.returncode, info.stderr)
        self.assertEqual("", info.stderr)
        self.assertNotIn("extra bytes", info.stdout)
        if password is None:
            unzip = subprocess.run(["unzip", "-tq", path], capture_output=True, text=True, timeout=120)
            self.assertEqual((0, ""), (unzip.returncode, unzip.stderr), unzip.stdout)

    def test_levels_round_trip(self):
        sizes = {}
        for level in ("1", "6", "12"):
            with self.subTest(level=level):
                path = self.packed("--level", level, out="l%s.exe" % level)
                with zipfile.ZipFile(path) as z:
                    for name, data in self.files.items():
                        self.assertEqual(data, z.read(name), name)
                    self.assertEqual(sorted(z.namelist()), [i.filename for i in z.infolist()])
                self.assert_peers_read_it_cleanly(path)
                sizes[level] = os.path.getsize(path)
        self.assertLess(sizes["12"], sizes["1"])

    def test_source_date_epoch_gives_identical_bytes(self):
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH))
        first = self.packed(env=env, out="first.exe")
        # Newer times and a different order on disk change nothing.
        old = os.path.join(self.source, "part0", "file000.bin")
        os.utime(old, (EPOCH - 86400 * 400, EPOCH - 86400 * 400))
        second_env = dict(env)
        self.packed(env=second_env, out="second.exe")
        for name in self.files:
            path = os.path.join(self.source, *name.split("/"))
            if path != old:
                os.utime(path, None)
        third = self.packed(env=env, out="third.exe")
        with open(os.path.join(self.work, "second.exe"), "rb") as a, open(third, "rb") as b:
            self.assertEqual(a.read(), b.read())
        clamped = time.localtime(EPOCH)[:5]
        with zipfile.ZipFile(third) as z:
            for info in z.infolist():
                if info.filename == "part0/file000.bin":
                    self.assertEqual(time.localtime(EPOCH - 86400 * 400)[:5], info.date_time[:5])
                else:
                    self.assertEqual(clamped, info.date_time[:5], info.filename)
        self.assertNotEqual(os.path.getsize(first), 0)
        # Encrypted packing clamps the times too.
        encrypted = self.packed("--password", "pw", env=env, out="enc.exe")
        with zipfile.ZipFile(encrypted) as z:
            self.assertEqual(clamped, z.getinfo("empty.txt").date_time[:5])

    def test_offsets_count_from_the_executable(self):
        plain = self.packed(out="plain.exe")
        self.assert_peers_read_it_cleanly(plain)
        zipped = os.path.join(self.work, "input.zip")
        subprocess.run(["zip", "-qr", zipped, "."], cwd=self.source, check=True)
        from_zip = self.packed(source=zipped, out="fromzip.exe")
        self.assert_peers_read_it_cleanly(from_zip)
        for kind in ("aes256", "zipcrypto"):
            with self.subTest(encryption=kind):
                path = self.packed("--password", "pw", "--encryption", kind, out=kind + ".exe")
                self.assert_peers_read_it_cleanly(path, password="pw")
                seven = subprocess.run(["7z", "t", "-ppw", path], capture_output=True, text=True, timeout=120)
                self.assertEqual(0, seven.returncode, seven.stdout)
                tested = subprocess.run([zelto.UNPACK, "test", "--password", "pw", path], capture_output=True,
                                        text=True, timeout=120)
                self.assertEqual(0, tested.returncode, tested.stderr)

    def test_zip64_input_is_moved_too(self):
        # Past 65,535 entries zipfile writes the Zip64 end records.
        zipped = os.path.join(self.work, "many.zip")
        with zipfile.ZipFile(zipped, "w") as z:
            for i in range(65536):
                z.writestr("f/%05d" % i, b"")
        path = self.packed(source=zipped, out="many.exe")
        self.assert_peers_read_it_cleanly(path)
        with open(path, "rb") as f:
            image = f.read()
        locator = image.rindex(b"PK\x06\x07")
        (zip64_end,) = struct.unpack_from("<Q", image, locator + 8)
        self.assertEqual(b"PK\x06\x06", image[zip64_end:zip64_end + 4])
        (directory,) = struct.unpack_from("<Q", image, zip64_end + 48)
        self.assertEqual(b"PK\x01\x02", image[directory:directory + 4])

    def test_links_in_the_input(self):
        target = os.path.join(self.work, "outside.txt")
        with open(target, "wb") as f:
            f.write(b"the link's target\n")
        os.symlink(target, os.path.join(self.source, "linked.txt"))
        path = self.packed()
        with zipfile.ZipFile(path) as z:
            self.assertEqual(b"the link's target\n", z.read("linked.txt"))
        for name, link_to, message in [
                ("folder", self.work, "the folder dist2/folder is a link; copy its target into the input instead"),
                ("nothing", os.path.join(self.work, "gone"), "the file dist2/nothing is a link to nothing")]:
            with self.subTest(name):
                source = os.path.join(self.work, "src-" + name)
                os.makedirs(os.path.join(source, "dist2"))
                os.symlink(link_to, os.path.join(source, "dist2", name))
                out, done = self.pack(source=source, out="refused.exe")
                self.assertEqual(2, done.returncode)
                self.assertEqual(["zelto-pack: error: " + message], done.stderr.decode().splitlines())
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
