"""The library search of the stub: a library planted beside a packed
executable under the name of a library loaded on demand never runs, with
those names set to native-first in wine. The GUI layer repeats this for a
dialog run (tests/gui/test_library_search.py)."""
import os
import shutil
import unittest
import zipfile

import planted_libraries
import zelto

HAVE_MINGW = shutil.which("i686-w64-mingw32-g++") is not None


@unittest.skipUnless(HAVE_MINGW, "needs mingw-w64")
class LibrarySearchTest(unittest.TestCase):

    def setUp(self):
        self.dir = zelto.temp_dir(self)
        work = os.path.join(self.dir, "work")
        os.mkdir(work)
        self.dll, self.loader = planted_libraries.build(work)
        self.downloads = os.path.join(self.dir, "downloads")
        os.mkdir(self.downloads)
        planted_libraries.plant(self.dll, self.downloads)
        self.env = zelto.wine_env({"WINEDLLOVERRIDES": planted_libraries.overrides()})

    def test_a_program_that_restricts_nothing_runs_the_planted_library(self):
        # Without this the test below could pass on overrides that never bite.
        loader = shutil.copy(self.loader, self.downloads)
        zelto.run_wine([loader, "uxtheme.dll", "msimg32.dll"], env=self.env, cwd=self.downloads)
        self.assertEqual(planted_libraries.markers(self.downloads), ["msimg32", "uxtheme"])

    def test_unattended_run_and_zelto_unpack_run_no_planted_library(self):
        archive = os.path.join(self.dir, "payload.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("readme.txt", "hello\r\n")
        exe = os.path.join(self.downloads, "setup.exe")
        zelto.subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", archive, "-o", exe],
                             check=True, capture_output=True)
        run = zelto.run_wine([exe], env=self.env, cwd=self.downloads)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.downloads, "readme.txt")))
        unpack = shutil.copy(zelto.UNPACK_EXE, self.downloads)
        listed = zelto.run_wine([unpack, "list", "setup.exe"], env=self.env, cwd=self.downloads)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(planted_libraries.markers(self.downloads), [])


if __name__ == "__main__":
    unittest.main()
