"""Split and spanned volumes end to end: split sets made by Info-ZIP listed
through their last file (natively and under wine), and a spanned medium on a
labelled removable drive under wine, driven through the win32 unit test that
runs LocateVolume with a recording AskForVolume callback."""
import os
import pty
import shutil
import subprocess
import tempfile
import unittest

import corpus
import zelto

DRIVE = "r:"  # only in the test's private prefix
MEDIUM_LABEL = "PKBACK# 001"
UNIT_TESTS_EXE = os.path.join(zelto.WIN32, "zelto_unit_tests.exe")


def wine_prefix():
    return zelto.wine_env()["WINEPREFIX"]


class VolumeFiles(unittest.TestCase):
    """Split sets made by Info-ZIP, and the search for the last volume."""
    def test_split_set_through_its_last_file(self):
        folder = zelto.temp_dir(self)
        last = corpus.info_zip_split(folder)
        expected = corpus.expected_entries(corpus.joined_copy(last, folder))
        native = subprocess.run([zelto.UNPACK, "list", last], capture_output=True, timeout=120)
        self.assertEqual(native.returncode, 0, native.stderr)
        win = zelto.run_wine([zelto.UNPACK_EXE, "list", zelto.windows_path(last)])
        self.assertEqual(win.returncode, 0, win.stderr)
        for out in (native.stdout, win.stdout):
            text = out.decode("cp1252")
            self.assertIn("Total: %d entries" % len(expected), text)
            for name, size, _, crc in expected:
                self.assertIn("%08x" % crc, text, name)

    def test_stub_in_front_of_the_last_volume(self):
        """zip -s, then the stub glued in front of the last file (split.exe):
        every listed offset is that of a local header in its volume's file."""
        folder = zelto.temp_dir(self)
        last = corpus.info_zip_split(folder)
        exe = last[:-4] + ".exe"
        with open(exe, "wb") as out:
            for part in (corpus.stub_path(), last):
                if part is None:
                    out.write(b"MZ" + bytes(corpus.STAND_IN_STUB_SIZE - 2))
                    continue
                with open(part, "rb") as f:
                    shutil.copyfileobj(f, out)
        os.remove(last)
        files = corpus.split_volumes(last)[:-1] + [exe]
        native = subprocess.run([zelto.UNPACK, "list", exe], capture_output=True, timeout=120)
        self.assertEqual(native.returncode, 0, native.stderr)
        win = zelto.run_wine([zelto.UNPACK_EXE, "list", zelto.windows_path(exe)])
        self.assertEqual(win.returncode, 0, win.stderr)
        self.assertEqual(native.stdout, win.stdout.replace(b"\r\n", b"\n"))
        rows = [line.split(None, 7) for line in native.stdout.decode().splitlines()[1:]
                if not line.startswith("Total:")]
        self.assertEqual(len(rows), len(corpus.TREE_FILES) + len(corpus.TREE_FOLDERS))
        self.assertGreater(len({r[5] for r in rows}), 1)
        for r in rows:
            volume, offset = int(r[5]), int(r[6])
            with open(files[volume], "rb") as f:
                f.seek(offset)
                self.assertEqual(f.read(4), b"PK\x03\x04", r)

    def test_terminal_prompt_for_the_last_volume(self):
        """An executable without an end record: list asks on the terminal for
        the folder of setup.zip, and an empty answer cancels (RC_ABORTED)."""
        folder = zelto.temp_dir(self)
        exe = os.path.join(folder, "setup.exe")
        with open(exe, "wb") as f:
            f.write(b"MZ" + bytes(60000))
        media = os.path.join(folder, "media")
        os.makedirs(media)
        shutil.copyfile(corpus.python_unicode(folder), os.path.join(media, "setup.zip"))
        for answer, code in ((media, 0), ("", 9)):
            master, slave = pty.openpty()
            try:
                proc = subprocess.Popen([zelto.UNPACK, "list", exe], stdin=slave,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                os.write(master, answer.encode() + b"\n")
                out, err = proc.communicate(timeout=60)
            finally:
                os.close(master)
                os.close(slave)
            self.assertEqual(proc.returncode, code, err)
            self.assertIn(b"The last volume of the archive", err)
            if code == 0:
                self.assertIn(b"Total: 4 entries", out)
            else:
                self.assertIn(b"RC_ABORTED", err)


@unittest.skipUnless(os.path.exists(UNIT_TESTS_EXE), "win32 unit tests not built")
class SpannedMedium(unittest.TestCase):
    """A removable drive r: whose label names volume 0 and which holds
    setup.zip and setup.z02 (DESIGN.md: dosdevices link, drive type in the
    registry, label in .windows-label).

    Wine reads the drive types when its server starts, so the drive lives in
    a private copy of the project's prefix (hard links, with the registry
    files copied) run by a server of its own: the shared prefix and the
    teammates' running programs never see it."""

    def setUp(self):
        work = zelto.temp_dir(self)
        self.medium = os.path.join(work, "medium")
        os.makedirs(self.medium)
        with open(os.path.join(self.medium, ".windows-label"), "w") as f:
            f.write(MEDIUM_LABEL + "\n")
        for name in ("setup.zip", "setup.z02"):
            with open(os.path.join(self.medium, name), "wb") as f:
                f.write(b"volume")
        # Hard links need the copy on the prefix's own file system.
        holder = tempfile.mkdtemp(prefix="e2e-spanned-", dir=os.path.dirname(wine_prefix()))
        self.addCleanup(shutil.rmtree, holder, True)
        self.prefix = os.path.join(holder, "prefix")
        subprocess.run(["cp", "-al", wine_prefix(), self.prefix], check=True, timeout=300)
        self.addCleanup(self._stop_private_server)
        for name in ("system.reg", "user.reg", "userdef.reg"):
            source = os.path.join(wine_prefix(), name)
            target = os.path.join(self.prefix, name)
            if os.path.exists(source):
                os.remove(target)
                shutil.copyfile(source, target)
        with open(os.path.join(self.prefix, "system.reg"), "a") as f:
            f.write('\n[Software\\\\Wine\\\\Drives] 0\n"%s"="floppy"\n' % DRIVE)
        os.symlink(self.medium, os.path.join(self.prefix, "dosdevices", DRIVE))

    def _stop_private_server(self):
        env = dict(os.environ, WINEPREFIX=self.prefix)
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)

    def test_label_prompt_and_cancel(self):
        env = zelto.wine_env({"WINEPREFIX": self.prefix, "ZELTO_SPANNED_DRIVE": DRIVE.upper()})
        env["WINEPREFIX"] = self.prefix
        proc = zelto.run_wine([UNIT_TESTS_EXE, "--gtest_filter=VolumeSearch.SpannedMediumByLabel"],
                              env=env, timeout=300)
        out = proc.stdout.decode(errors="replace")
        self.assertEqual(proc.returncode, 0, out)
        self.assertIn("[  PASSED  ] 1 test", out)
        self.assertNotIn("SKIPPED", out)


if __name__ == "__main__":
    unittest.main()
