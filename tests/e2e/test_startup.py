"""The stub's start-up under wine: without a configuration block, with a
language text cut short, with a good block, and a dialog run that finds no
desktop to show its dialog on (exit code 8). Exit codes are checked without
a display (a message box then returns at once); the message texts are read
from the real message boxes under Xvfb."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import zelto

SCAN_START = 50000
HEADER = struct.Struct("<6sIII")
HERE = os.path.dirname(os.path.abspath(__file__))

NO_BLOCK = "Kann Metadaten nicht finden.\n\nCould not locate meta data."
BAD_TEXTS = ("Kann Metadaten f\u00fcr Spracheinstellungen nicht finden.\n\n"
             "Could not locate meta data for language settings.")

HAVE_DISPLAY_TOOLS = all(shutil.which(t) for t in ("xvfb-run", "xdotool", "i686-w64-mingw32-g++"))


class StubStartup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for program in (zelto.STUB, zelto.PACK):
            if not os.path.exists(program):
                raise unittest.SkipTest("not built: " + program)
        cls.work = tempfile.mkdtemp(prefix="zelto-startup-e2e-")
        with open(zelto.STUB, "rb") as f:
            cls.stub = f.read()
        payload = os.path.join(cls.work, "payload.zip")
        with zipfile.ZipFile(payload, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("hello.txt", "hello from the archive\n")
        cls.payload = payload

        cls.no_block = os.path.join(cls.work, "plain.exe")
        shutil.copyfile(zelto.STUB, cls.no_block)

        cls.destination = os.path.join(cls.work, "dest")
        cls.good = os.path.join(cls.work, "good.exe")
        cls.pack(payload, cls.good, "--unattended", "--dest", zelto.windows_path(cls.destination))
        # The same block as a dialog run: without a desktop its dialog cannot
        # be created, and that must not read as success.
        cls.dialog_destination = os.path.join(cls.work, "dialog-dest")
        cls.dialog = os.path.join(cls.work, "dialog.exe")
        cls.pack(payload, cls.dialog, "--dest", zelto.windows_path(cls.dialog_destination))

        # A block whose text length stops inside key 73: the texts are incomplete.
        cls.cut = os.path.join(cls.work, "cut.exe")
        cls.pack(payload, cls.cut)
        with open(cls.cut, "r+b") as f:
            image = bytearray(f.read())
            at = max(len(cls.stub), SCAN_START)
            magic, block_id, version, length = HEADER.unpack_from(image, at)
            assert magic == b"KZ5SFX", magic
            text = bytes(image[at + HEADER.size: at + HEADER.size + length])
            cut_length = text.index(b"\n73=") + 4
            HEADER.pack_into(image, at, magic, block_id, version, cut_length)
            f.seek(0)
            f.write(image)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def pack(cls, source, output, *options):
        done = subprocess.run([zelto.PACK, "--stub", zelto.STUB] + list(options) + [source, "-o", output],
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr

    def test_exit_codes_without_a_display(self):
        cases = [
            ("no block", self.no_block, 255),   # -1 as 0xFFFFFFFF
            ("language text cut short", self.cut, 254),  # -2 as 0xFFFFFFFE
            ("good block, unattended", self.good, 0),
            ("good block, dialog without a display", self.dialog, 8),
        ]
        for name, program, exit_code in cases:
            with self.subTest(name):
                done = zelto.run_wine([program], timeout=120)
                self.assertEqual(done.returncode, exit_code)
        # The good block's unattended run extracted into its configured destination.
        with open(os.path.join(self.destination, "hello.txt")) as f:
            self.assertEqual(f.read(), "hello from the archive\n")
        self.assertFalse(os.path.exists(self.dialog_destination))

    def display_prefix(self):
        """A wine prefix of this test's own, cloned from the shared one: its
        wineserver and desktop must start with the display, which a server
        shared with headless runs would not have."""
        prefix = zelto.clone_prefix(os.path.join(self.work, "display-prefix"))
        if prefix is None:
            self.skipTest("no shared wine prefix")
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                        stderr=subprocess.DEVNULL)
        return prefix

    @unittest.skipUnless(HAVE_DISPLAY_TOOLS, "needs xvfb-run, xdotool and mingw-w64")
    def test_start_up_messages_under_a_display(self):
        reader = os.path.join(self.work, "msgbox_reader.exe")
        subprocess.run(["i686-w64-mingw32-g++", "-O2", "-static", "-o", reader,
                        os.path.join(HERE, "msgbox_reader_win32.cpp"), "-luser32"], check=True, timeout=120)
        env = dict(os.environ, WINEPREFIX=self.display_prefix())
        cases = [
            ("no block", self.no_block, NO_BLOCK, 255),
            ("language text cut short", self.cut, BAD_TEXTS, 254),
        ]
        for name, program, text, exit_code in cases:
            with self.subTest(name):
                done = subprocess.run(["xvfb-run", "-a", sys.executable, os.path.join(HERE, "msgbox_session.py"),
                                       reader, "Error", program],
                                      capture_output=True, text=True, timeout=300, env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                result = json.loads(done.stdout.strip().splitlines()[-1])
                self.assertEqual(result["text"], text)
                self.assertEqual(result["exit"], exit_code)


if __name__ == "__main__":
    unittest.main()
