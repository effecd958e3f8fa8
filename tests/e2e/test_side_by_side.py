"""Runs side by side under wine, unattended: sixteen different executables
started at once, each into its own folder, and eight runs of one executable
into one folder at once. Each run writes its language text to a temporary
file at start-up and, when a file is there already, decodes the entry into
a temporary file beside it; runs started in the same second once took the
same name and emptied or deleted each other's file (exit codes 254 and 5).
The runs share a wine prefix of this module's own, so that its temporary
folder holds only their files."""
import os
import subprocess
import time
import unittest
import zipfile

import zelto

# The exit codes of the table in README.md; a start-up failure (254, 255)
# is none of them.
TABLE_CODES = {0, 3, 4, 5, 6, 7, 8, 9}
RUN_TIMEOUT_S = 300
TEMP_SUFFIXES = (".~cx", ".~zt")


def payload(seed):
    """{name: bytes}: small files in folders, and two of a few hundred KB
    that keep a run busy while the others start; different for each seed."""
    files = {"readme-%d.txt" % seed: ("archive %d\n" % seed).encode()}
    for folder in range(4):
        for n in range(6):
            files["data/f%d/file%d.txt" % (folder, n)] = ("%d:%d:%d\n" % (seed, folder, n)).encode() * (50 + n)
    for n in range(2):
        files["big/part%d.bin" % n] = os.urandom(300_000 + seed)
    return files


class SideBySideTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        for program in (zelto.STUB, zelto.PACK):
            if not os.path.exists(program):
                raise unittest.SkipTest("not built: " + program)
        cls.work = zelto.temp_dir_for_class(cls)
        cls.prefix = zelto.clone_prefix(os.path.join(cls.work, "prefix"))
        if cls.prefix is None:
            raise unittest.SkipTest("no shared wine prefix")
        cls.env = zelto.wine_env({"WINEPREFIX": cls.prefix})
        cls.addClassCleanup(subprocess.run, ["wineserver", "-k"], env=cls.env, stderr=subprocess.DEVNULL)
        # The server and its services up before the runs, so that they start together.
        subprocess.run([zelto.WINE_RUN, "cmd", "/c", "exit"], env=cls.env, capture_output=True, timeout=120)

    def make_exe(self, name, files, *options):
        archive = os.path.join(self.work, name + ".zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            for entry, data in files.items():
                z.writestr(entry, data)
        return zelto.pack_unattended(self, archive, os.path.join(self.work, name), *options)

    def run_at_once(self, exes):
        """Starts every executable at once; gives their exit codes in order."""
        runs = [subprocess.Popen([zelto.WINE_RUN, exe], env=self.env, cwd=self.work,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for exe in exes]
        deadline = time.monotonic() + RUN_TIMEOUT_S
        codes = []
        for run in runs:
            try:
                codes.append(run.wait(timeout=max(1, deadline - time.monotonic())))
            except subprocess.TimeoutExpired:
                for r in runs:
                    r.kill()
                self.fail("a run did not end within %d s" % RUN_TIMEOUT_S)
        return codes

    def temp_files(self):
        """Names of the runs' temporary files left in the prefix's temporary folder."""
        found = []
        for base, _, files in os.walk(os.path.join(self.prefix, "drive_c", "users")):
            found += [os.path.join(base, f) for f in files if f.endswith(TEMP_SUFFIXES)]
        return found

    def test_sixteen_executables_at_once_each_into_its_own_folder(self):
        exes, expected = [], []
        for n in range(16):
            out = os.path.join(self.work, "own%d" % n)
            files = payload(n)
            exes.append(self.make_exe("own%d.exe" % n, files, "--dest", zelto.windows_path(out)))
            expected.append((out, files))
        codes = self.run_at_once(exes)
        self.assertEqual(codes, [0] * 16)
        for out, files in expected:
            self.assertEqual(zelto.files_below(out), files, out)
        self.assertEqual(self.temp_files(), [])

    def test_eight_runs_of_one_executable_into_one_folder(self):
        out = os.path.join(self.work, "shared")
        files = payload(99)
        exe = self.make_exe("shared.exe", files, "--dest", zelto.windows_path(out))
        codes = self.run_at_once([exe] * 8)
        # A run that meets a file another run still holds open cannot
        # replace it and ends with 5; the tree is whole all the same.
        self.assertTrue(set(codes) <= TABLE_CODES, codes)
        self.assertIn(0, codes)
        # Whole: every file complete, and no temporary file beside them.
        self.assertEqual(zelto.files_below(out), files, codes)
        self.assertEqual(self.temp_files(), [])


if __name__ == "__main__":
    unittest.main()
