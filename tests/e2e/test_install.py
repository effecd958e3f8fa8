"""scripts/install PREFIX lays out bin/ and share/zelto/; the installed
zelto-pack, moved to another prefix, packs with the installed stub and
language texts while the build tree and the source's lang/ are hidden from
it (a private mount namespace puts empty folders over them), and what it
packs extracts under wine."""
import os
import shutil
import subprocess
import unittest

import zelto

UNSHARE = shutil.which("unshare")


def can_hide_folders():
    if not UNSHARE or os.geteuid() != 0:
        return False
    done = subprocess.run([UNSHARE, "-m", "sh", "-c", "mount -t tmpfs none /mnt"], capture_output=True)
    return done.returncode == 0


@unittest.skipUnless(os.path.exists(zelto.STUB) and can_hide_folders(),
                     "needs the built stub and root for a private mount namespace")
class Install(unittest.TestCase):
    def test_installed_tools_pack_without_the_build_tree(self):
        work = zelto.temp_dir(self)
        first = os.path.join(work, "prefix")
        done = subprocess.run([os.path.join(zelto.ROOT, "scripts", "install"), first], capture_output=True,
                              text=True, timeout=600)
        self.assertEqual(0, done.returncode, done.stderr)
        expected = ["bin/zelto-pack", "bin/zelto-unpack", "share/zelto/zelto-stub.exe",
                    "share/zelto/lang/de.ini", "share/zelto/lang/en.ini"]
        for name in expected:
            self.assertTrue(os.path.isfile(os.path.join(first, name)), name)
        # Found relative to the executable, wherever the prefix goes.
        prefix = os.path.join(work, "moved")
        os.rename(first, prefix)

        source = os.path.join(work, "dist")
        os.makedirs(os.path.join(source, "sub"))
        with open(os.path.join(source, "sub", "hello.txt"), "wb") as f:
            f.write(b"hello from the prefix\r\n")
        out = os.path.join(work, "setup.exe")
        dest = os.path.join(work, "out")
        hidden = [zelto.BUILD, os.path.join(zelto.ROOT, "lang")]
        script = "".join("mount -t tmpfs none '%s' && " % path for path in hidden) + \
            "'%s/bin/zelto-pack' --lang de --unattended --dest '%s' '%s' -o '%s' && '%s/bin/zelto-unpack' test '%s'" % (
                prefix, zelto.windows_path(dest), source, out, prefix, out)
        done = subprocess.run([UNSHARE, "-m", "sh", "-c", script], capture_output=True, text=True, timeout=120)
        self.assertEqual(0, done.returncode, done.stdout + done.stderr)
        self.assertIn("zelto-pack: wrote " + out, done.stdout)
        with open(os.path.join(prefix, "share", "zelto", "lang", "de.ini"), encoding="utf-8") as f:
            german = f.read().encode("cp1252")
        with open(out, "rb") as f:
            self.assertIn(german[:200], f.read())

        self.assertEqual(0, zelto.run_wine([out], cwd=work).returncode)
        with open(os.path.join(dest, "sub", "hello.txt"), "rb") as f:
            self.assertEqual(b"hello from the prefix\r\n", f.read())


if __name__ == "__main__":
    unittest.main()
