"""Hostile entry names end to end: under wine with zelto-unpack.exe and
behind the unattended stub, where the platform's own path rules apply (the
native engine's rules are the unit tests' table of the same names). Each name is refused
with exit code 4 or lands inside the destination as normalisation makes it,
and a listing of the whole tree around the destination, of the wine
prefix's drive and of the two files that COM1 and LPT1 are mapped to in
that prefix shows nothing new outside the destination. The names come from
Python's zipfile and from headers written field by field. ("a. \\x" is
refused too: the platform trims a folder's trailing dot and space when it
makes the folder, not when it opens a path through it.) zelto-unpack also
prints a name's control characters as escapes, never raw."""
import os
import shutil
import struct
import subprocess
import unittest
import zipfile
import zlib

import zelto

NATIVE_TIMEOUT = 60
WINE_TIMEOUT = 120

# (stored name, where it lands below the destination or None when refused,
# how the archive is made)
CASES = [
    ("...\\x", None, "zipfile"),
    (".. \\x", None, "raw"),
    ("x:stream", None, "zipfile"),
    ("CON", None, "zipfile"),
    ("con.txt", None, "zipfile"),
    ("aux.c", None, "raw"),
    ("COM1.log", None, "zipfile"),
    ("NUL .txt", None, "zipfile"),
    ("LPT1", None, "zipfile"),
    ("sub/lpt1.txt", None, "zipfile"),
    ("C:x", None, "zipfile"),
    ("\\\\?\\C:\\x", None, "zipfile"),
    ("a. \\x", None, "raw"),
    ("x\\..\\..\\y", "x/y", "zipfile"),
    ("\\\\.\\x", "x", "zipfile"),
]


def zipfile_archive(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), data)


def raw_archive(path, entries):
    """Local headers, central headers and the end record, field by field; the
    names go in as bytes, with no flag (so in the OEM page)."""
    body, directory = b"", b""
    for name, data in entries:
        raw = name.encode("ascii")
        crc = zlib.crc32(data)
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x5021, crc, len(data), len(data),
                            len(raw), 0) + raw + data
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x5021, crc, len(data),
                                 len(data), len(raw), 0, 0, 0, 0, 0x20, offset) + raw
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), len(body), 0)
    with open(path, "wb") as f:
        f.write(body + directory + end)


BUILDERS = {"zipfile": zipfile_archive, "raw": raw_archive}


def tree(root, skip=()):
    """Every path below root (relative, '/'), with a file's size, skipping the listed top folders."""
    found = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel == ".":
            dirs[:] = [d for d in dirs if d not in skip]
        for name in dirs + files:
            path = os.path.join(folder, name)
            key = os.path.relpath(path, root).replace(os.sep, "/")
            found[key] = os.path.getsize(path) if os.path.isfile(path) and not os.path.islink(path) else None
    return found


def private_prefix(work):
    """A wine prefix of this module's own, cloned from the shared one, with COM1
    and LPT1 mapped to files (Wine reads the mapping from its Ports key and
    links the devices in dosdevices). Gives (prefix, {device: file})."""
    prefix = zelto.clone_prefix(os.path.join(work, "prefix"))
    if prefix is None:
        raise unittest.SkipTest("no shared wine prefix")
    devices = {}
    env = zelto.wine_env({"WINEPREFIX": prefix})
    for device in ("COM1", "LPT1"):
        devices[device] = os.path.join(work, device.lower() + ".device")
        open(devices[device], "wb").close()
        zelto.run_wine(["reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", device, "/d", devices[device], "/f"],
                       env=env, check=True)
    # The mapping is read when the prefix's server starts.
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
    return prefix, devices


class HostileNamesTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = zelto.tempfile.mkdtemp(prefix="zelto-e2e-hostile-")
        cls.prefix, cls.devices = private_prefix(cls.work)
        cls.env = zelto.wine_env({"WINEPREFIX": cls.prefix})

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_device_mapping_catches_a_plain_write(self):
        # Without this, an empty device file below could mean the mapping never bit.
        folder = zelto.temp_dir(self)
        for device, target in (("COM1", "COM1.log"), ("LPT1", "lpt1")):
            path = zelto.windows_path(os.path.join(folder, target))
            zelto.run_wine(["cmd", "/c", "echo mapped> " + path], env=self.env)
            with open(self.devices[device], "rb") as f:
                self.assertIn(b"mapped", f.read(), device)
            open(self.devices[device], "wb").close()
        self.assertEqual(os.listdir(folder), [])

    def run_wine_unpack(self, archive, dest):
        return zelto.run_wine([zelto.UNPACK_EXE, "extract", "-d", zelto.windows_path(dest),
                               zelto.windows_path(archive)], env=self.env, timeout=WINE_TIMEOUT,
                              stdin=subprocess.DEVNULL).returncode

    def run_stub(self, archive, dest):
        exe = archive[:-len(".zip")] + ".exe"
        # zelto-pack would refuse these names itself; the stub's own refusal is what is tested.
        subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--no-checks", "--unattended", "--dest",
                        zelto.windows_path(dest), archive, "-o", exe], check=True, capture_output=True,
                       timeout=NATIVE_TIMEOUT)
        return zelto.run_wine([exe], env=self.env, timeout=WINE_TIMEOUT).returncode

    def check_runner(self, runner):
        drive = os.path.join(self.prefix, "drive_c")
        for index, (name, lands, builder) in enumerate(CASES):
            with self.subTest(name=name, builder=builder):
                root = zelto.temp_dir(self)
                dest = os.path.join(root, "one", "two", "dest")
                os.makedirs(dest)
                archive = os.path.join(root, "case%d.zip" % index)
                BUILDERS[builder](archive, [("first.txt", b"first"), (name, b"payload")])
                around, prefix_before = tree(root), tree(drive)

                code = runner(archive, os.path.join(root, "one", "two", "dest"))

                added = {p for p in tree(root) if p not in around and not p.startswith("case%d." % index)}
                expected = {"one/two/dest/first.txt"}
                if lands is None:
                    self.assertEqual(code, 4)
                else:
                    self.assertEqual(code, 0)
                    with open(os.path.join(dest, lands), "rb") as f:
                        self.assertEqual(f.read(), b"payload")
                    parts = lands.split("/")
                    expected |= {"one/two/dest/" + "/".join(parts[:i + 1]) for i in range(len(parts))}
                self.assertEqual(added, expected)
                self.assertEqual(tree(drive), prefix_before)
                for device, path in self.devices.items():
                    self.assertEqual(os.path.getsize(path), 0, device)

    def test_zelto_unpack_exe_under_wine(self):
        self.check_runner(self.run_wine_unpack)

    def test_unattended_stub_under_wine(self):
        self.check_runner(self.run_stub)


class EscapedNamesTest(unittest.TestCase):
    """A name's first character is never replaced when names are cleaned, and
    DEL and the C1 controls are no forbidden characters: all of them would
    reach the terminal."""

    NAMES = ["\x1b]0;pwned\x07title.txt", "\x7fdel\u009bcsi.txt"]
    SHOWN = [b"\\x1b]0;pwned_title.txt", b"\\x7fdel\\xc2\\x9bcsi.txt"]

    def setUp(self):
        self.dir = zelto.temp_dir(self)
        self.archive = os.path.join(self.dir, "names.zip")
        with zipfile.ZipFile(self.archive, "w") as z:
            for name in self.NAMES:
                z.writestr(name, b"x")
            z.comment = b"line one\r\nline \x1b[2Jtwo\n"

    def check_output(self, out):
        self.assertNotIn(b"\x1b", out)
        self.assertNotIn(b"\x7f", out)
        self.assertNotIn(b"\xc2\x9b", out)
        for shown in self.SHOWN:
            self.assertIn(shown, out)

    @unittest.skipUnless(os.path.exists(zelto.UNPACK), "native zelto-unpack not built")
    def test_native_list_and_failing_extract(self):
        listed = subprocess.run([zelto.UNPACK, "list", self.archive], capture_output=True, timeout=NATIVE_TIMEOUT)
        self.assertEqual(listed.returncode, 0)
        self.check_output(listed.stdout)
        self.assertIn(b"line one\r\nline \\x1b[2Jtwo", listed.stdout)
        # A failure names the entry on standard error.
        out = os.path.join(self.dir, "out")
        os.makedirs(out)
        open(os.path.join(out, "\x7fdel\u009bcsi.txt"), "wb").close()
        extracted = subprocess.run([zelto.UNPACK, "extract", "--skip", "-d", out, self.archive],
                                   capture_output=True, stdin=subprocess.DEVNULL, timeout=NATIVE_TIMEOUT)
        self.assertEqual(extracted.returncode, 0)
        self.assertIn(b"\\x7fdel\\xc2\\x9bcsi.txt exists, skipped", extracted.stderr)
        self.assertNotIn(b"\x1b", extracted.stdout + extracted.stderr)

    def test_list_under_wine(self):
        listed = zelto.run_wine([zelto.UNPACK_EXE, "list", zelto.windows_path(self.archive)], timeout=WINE_TIMEOUT)
        self.assertEqual(listed.returncode, 0)
        self.assertNotIn(b"\x1b", listed.stdout)
        self.assertIn(b"\\x1b]0;pwned_title.txt", listed.stdout)
        self.assertNotIn(b"\x7f", listed.stdout)


if __name__ == "__main__":
    unittest.main()
