"""Replacing an existing file without losing it: an entry approved to
replace a file is decoded beside it first, so whatever stops the entry (a bad
CRC, data cut short, an unsupported method, a local header out of reach, a
wrong password, a cancelled password prompt, a full disk) leaves the old file
byte for byte, read-only as it was, and no temporary file; a good entry still
replaces it. Natively, with zelto-unpack.exe under wine and behind the stub."""
import os
import stat
import subprocess
import unittest
import zlib

import hostile_zips as hz
import zelto

ORIGINAL = b"the user's own file, not to be lost\n"
NEW = b"what the archive brings\n"


def text_block(size):
    return b"".join(b"line %d of the new version\n" % i for i in range(size // 24 + 1))[:size]


def encrypted_zip(folder):
    """keep.txt encrypted by Info-ZIP with the password "right"."""
    tree = os.path.join(folder, "enc-tree")
    os.makedirs(tree, exist_ok=True)
    with open(os.path.join(tree, "keep.txt"), "wb") as f:
        f.write(NEW * 50)
    archive = os.path.join(folder, "enc.zip")
    subprocess.run(["zip", "-q", "-X", "-P", "right", archive, "keep.txt"], cwd=tree, check=True)
    with open(archive, "rb") as f:
        return f.read()


def cut_deflate():
    full = hz.deflate(text_block(200000))
    return hz.build([hz.Entry("keep.txt", full[:len(full) // 2], method=8, size=200000,
                              crc=0x1234)])


# label -> (archive maker, runner labels it applies to, password, expected exit code)
FAILURES = {
    "bad CRC": (lambda d: hz.build([hz.Entry("keep.txt", NEW, crc=0xDEADBEEF)]), None, None, 4),
    "deflate data cut short": (lambda d: cut_deflate(), None, None, 4),
    "unsupported method": (lambda d: hz.build([hz.Entry("keep.txt", NEW, method=14)]), None, None, 4),
    "local header out of reach": (
        lambda d: hz.build([hz.Entry("keep.txt", NEW, offset=50000000)]), None, None, 5),
    # The stub has no password to be given unattended.
    "wrong password": (encrypted_zip, {"native zelto-unpack", "zelto-unpack.exe under wine"},
                       "wrong", 8),
    # Without a display the stub's password prompt cannot be shown: cancelled.
    "cancelled password prompt": (encrypted_zip, {"the stub under wine"}, None, 9),
}


class ReplaceSafely(unittest.TestCase):

    def fresh_target(self, out):
        os.makedirs(out, exist_ok=True)
        path = os.path.join(out, "keep.txt")
        with open(path, "wb") as f:
            f.write(ORIGINAL)
        os.chmod(path, stat.S_IRUSR | stat.S_IRGRP)  # read-only, as a user's file may be
        self.addCleanup(lambda: os.path.exists(path) and os.chmod(path, 0o644))
        return path

    def assert_untouched(self, out, path, label):
        self.assertEqual(hz.files_below(out), {"keep.txt": ORIGINAL}, label)
        self.assertFalse(os.stat(path).st_mode & stat.S_IWUSR, label + ": no longer read-only")

    def test_a_failing_entry_leaves_the_existing_file(self):
        for runner in hz.RUNNERS:
            if not runner.available():
                continue
            for what, (make, only, password, code) in FAILURES.items():
                if only is not None and runner.label not in only:
                    continue
                label = "%s, %s" % (runner.label, what)
                with self.subTest(label):
                    folder = zelto.temp_dir(self)
                    out = os.path.join(folder, "out")
                    path = self.fresh_target(out)
                    self.assertEqual(runner.run(folder, make(folder), out, password), code, label)
                    self.assert_untouched(out, path, label)

    def test_a_cancelled_terminal_password_prompt_leaves_the_existing_file(self):
        if not os.path.exists(zelto.UNPACK):
            self.skipTest("native zelto-unpack not built")
        folder = zelto.temp_dir(self)
        out = os.path.join(folder, "out")
        path = self.fresh_target(out)
        data = encrypted_zip(folder)
        archive = os.path.join(folder, "prompted.zip")
        with open(archive, "wb") as f:
            f.write(data)

        def end_input(output, fd):
            if b"assword" in output:
                os.write(fd, b"\x04")  # end of input at the prompt

        code, shown = zelto.run_on_terminal(
            [zelto.UNPACK, "extract", "--overwrite", "-d", out, archive], end_input)
        self.assertIn(b"assword", shown)
        self.assertEqual(code, 9, shown)
        self.assert_untouched(out, path, "cancelled prompt")

    def test_a_full_disk_leaves_the_existing_file(self):
        big = hz.build([hz.Entry("keep.txt", os.urandom(512 * 1024))])
        for runner in hz.RUNNERS:
            if not runner.available():
                continue
            with self.subTest(runner.label):
                folder = zelto.temp_dir(self)
                small = zelto.small_drive(self, os.path.join(folder, "small"))
                path = self.fresh_target(small)
                self.assertEqual(runner.run(folder, big, small), 6, runner.label)
                self.assert_untouched(small, path, runner.label)

    def test_a_good_entry_still_replaces_the_file(self):
        for runner in hz.RUNNERS:
            if not runner.available():
                continue
            with self.subTest(runner.label):
                folder = zelto.temp_dir(self)
                out = os.path.join(folder, "out")
                self.fresh_target(out)
                archive = hz.build([hz.Entry("keep.txt", hz.deflate(NEW), method=8, size=len(NEW),
                                             crc=zlib.crc32(NEW))])
                self.assertEqual(runner.run(folder, archive, out), 0, runner.label)
                self.assertEqual(hz.files_below(out), {"keep.txt": NEW}, runner.label)


if __name__ == "__main__":
    unittest.main()
