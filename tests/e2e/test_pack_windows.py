"""zelto-pack.exe, the 64-bit Windows builder, under wine: a folder with
Cyrillic, CJK and emoji names, a path past Windows' classic 260 characters,
an empty folder and a 0-byte file extracts identically with unzip, 7z,
Python's zipfile, bsdtar and the stub; zipinfo and unzip -t find nothing to
warn about; with SOURCE_DATE_EPOCH it writes the same bytes as the Linux
zelto-pack for each method and with branding, and an encrypted pack the same
listing; its help, version, mistakes and refusals read as the Linux tool's.
A sparse file above 4 GiB goes into a Zip64 archive every peer tests."""
import os
import shutil
import subprocess
import unittest
import zipfile
import zlib

import zelto

PACK_EXE = zelto.PACK_EXE
ICON = os.path.join(zelto.ROOT, "ui", "icons", "archive.ico")
EPOCH = "1700000000"  # 2023-11-14
# Past 260 characters below the packed folder alone, in components of
# ordinary length.
DEEP = "/".join("long folder name number %02d, deep inside the tree" % i for i in range(6))
FILES = {
    "Кириллица/файл с данными.txt": "Привет, мир\r\n".encode() * 300,
    "漢字/テスト.txt": "日本語のテキスト".encode() * 500,
    "emoji 😀/🎉 party.bin": bytes(range(256)) * 64,
    DEEP + "/the file at the end.txt": b"deep " * 1000,
    "zero.bin": b"",
    "readme.txt": b"plain ASCII\n" * 200,
}
EMPTY_FOLDERS = ["empty", "Кириллица/пусто"]
# The same environment for both builders: the DOS times depend on the zone.
SAME_CLOCK = {"SOURCE_DATE_EPOCH": EPOCH, "TZ": "UTC"}
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def folders_below(root):
    """Every folder below root, relative, '/' separated."""
    return sorted(os.path.relpath(os.path.join(base, d), root).replace(os.sep, "/")
                  for base, dirs, _ in os.walk(root) for d in dirs)


def pack_exe(args, cwd, extra=None):
    """zelto-pack.exe under wine; the CompletedProcess, output as text."""
    return zelto.run_wine([PACK_EXE] + list(args), timeout=600, cwd=cwd, env=zelto.wine_env(extra), text=True)


def pack_native(args, cwd, extra=None):
    env = dict(os.environ)
    env.update(extra or {})
    return subprocess.run([zelto.PACK] + list(args), cwd=cwd, env=env, capture_output=True, text=True, timeout=600)


def listing(path):
    """What a reader sees of each entry, the random parts aside."""
    with zipfile.ZipFile(path) as z:
        return [(i.filename, i.flag_bits, i.compress_type, i.CRC, i.compress_size, i.file_size, i.date_time,
                 i.external_attr) for i in z.infolist()]


@unittest.skipUnless(os.path.exists(PACK_EXE) and os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB),
                     "zelto-pack.exe, zelto-pack or the stub not built")
