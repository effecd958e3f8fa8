"""zelto-unpack.exe extract --overwrite of a packed executable that holds
its own name under an alias the platform opens it by (a trailing dot, a
trailing space, another case, its short 8.3 name): the run ends with
RC_TARGET_IS_ARCHIVE (exit code 8) before that entry, and the executable is
untouched. Under wine, as the check compares file identity, not names."""
import ntpath
import os
import shutil
import subprocess
import unittest
import zipfile

import zelto

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "Long Setup Program.exe"


@unittest.skipUnless(shutil.which("i686-w64-mingw32-g++"), "needs mingw-w64")
class TargetIsArchiveTest(unittest.TestCase):

    def setUp(self):
        self.dir = zelto.temp_dir(self)
        self.exe = os.path.join(self.dir, NAME)

    def pack(self, alias):
        archive = os.path.join(self.dir, "payload.zip")
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr("first.txt", "first")
            z.writestr(alias, "would replace the executable")
        subprocess.run([zelto.PACK, "--stub", zelto.STUB, archive, "-o", self.exe], check=True,
                       capture_output=True, timeout=60)
        with open(self.exe, "rb") as f:
            return f.read()

    def short_name(self):
        helper = os.path.join(self.dir, "short_name.exe")
        subprocess.run(["i686-w64-mingw32-g++", "-O2", "-static", "-o", helper,
                        os.path.join(HERE, "short_name_win32.cpp")], check=True, timeout=120)
        done = zelto.run_wine([helper, zelto.windows_path(self.exe)])
        self.assertEqual(done.returncode, 0)
        return ntpath.basename(done.stdout.decode("ascii").strip())

    def test_every_alias_of_the_executable_is_refused(self):
        self.pack("placeholder.txt")
        short = self.short_name()
        self.assertNotEqual(short.lower(), NAME.lower())
        for alias in (NAME + ".", NAME + " ", NAME.upper(), short):
            with self.subTest(alias=alias):
                image = self.pack(alias)
                out = self.dir
                done = zelto.run_wine([zelto.UNPACK_EXE, "extract", "--overwrite", "-d", zelto.windows_path(out),
                                       zelto.windows_path(self.exe)], stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 8, done.stderr)
                self.assertIn(b"RC_TARGET_IS_ARCHIVE", done.stderr)
                with open(self.exe, "rb") as f:
                    self.assertEqual(f.read(), image)
                with open(os.path.join(out, "first.txt"), "rb") as f:
                    self.assertEqual(f.read(), b"first")
                os.remove(os.path.join(out, "first.txt"))


if __name__ == "__main__":
    unittest.main()
