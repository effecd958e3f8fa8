"""zelto-unpack list against Python's zipfile on archives made by real tools,
plain and packed behind the stub, natively and as the win32 program under wine."""
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import corpus
import zelto

UTF8_FLAG = 0x800


def parse_listing(text):
    """[(name, size, packed, crc, volume, offset)] and the total line of a listing."""
    lines = text.splitlines()
    assert lines and lines[0].startswith("Size"), text
    rows = []
    total = None
    for line in lines[1:]:
        if line.startswith("Total:"):
            total = line
            break
        parts = line.split(None, 7)
        name = parts[7] if len(parts) == 8 else ""
        rows.append((name, int(parts[0]), int(parts[1]), int(parts[4], 16), int(parts[5]),
                     int(parts[6])))
    assert total is not None, text
    return rows, total


def engine_name(name):
    """The name as the engine cleans it, for the names the corpus holds."""
    n = name.replace("/", "\\")
    while n.startswith(".\\"):
        n = n[2:]
    return n.lstrip("\\")


class ListCorpus(unittest.TestCase):
    """Every archive of the corpus, listed four ways."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zelto-list-")
        cls.archives = {}
        for key, make in list(corpus.MAKERS.items()) + list(corpus.UNICODE_MAKERS.items()):
            sub = os.path.join(cls.folder, key)
            os.makedirs(sub)
            path = make(sub)
            reference = corpus.joined_copy(path, sub) if key == "infozip-split" else path
            packed = os.path.join(sub, "packed", "setup.exe")
            os.makedirs(os.path.dirname(packed))
            corpus.pack_behind_stub(reference, packed)
            cls.archives[key] = (path, reference, packed)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def list_native(self, path):
        proc = subprocess.run([zelto.UNPACK, "list", path], capture_output=True, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace"))
        return proc.stdout.decode("utf-8")

    def list_wine(self, path):
        proc = zelto.run_wine([zelto.UNPACK_EXE, "list", zelto.windows_path(path)], timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace"))
        # Away from a console zelto-unpack.exe writes UTF-8, as natively.
        return proc.stdout.decode("utf-8").replace("\r\n", "\n")

    def check(self, key, listing, reference, windows, packed_offset=0):
        rows, total = parse_listing(listing)
        expected = corpus.expected_entries(reference)
        self.assertEqual(len(rows), len(expected), key)
        self.assertIn("Total: %d entries" % len(expected), total)
        for row, want in zip(rows, expected):
            name, size, packed, crc = want
            want_name = engine_name(name)
            self.assertEqual(row[0], want_name, key)
            self.assertEqual(row[1:4], (size, packed, crc), "%s %s" % (key, name))
        return rows

    def test_plain_and_packed_natively(self):
        for key, (path, reference, packed) in self.archives.items():
            with self.subTest(key=key):
                plain_rows = self.check(key, self.list_native(path), reference, False)
                if key == "infozip-split":
                    continue  # the stub holds the last volume only: see test_volumes
                packed_rows = self.check(key, self.list_native(packed), reference, False)
                # Every local-header offset moves by the size of what is in front.
                shift = os.path.getsize(packed) - os.path.getsize(path)
                for p, q in zip(plain_rows, packed_rows):
                    self.assertEqual(q[5] - p[5], shift, key)

    def test_plain_and_packed_under_wine(self):
        for key, (path, reference, packed) in self.archives.items():
            with self.subTest(key=key):
                self.check(key, self.list_wine(path), reference, True)
                if key != "infozip-split":
                    self.check(key, self.list_wine(packed), reference, True)

    def test_split_set_lists_volumes(self):
        path, reference, _ = self.archives["infozip-split"]
        rows, _ = parse_listing(self.list_native(path))
        volumes = {r[4] for r in rows}
        self.assertGreater(len(corpus.split_volumes(path)), 2)
        self.assertGreater(len(volumes), 1)  # entries start on several volumes

    def test_comment_is_shown(self):
        path, _, packed = self.archives["infozip-comment"]
        # zip stores the comment's line ends as CR LF.
        for listing in (self.list_native(path), self.list_native(packed), self.list_wine(packed)):
            self.assertIn("Comment:\nZelto comment line one\nline two", listing.replace("\r", ""))


class ListFailures(unittest.TestCase):
    def test_not_an_archive_and_missing_file(self):
        folder = zelto.temp_dir(self)
        junk = os.path.join(folder, "junk.bin")
        with open(junk, "wb") as f:
            f.write(os.urandom(30000).replace(b"PK\x05\x06", b"PK00"))
        missing = os.path.join(folder, "missing.zip")
        cases = [(junk, 3, lambda path: b"RC_NOT_AN_ARCHIVE"),
                 (missing, 5, lambda path: b"cannot open " + path.encode() + b": No such file or directory")]
        for path, code, message in cases:
            native = subprocess.run([zelto.UNPACK, "list", path], capture_output=True, timeout=60)
            self.assertEqual(native.returncode, code, path)
            self.assertIn(message(path), native.stderr)
            self.assertEqual(native.stdout, b"")
            win = zelto.run_wine([zelto.UNPACK_EXE, "list", zelto.windows_path(path)])
            self.assertEqual(win.returncode, code, path)
            self.assertIn(message(zelto.windows_path(path)), win.stderr)

    def test_cut_directory_is_bad_data(self):
        folder = zelto.temp_dir(self)
        path = corpus.info_zip(folder)
        with open(path, "rb") as f:
            data = f.read()
        end = data.rindex(b"PK\x05\x06")
        directory = int.from_bytes(data[end + 16:end + 20], "little")
        # Drop the tail of the directory but keep the end record.
        damaged = data[:directory + 60] + data[end:]
        bad = os.path.join(folder, "bad.zip")
        with open(bad, "wb") as f:
            f.write(damaged)
        proc = subprocess.run([zelto.UNPACK, "list", bad], capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 4)
        self.assertIn(b"RC_BAD_DATA", proc.stderr)


if __name__ == "__main__":
    unittest.main()