class WindowsBuilder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = zelto.temp_dir_for_class(cls)
        cls.source = os.path.join(cls.work, "dist")
        zelto.write_tree(cls.source, dict(FILES, **{name + "/": b"" for name in EMPTY_FOLDERS}))
        cls.exe = os.path.join(cls.work, "names.exe")
        # Absolute Windows paths in, as a publisher types them.
        cls.packed = pack_exe(["--stub", zelto.windows_path(zelto.STUB), "--unattended",
                               zelto.windows_path(cls.source), "-o", zelto.windows_path(cls.exe)], cls.work)

    def setUp(self):
        self.assertEqual(self.packed.returncode, 0, self.packed.stderr)

    def assert_same_tree(self, out, tool):
        self.assertEqual(zelto.files_below(out), FILES, tool)
        self.assertEqual(folders_below(out), folders_below(self.source), tool)

    def test_peers_and_stub_extract_what_was_packed(self):
        self.assertIn("zelto-pack: wrote", self.packed.stdout)
        self.assertNotIn("\\\\?\\", self.packed.stdout + self.packed.stderr)  # the long form stays inside
        env = dict(os.environ, **UTF8)
        peers = {
            "unzip": lambda out: ["unzip", "-q", self.exe, "-d", out],
            "7z": lambda out: ["7z", "x", "-y", "-o" + out, self.exe],
            "bsdtar": lambda out: ["bsdtar", "-xf", self.exe, "-C", out],
        }
        for tool, command in peers.items():
            out = os.path.join(self.work, "by-" + tool)
            os.makedirs(out)
            done = subprocess.run(command(out), capture_output=True, text=True, env=env)
            self.assertEqual(done.returncode, 0, tool + ": " + done.stdout + done.stderr)
            self.assert_same_tree(out, tool)
        out = os.path.join(self.work, "by-zipfile")
        with zipfile.ZipFile(self.exe) as z:
            z.extractall(out)
        self.assert_same_tree(out, "zipfile")
        # The stub extracts beside itself (no --dest).
        out = os.path.join(self.work, "by-stub")
        os.makedirs(out)
        shutil.copy(self.exe, out)
        run = zelto.run_wine([os.path.join(out, "names.exe")], timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        os.remove(os.path.join(out, "names.exe"))
        self.assert_same_tree(out, "stub")

    def test_zipinfo_and_unzip_test_find_nothing_to_warn_about(self):
        env = dict(os.environ, **UTF8)
        for command in (["zipinfo", self.exe], ["unzip", "-t", self.exe]):
            done = subprocess.run(command, capture_output=True, text=True, env=env)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertEqual(done.stderr, "", command[0])
            self.assertNotIn("warning", done.stdout.lower(), command[0])
        self.assertIn("No errors detected", done.stdout)

    def test_same_bytes_as_the_linux_builder(self):
        help_text = pack_native(["--help"], self.work).stdout
        cases = [[], ["--store"], ["--level", "12"],
                 ["--icon", ICON, "--version-info", "ProductName=Тул", "--version-info", "FileVersion=2.5.1.0",
                  "--manifest", "requireAdministrator", "--title", "Установка %s", "--lang", "de"]]
        # --no-checks: the bytes are the point, whichever methods this stub extracts.
        cases += [["--method", m, "--no-checks"] for m in ("lzma", "bzip2") if "--method" in help_text]
        for options in cases:
            with self.subTest(options=options):
                native = pack_native(["--stub", zelto.STUB] + options + ["dist", "-o", "native.exe"], self.work,
                                     SAME_CLOCK)
                self.assertEqual(native.returncode, 0, native.stderr)
                windows = pack_exe(["--stub", zelto.STUB] + options + ["dist", "-o", "windows.exe"], self.work,
                                   SAME_CLOCK)
                self.assertEqual(windows.returncode, 0, windows.stderr)
                self.assertEqual(windows.stdout.replace("windows.exe", "native.exe"), native.stdout)
                with open(os.path.join(self.work, "native.exe"), "rb") as a, \
                        open(os.path.join(self.work, "windows.exe"), "rb") as b:
                    self.assertTrue(a.read() == b.read(), "the two builders' bytes differ")

    def test_encrypted_pack_differs_only_in_its_random_parts(self):
        password = os.path.join(self.work, "password.txt")
        with open(password, "w") as f:
            f.write("Tr0ub4dor&3\n")
        for encryption in ("aes256", "aes128", "zipcrypto"):
            with self.subTest(encryption=encryption):
                options = ["--stub", zelto.STUB, "--password-file", "password.txt", "--encryption", encryption,
                           "dist", "-o"]
                native = pack_native(options + ["native.exe"], self.work, SAME_CLOCK)
                windows = pack_exe(options + ["windows.exe"], self.work, SAME_CLOCK)
                self.assertEqual((native.returncode, windows.returncode), (0, 0), native.stderr + windows.stderr)
                ours = [os.path.join(self.work, n) for n in ("native.exe", "windows.exe")]
                self.assertEqual(listing(ours[0]), listing(ours[1]))
                with open(ours[0], "rb") as a, open(ours[1], "rb") as b:
                    self.assertNotEqual(a.read(), b.read(), "salts and headers come from the random source")
                for exe in ours:
                    done = subprocess.run(["7z", "t", "-pTr0ub4dor&3", exe], capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, done.stdout)

    def test_help_version_mistakes_and_refusals_read_as_on_linux(self):
        os.makedirs(os.path.join(self.work, "refused", "CON"), exist_ok=True)
        # Every mistake in one run, a FIFO (a file to wine's listing) among
        # them; names Windows cannot open at all would be refused for that.
        mistakes = os.path.join(self.work, "mistakes")
        os.makedirs(os.path.join(mistakes, "sub"), exist_ok=True)
        for name in ("A.txt", "a.txt", "sub/B", "sub/b"):
            with open(os.path.join(mistakes, name), "w") as f:
                f.write(name)
        if not os.path.exists(os.path.join(mistakes, "pipe")):
            os.mkfifo(os.path.join(mistakes, "pipe"))
        cases = [["--help"], ["--version"], ["--bogus"], ["--level", "99", "dist", "-o", "x.exe"],
                 ["missing-folder", "-o", "x.exe"], ["--stub", zelto.STUB, "refused", "-o", "x.exe"],
                 ["--stub", zelto.STUB, "--check", "--run", "setup.exe", "mistakes"],
                 ["--stub", zelto.STUB, "--check", "dist"]]
        for args in cases:
            with self.subTest(args=args):
                native = pack_native(args, self.work)
                windows = pack_exe(args, self.work)
                self.assertEqual((windows.returncode, windows.stdout, windows.stderr),
                                 (native.returncode, native.stdout, native.stderr))
                self.assertFalse(os.path.exists(os.path.join(self.work, "x.exe")))

    def test_finds_the_stub_and_texts_relative_to_itself(self):
        # An installed layout in a folder whose name the ANSI page cannot hold.
        prefix = os.path.join(self.work, "Программы", "Zelto")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "zelto", "lang"))
        shutil.copy(PACK_EXE, os.path.join(prefix, "bin"))
        shutil.copy(zelto.STUB, os.path.join(prefix, "share", "zelto"))
        for name in ("en.ini", "de.ini"):
            shutil.copy(os.path.join(zelto.ROOT, "lang", name), os.path.join(prefix, "share", "zelto", "lang"))
        installed = os.path.join(prefix, "bin", "zelto-pack.exe")
        for tool in (installed, PACK_EXE):  # and in the build tree, the stub in win32/ beside win64/
            with self.subTest(tool=tool):
                done = zelto.run_wine([tool, "--lang", "de", "dist", "-o", "found.exe"], cwd=self.work, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                with zipfile.ZipFile(os.path.join(self.work, "found.exe")) as z:
                    self.assertEqual(z.testzip(), None)


# 4 GiB and a bit, mostly a hole: the file system stores only the marks.
BIG_SIZE = (4 << 30) + (1 << 20) + 7
MARKS = {0: b"start", 1 << 32: b"past 4 GiB", BIG_SIZE - 3: b"end"}


def big_crc():
    """The CRC-32 of the sparse file, from its marks and the zeros between."""
    crc, at = 0, 0
    zeros = bytes(1 << 24)
    for offset, mark in sorted(MARKS.items()):
        while at < offset:
            step = min(len(zeros), offset - at)
            crc = zlib.crc32(zeros[:step], crc)
            at += step
        crc = zlib.crc32(mark, crc)
        at += len(mark)
    return crc


@unittest.skipUnless(os.path.exists(PACK_EXE) and os.path.exists(zelto.STUB), "zelto-pack.exe or the stub not built")
class WindowsBuilderZip64(unittest.TestCase):
    def test_sparse_file_above_4_gib(self):
        work = zelto.temp_dir(self)
        source = os.path.join(work, "big")
        os.makedirs(source)
        with open(os.path.join(source, "sparse.bin"), "wb") as f:
            f.truncate(BIG_SIZE)
            for offset, mark in MARKS.items():
                f.seek(offset)
                f.write(mark)
        with open(os.path.join(source, "small.txt"), "wb") as f:
            f.write(b"beside the big one\n")
        exe = os.path.join(work, "big.exe")
        packed = pack_exe(["--stub", zelto.STUB, "--unattended", "big", "-o", "big.exe"], work)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        with zipfile.ZipFile(exe) as z:
            info = z.getinfo("sparse.bin")
            self.assertEqual((info.file_size, info.CRC), (BIG_SIZE, big_crc()))
        # Each peer decodes every byte and checks the CRC, writing nothing, and
        # the stub writes the file whole: all at once, as each takes seconds.
        out = os.path.join(work, "stub")
        os.makedirs(out)
        os.link(exe, os.path.join(out, "big.exe"))
        peers = {tuple(c): subprocess.Popen(c, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                            env=zelto.wine_env())
                 for c in (["unzip", "-tq", exe], ["7z", "t", exe], ["zipinfo", exe],
                           ["sh", "-c", "bsdtar -xOf '%s' sparse.bin | wc -c" % exe],
                           [zelto.WINE_RUN, os.path.join(out, "big.exe")])}
        with zipfile.ZipFile(exe) as z, z.open("sparse.bin") as entry:
            while entry.read(1 << 24):  # zipfile checks the CRC at the end
                pass
        for command, peer in peers.items():
            stdout, stderr = peer.communicate(timeout=600)
            self.assertEqual(peer.returncode, 0, "%s: %s%s" % (command[0], stdout, stderr))
            if command[0] in ("unzip", "7z", "zipinfo"):
                self.assertEqual(stderr, "", command[0])
                self.assertNotIn("warning", stdout.lower(), command[0])
            if command[0] == "sh":
                self.assertEqual(stdout.strip(), str(BIG_SIZE), "bsdtar")
        extracted = os.path.join(out, "sparse.bin")
        self.assertEqual(os.path.getsize(extracted), BIG_SIZE)
        with open(extracted, "rb") as f:
            for offset, mark in MARKS.items():
                f.seek(offset)
                self.assertEqual(f.read(len(mark)), mark)
        with open(os.path.join(out, "small.txt"), "rb") as f:
            self.assertEqual(f.read(), b"beside the big one\n")


if __name__ == "__main__":
    unittest.main()
