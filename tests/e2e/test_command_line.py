"""The command line of both host tools as a publisher's scripts meet it:
--help and --version exit 0 on standard output, a mistake is one line
naming it plus where help is (exit 2), and a successful pack says what it
wrote."""
import os
import re
import subprocess
import unittest
import zipfile

import zelto


def run(tool, *args):
    return subprocess.run([tool] + list(args), capture_output=True, timeout=60)


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.UNPACK), "host tools not built")
class CommandLine(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.zip = os.path.join(self.work, "in.zip")
        with zipfile.ZipFile(self.zip, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("a.txt", "alpha\n" * 50)
            z.writestr("b/c.txt", "gamma\n")
        self.stub = os.path.join(self.work, "stub.exe")
        with open(self.stub, "wb") as f:
            f.write(b"MZ" + bytes(1000))

    def test_help_and_version(self):
        for tool, name in [(zelto.PACK, "zelto-pack"), (zelto.UNPACK, "zelto-unpack")]:
            for args in (["--help"], ["-h"], ["--version"]):
                with self.subTest(tool=name, args=args):
                    done = run(tool, *args)
                    self.assertEqual(0, done.returncode, done.stderr)
                    self.assertEqual(b"", done.stderr)
                    if args == ["--version"]:
                        self.assertRegex(done.stdout.decode(), r"^%s \d+\.\d+\.\d+\n$" % name)
                    else:
                        self.assertIn(b"usage: " + name.encode(), done.stdout)
        # Every option the pack help names is one the parser takes.
        text = run(zelto.PACK, "--help").stdout.decode()
        for option in re.findall(r"^  (?:-\w, )?(--[a-z-]+)", text, re.M):
            with self.subTest(option=option):
                done = run(zelto.PACK, option)
                self.assertNotIn(b"unknown option", done.stderr)

    def test_mistakes_are_one_line_and_a_pointer_to_help(self):
        out = os.path.join(self.work, "out.exe")
        cases = [
            (zelto.PACK, ["--bogus", self.zip, "-o", out], "unknown option '--bogus'"),
            (zelto.PACK, [self.zip], "no output given"),
            (zelto.PACK, [self.zip, "-o"], "-o needs a value"),
            (zelto.PACK, ["--level", "13", self.zip, "-o", out], "--level for deflate is 1 to 12"),
            (zelto.PACK, ["--unattended=1", self.zip, "-o", out], "--unattended takes no value"),
            (zelto.PACK, ["--manifest", "admin", self.zip, "-o", out], "unknown manifest level 'admin'"),
            (zelto.PACK, ["--version-info", "Colour=red", self.zip, "-o", out], "unknown key 'Colour'"),
            (zelto.UNPACK, [], "no command given"),
            (zelto.UNPACK, ["unzip", self.zip], "unknown command 'unzip'"),
            (zelto.UNPACK, ["list"], "no archive given"),
            (zelto.UNPACK, ["test", "--quiet", self.zip], "unknown option '--quiet'"),
            (zelto.UNPACK, ["extract", self.zip, "-d"], "-d needs a value"),
        ]
        for tool, args, message in cases:
            with self.subTest(args=args):
                done = run(tool, *args)
                self.assertEqual(2, done.returncode, done.stderr)
                name = os.path.basename(tool)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(2, len(lines), lines)
                self.assertTrue(lines[0].startswith(name + ": error: "), lines)
                self.assertIn(message, lines[0])
                self.assertEqual("try '%s --help'" % name, lines[1])
                self.assertEqual(b"", done.stdout)
                self.assertFalse(os.path.exists(out))

    def test_errors_name_the_file(self):
        missing = os.path.join(self.work, "missing.zip")
        not_zip = os.path.join(self.work, "notes.txt")
        with open(not_zip, "w") as f:
            f.write("plain text\n")
        out = os.path.join(self.work, "out.exe")
        for args, path in [([missing], missing), ([not_zip], not_zip),
                           (["--stub", missing, self.zip], missing)]:
            with self.subTest(args=args):
                done = run(zelto.PACK, *args, "-o", out)
                self.assertEqual(2, done.returncode)
                self.assertIn(path.encode(), done.stderr)
                self.assertFalse(os.path.exists(out))

    def test_success_line(self):
        out = os.path.join(self.work, "out.exe")
        done = run(zelto.PACK, "--stub", self.stub, self.zip, "-o", out)
        self.assertEqual(0, done.returncode, done.stderr)
        with zipfile.ZipFile(self.zip) as z:
            size = sum(i.file_size for i in z.infolist())
            packed = sum(i.compress_size for i in z.infolist())
        self.assertEqual("zelto-pack: wrote %s: 2 entries, %d bytes (%d packed), %d bytes in all\n"
                         % (out, size, packed, os.path.getsize(out)), done.stdout.decode())


if __name__ == "__main__":
    unittest.main()
