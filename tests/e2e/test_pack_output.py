"""Where zelto-pack may write its output: a regular file or a new name, in a
folder that exists. A device, a FIFO, a folder, a link to nothing, the input
under any name (the path itself, a link, a hard link, another spelling), the
stub, a path inside the folder being packed (at its top, below, through a
link to it, over one of its files) and a path in a missing folder are refused
with exit code 2 and leave every file as it was, natively and with
zelto-pack.exe under wine. /dev/null itself is named in a private mount
namespace, where a test device node is bound over it."""
import os
import shutil
import stat
import subprocess
import unittest
import zipfile

import zelto

# The device numbers of the null device (Linux's devices.txt: 1, 3).
NULL_DEVICE = os.makedev(1, 3)


def snapshot(root):
    """Every path below root with what it is: a regular file's bytes, a link's
    target, a device's numbers, or the kind alone."""
    seen = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(base, name)
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    seen[path] = ("file", f.read())
            elif stat.S_ISLNK(info.st_mode):
                seen[path] = ("link", os.readlink(path))
            elif stat.S_ISCHR(info.st_mode) or stat.S_ISBLK(info.st_mode):
                seen[path] = ("device", stat.S_IFMT(info.st_mode), info.st_rdev)
            else:
                seen[path] = ("other", stat.S_IFMT(info.st_mode))
    return seen


def make_work(work):
    """The payload, the zip, and every kind of thing an output may hit."""
    payload = os.path.join(work, "payload")
    os.makedirs(os.path.join(payload, "sub"))
    for name, data in (("a.txt", b"alpha\n"), ("sub/b.txt", b"beta\n" * 50)):
        with open(os.path.join(payload, name), "wb") as f:
            f.write(data)
    with zipfile.ZipFile(os.path.join(work, "in.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", "alpha\n")
    os.symlink("in.zip", os.path.join(work, "in-link.zip"))
    os.link(os.path.join(work, "in.zip"), os.path.join(work, "in-hard.zip"))
    os.symlink("payload", os.path.join(work, "payload-link"))
    os.symlink("nothing", os.path.join(work, "dangling"))
    os.mkfifo(os.path.join(work, "fifo"))
    shutil.copy(zelto.STUB, os.path.join(work, "stub.exe"))
    with open(os.path.join(work, "existing.exe"), "wb") as f:
        f.write(b"an earlier build")
    try:
        os.mknod(os.path.join(work, "null"), 0o666 | stat.S_IFCHR, NULL_DEVICE)
        return True
    except PermissionError:
        return False


# (input, output, what the refusal says); paths relative to the work folder,
# where both builders run. The wine spellings test what Windows also accepts.
REFUSED = [
    ("payload", "null", "is not a regular file"),
    ("payload", "fifo", "is not a regular file"),
    ("payload", "payload", "is a folder"),
    ("in.zip", "in.zip", "is the input"),
    ("in.zip", "in-link.zip", "is the input"),
    ("in.zip", "in-hard.zip", "is the input"),
    ("in.zip", "payload/../in.zip", "is the input"),
    ("payload", "stub.exe", "is the stub"),
    ("payload", "payload/setup.exe", "lies inside the folder being packed"),
    ("payload", "payload/sub/setup.exe", "lies inside the folder being packed"),
    ("payload", "payload/a.txt", "lies inside the folder being packed"),
    ("payload", "payload-link/sub/setup.exe", "lies inside the folder being packed"),
    ("payload", "missing/setup.exe", "the folder missing does not exist"),
]
# Native only: wine shows a link to nothing as no file at all.
REFUSED_NATIVELY = [("payload", "dangling", "is a link to nothing")]
REFUSED_UNDER_WINE = [
    ("in.zip", "IN.ZIP", "is the input"),
    ("in.zip", "in.zip.", "is the input"),
    ("payload", "PAYLOAD\\Sub\\setup.exe", "lies inside the folder being packed"),
]


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB), "zelto-pack or the stub not built")
class OutputTargets(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.have_null = make_work(self.work)

    def native(self, source, output):
        return subprocess.run([zelto.PACK, "--stub", "stub.exe", source, "-o", output], cwd=self.work,
                              capture_output=True, text=True, timeout=120)

    def wine(self, source, output):
        return zelto.run_wine([zelto.PACK_EXE, "--stub", "stub.exe", source, "-o", output.replace("/", "\\")],
                              cwd=self.work, text=True, timeout=120)

    def assert_refused(self, run, cases):
        before = snapshot(self.work)
        for source, output, phrase in cases:
            if output == "null" and not self.have_null:
                continue
            with self.subTest(source=source, output=output):
                done = run(source, output)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(phrase, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertEqual(snapshot(self.work), before)  # no target touched, no temporary file left

    def assert_replaces_a_file(self, run):
        for source in ("payload", "in.zip"):
            done = run(source, "existing.exe")
            self.assertEqual(done.returncode, 0, done.stderr)
            with zipfile.ZipFile(os.path.join(self.work, "existing.exe")) as z:
                self.assertIn("a.txt", z.namelist())
            done = run(source, "new.exe")
            self.assertEqual(done.returncode, 0, done.stderr)
            os.remove(os.path.join(self.work, "new.exe"))

    def test_native(self):
        self.assert_refused(self.native, REFUSED + REFUSED_NATIVELY)
        self.assert_replaces_a_file(self.native)

    @unittest.skipUnless(os.path.exists(zelto.PACK_EXE), "zelto-pack.exe not built")
    def test_windows_builder_under_wine(self):
        self.assert_refused(self.wine, REFUSED + REFUSED_UNDER_WINE)
        self.assert_replaces_a_file(self.wine)

    @unittest.skipUnless(shutil.which("unshare"), "no unshare")
    def test_dev_null_in_a_private_mount_namespace(self):
        if not self.have_null:
            self.skipTest("no device node can be made here")
        node = os.path.join(self.work, "null")
        # The bind mount lives and dies with the namespace; the real
        # /dev/null is never named outside it.
        script = 'mount --bind "$1" /dev/null && exec "$2" --stub "$3" "$4" -o /dev/null'
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", node,
                               zelto.PACK, os.path.join(self.work, "stub.exe"), os.path.join(self.work, "payload")],
                              capture_output=True, text=True, timeout=120)
        if "mount" in done.stderr and done.returncode != 2:
            self.skipTest("no private mount namespace here: " + done.stderr)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("the output /dev/null is not a regular file", done.stderr)
        info = os.lstat(node)
        self.assertTrue(stat.S_ISCHR(info.st_mode))
        self.assertEqual(info.st_rdev, NULL_DEVICE)


if __name__ == "__main__":
    unittest.main()
