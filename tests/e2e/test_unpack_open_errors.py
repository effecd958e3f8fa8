"""Every zelto-unpack command names the file it cannot open, with the reason,
natively and as zelto-unpack.exe under wine: a missing archive, a folder
given as the archive, a missing password file, a missing volume of a split
set, an entry's file where a file stands in the way of its folder or a
folder has its name. The exit codes stay the stub's (5 for a file that cannot be opened, 8
for a missing volume) and 2 for a password file."""
import os
import subprocess
import unittest
import zipfile

import zelto


@unittest.skipUnless(os.path.exists(zelto.UNPACK), "zelto-unpack not built")
class OpenErrors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = zelto.temp_dir_for_class(cls)
        cls.folder = os.path.join(cls.work, "a folder")
        os.makedirs(cls.folder)
        # A split set of three volumes whose middle one is gone.
        with open(os.path.join(cls.work, "data.bin"), "wb") as f:
            f.write(os.urandom(250000))
        subprocess.run(["zip", "-q", "-s", "100k", "set.zip", "data.bin"], cwd=cls.work, check=True)
        os.remove(os.path.join(cls.work, "set.z02"))
        with open(os.path.join(cls.work, "one.zip"), "wb") as f:
            subprocess.run(["zip", "-q", "-", "data.bin"], cwd=cls.work, stdout=f, check=True)
        with zipfile.ZipFile(os.path.join(cls.work, "nested.zip"), "w") as z:
            z.writestr("sub/b.txt", "beta\n")
        # Destinations where a file stands in the way of a folder, and a
        # folder in the way of a file.
        os.makedirs(os.path.join(cls.work, "blocked"))
        with open(os.path.join(cls.work, "blocked", "sub"), "wb") as f:
            f.write(b"a file, not a folder")
        os.makedirs(os.path.join(cls.work, "taken", "data.bin"))

    def cases(self, path):
        """(arguments, exit code, what stderr says), with paths made by path()."""
        missing = path("missing.exe")
        no_password = path("no-password.txt")
        return [
            (["list", missing], 5, "cannot open %s: No such file or directory" % missing),
            (["test", missing], 5, "cannot open %s: No such file or directory" % missing),
            (["extract", "-d", path("out"), missing], 5, "cannot open %s: No such file or directory" % missing),
            (["settings", missing, "-o", path("out")], 5, "cannot open %s: No such file or directory" % missing),
            (["test", path("a folder")], 5, "cannot open %s: it is a folder" % path("a folder")),
            (["test", "--password-file", no_password, path("one.zip")], 2,
             "cannot open the password file %s: No such file or directory" % no_password),
            (["test", path("set.zip")], 8, "cannot open volume 2 of the archive, %s: not found" % path("set.z02")),
            (["extract", "-d", path("blocked"), path("nested.zip")], 5,
             "RC_ACCESS_DENIED (28002): cannot create %s: %s is a file, not a folder"
             % (path("blocked/sub/b.txt"), path("blocked/sub"))),
            (["extract", "--overwrite", "-d", path("taken"), path("one.zip")], 5,
             "data.bin: RC_ACCESS_DENIED (28002): cannot create %s: it is a folder" % path("taken/data.bin")),
        ]

    def check(self, run, path):
        for args, code, message in self.cases(path):
            with self.subTest(args=args):
                done = run(args)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertIn(message + "\n", done.stderr.replace("\r\n", "\n"))
        self.assertFalse(os.path.exists(os.path.join(self.work, "out")))

    def test_native(self):
        self.check(lambda args: subprocess.run([zelto.UNPACK] + args, capture_output=True, text=True, timeout=60,
                                               stdin=subprocess.DEVNULL),
                   lambda name: os.path.join(self.work, name))

    @unittest.skipUnless(os.path.exists(zelto.UNPACK_EXE), "zelto-unpack.exe not built")
    def test_under_wine(self):
        self.check(lambda args: zelto.run_wine([zelto.UNPACK_EXE] + args, text=True, stdin=subprocess.DEVNULL),
                   lambda name: zelto.windows_path(os.path.join(self.work, name)))


if __name__ == "__main__":
    unittest.main()
