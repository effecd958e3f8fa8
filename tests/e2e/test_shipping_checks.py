"""zelto-pack refuses an archive the stub would extract only in part or not
at all: exit code 2, one line naming the entry or option, and no output
file. Each case is a small fixture of its own, made by a peer tool where
one makes it best (7z's PPMd)."""
import os
import shutil
import struct
import subprocess
import unittest
import zipfile

import zelto

SEVEN_ZIP = shutil.which("7z")


def write_zip(path, names, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name in names:
            z.writestr(name, "content of " + name)
    return path


def strongly_encrypted(path):
    """A stored entry whose flags say encrypted with strong encryption
    (bits 0 and 6), in both its headers."""
    write_zip(path, ["secret.bin"], zipfile.ZIP_STORED)
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        data[6:8] = struct.pack("<H", 0x41)
        central = data.rindex(b"PK\x01\x02")
        data[central + 8: central + 10] = struct.pack("<H", 0x41)
        f.seek(0)
        f.write(data)
    return path


@unittest.skipUnless(os.path.exists(zelto.PACK), "zelto-pack not built")
class ShippingChecks(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.stub = os.path.join(self.work, "stub.exe")
        with open(self.stub, "wb") as f:
            f.write(b"MZ" + bytes(500))
        self.out = os.path.join(self.work, "out.exe")

    def fixture(self, name, names, **kwargs):
        return write_zip(os.path.join(self.work, name), names, **kwargs)

    def seven_zip(self, name, method):
        source = os.path.join(self.work, "data.txt")
        with open(source, "w") as f:
            f.write("a line of text\n" * 200)
        path = os.path.join(self.work, name)
        done = subprocess.run([SEVEN_ZIP, "a", "-tzip", "-mm=" + method, path, source], capture_output=True,
                              timeout=120)
        self.assertEqual(0, done.returncode, done.stdout)
        return path

    def pack(self, archive, *options):
        return subprocess.run([zelto.PACK, "--stub", self.stub, *options, archive, "-o", self.out],
                              capture_output=True, text=True, timeout=120)

    def assert_refused(self, done, message):
        self.assertEqual(2, done.returncode, done.stdout + done.stderr)
        self.assertEqual(["zelto-pack: error: " + message], done.stderr.splitlines())
        self.assertFalse(os.path.exists(self.out))
        self.assertEqual([], [n for n in os.listdir(self.work) if n.startswith(".")])

    @unittest.skipUnless(SEVEN_ZIP, "7z missing")
    def test_methods_the_stub_cannot_extract(self):
        for method, shown in [("PPMd", "PPMd (method 98)")]:
            with self.subTest(method=method):
                archive = self.seven_zip(method + ".zip", method)
                self.assert_refused(self.pack(archive), "the entry data.txt is compressed with %s, which the "
                                    "stub cannot extract (use deflate or store)" % shown)
        # 7z's deflate64, LZMA and bzip2 are ones the stub reads.
        for method in ["Deflate64", "LZMA", "BZip2"]:
            with self.subTest(method=method):
                archive = self.seven_zip(method + "-ok.zip", method)
                self.assertEqual(0, self.pack(archive).returncode)

    def test_entries_the_stub_cannot_write(self):
        long_name = "/".join(["d" * 199] * 4) + "/" + "f" * 196 + ".txt"  # 1000 bytes
        deep_dest = "%AppData%\\" + "T" * 100
        cases = [
            ("strong", strongly_encrypted(os.path.join(self.work, "strong.zip")), [],
             "the entry secret.bin is encrypted in a way the stub cannot decrypt (use AES or ZipCrypto)"),
            ("case", self.fixture("case.zip", ["docs/README.txt", "docs/readme.txt"]), [],
             "the entries docs\\README.txt and docs\\readme.txt are one file on Windows, which ignores case"),
            ("case beyond ASCII", self.fixture("umlaut.zip", ["Ärger.txt", "ärger.txt"]), [],
             "the entries Ärger.txt and ärger.txt are one file on Windows, which ignores case"),
            ("file where a folder goes", self.fixture("folder.zip", ["Tools", "tools/run.exe"]), [],
             "the entry Tools is a file where tools\\run.exe needs a folder"),
            ("device", self.fixture("con.zip", ["ok.txt", "CON.txt"]), [],
             "the entry CON.txt is named after the device CON, which Windows opens instead of a file"),
            ("device in a folder", self.fixture("lpt.zip", ["sub/lpt1/x.txt"]), [],
             "the entry sub\\lpt1\\x.txt is named after the device LPT1, which Windows opens instead of a file"),
            ("colon", self.fixture("colon.zip", ["data/a:b.txt"]), [],
             "the entry data\\a:b.txt has ':' in a name, which Windows does not allow"),
            ("long path below a placeholder", self.fixture("long.zip", [long_name]), ["--dest", deep_dest],
             "the entry %s would need a path of 1147 bytes below %s, more than the 1087 the stub holds"
             % (long_name.replace("/", "\\"), deep_dest)),
            ("a name longer than Windows takes", self.fixture("wide.zip", ["w" * 300 + "/x.txt"]), [],
             "the entry %s\\x.txt holds a name of 300 characters, more than the 255 Windows allows in one name"
             % ("w" * 300)),
            ("a name longer than the stub reads", self.fixture("cut.zip", ["n" * 1021]), [],
             "the entry %s... has a name of 1021 bytes, more than the 1020 the stub reads of a name" % ("n" * 1020)),
            ("dots and spaces alone", self.fixture("dots.zip", ["sub/. ./x.txt"]), [],
             "the entry sub\\. .\\x.txt has a name of dots and spaces alone ('. .'), which Windows cannot make"),
            ("a trailing dot", self.fixture("dot.zip", ["Read.me", "read.me."]), [],
             "the entries 'Read.me' and 'read.me.' are one file on Windows, which drops a name's trailing dots "
             "and spaces and ignores case"),
            ("program not packed", self.fixture("run.zip", ["bin/tool.exe"]), ["--run", "bin\\setup.exe|/S"],
             "--run names bin\\setup.exe, which is not among the entries"),
            ("unknown placeholder", self.fixture("dest.zip", ["a.txt"]), ["--dest", "%ProgramFiles%\\Tool"],
             "--dest begins with %ProgramFiles%, a placeholder the stub does not know (use %Programs%, "
             "%CommonFiles%, %AppData%, %LocalAppData%, %Documents%, %System%, %Windows% or %Temp%)"),
        ]
        for what, archive, options, message in cases:
            with self.subTest(what):
                self.assert_refused(self.pack(archive, *options), message)

    def test_what_the_stub_can_extract_is_packed(self):
        long_name = "d" * 100 + "/" + "f" * 116 + ".txt"
        cases = [
            (["README.txt", "docs/readme.txt", "Docs/other.txt", "CONSOLE.txt", "com0.txt", "bin/setup.exe"],
             ["--run", "BIN/Setup.exe|/S"]),
            ([long_name], ["--dest", "C:\\T"]),  # 226 characters
            ([long_name], ["--dest", "%AppData%\\Tool"]),  # 272, past Windows' classic 260
            ([long_name], []),  # below the executable's folder at its longest: 266
            (["a.txt"], ["--dest", "%programs%\\Tool", "--mode", "2", "--run", "a.txt"]),
        ]
        for names, options in cases:
            with self.subTest(names=names, options=options):
                done = self.pack(self.fixture("ok.zip", names), *options)
                self.assertEqual(0, done.returncode, done.stderr)
                os.unlink(self.out)


if __name__ == "__main__":
    unittest.main()
