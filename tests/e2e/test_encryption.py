"""Encrypted archives made by real tools through zelto-unpack, natively and
under wine: traditional ZIP encryption (7-Zip ZipCrypto, Info-ZIP zip -P,
also from standard input and as a split set) and WinZip AES of all three
strengths (7-Zip, stored and deflate), and the builder's own --password
archives. The right password extracts the tree byte for byte; a wrong or
missing one ends with the bad-password exit code and leaves no file of the
failing entry; the password never appears in the output. On a terminal the
password is asked for without echo, again after a failure, and an empty
second answer or the end of input cancels."""
import os
import re
import select
import shutil
import subprocess
import tempfile
import termios
import time
import struct
import unittest
import zipfile
import zlib

import corpus
import zelto

PASSWORD = "Zelto pw 7"
EXIT_OK = 0
EXIT_CRC_ERROR = 4
EXIT_BAD_PASSWORD = 8
EXIT_ABORTED = 9
TIMEOUT = 300
PROMPT = re.compile(rb"(?:^|\n)password for ")  # the terminal's question, at a line start


def _run(args, cwd=None, **kwargs):
    proc = subprocess.run(args, cwd=cwd, capture_output=True, timeout=TIMEOUT, **kwargs)
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (args[0], proc.returncode,
                                                   proc.stderr.decode(errors="replace")))
    return proc


def _fresh(folder, name):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        os.remove(path)
    return path


# --- makers: each writes one encrypted archive of corpus.make_tree into folder


def seven_zip(method, level):
    def make(folder, name):
        tree = corpus.make_tree(os.path.join(folder, "tree"))
        out = _fresh(folder, name)
        _run(["7z", "a", "-tzip", "-bd", "-y", "-mx=%d" % level, "-mem=" + method,
              "-p" + PASSWORD, out, "."], cwd=tree)
        return out
    return make


def info_zip(stored):
    def make(folder, name):
        tree = corpus.make_tree(os.path.join(folder, "tree"))
        out = _fresh(folder, name)
        _run(["zip", "-q", "-r", "-X"] + (["-0"] if stored else []) + ["-P", PASSWORD, out, "."],
             cwd=tree)
        return out
    return make


def info_zip_split(folder, name):
    """zip -s 64k -0 -P: the 150,000-byte file's encrypted data spans volumes."""
    tree = corpus.make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    _run(["zip", "-q", "-r", "-X", "-0", "-s", "64k", "-P", PASSWORD, out, "."], cwd=tree)
    return out


def zelto_pack(encryption):
    """The builder's own encryption, from the folder, behind the stub."""
    def make(folder, name):
        tree = corpus.make_tree(os.path.join(folder, "tree"))
        out = _fresh(folder, name[:-4] + ".exe")
        _run([zelto.PACK, "--stub", corpus.stub_path(), "--password", PASSWORD,
              "--encryption", encryption, tree, "-o", out])
        return out
    return make


TREE_MAKERS = {
    "7z-zipcrypto-stored": seven_zip("ZipCrypto", 0),
    "7z-zipcrypto-deflate": seven_zip("ZipCrypto", 5),
    "7z-aes128-stored": seven_zip("AES128", 0),
    "7z-aes128-deflate": seven_zip("AES128", 5),
    "7z-aes192-stored": seven_zip("AES192", 0),
    "7z-aes192-deflate": seven_zip("AES192", 9),
    "7z-aes256-stored": seven_zip("AES256", 0),
    "7z-aes256-deflate": seven_zip("AES256", 5),
    "infozip-stored": info_zip(True),
    "infozip-deflate": info_zip(False),
    "infozip-split": info_zip_split,
}
PACK_ENCRYPTIONS = ["aes256", "aes192", "aes128", "zipcrypto"]


def have_pack():
    if not os.path.exists(zelto.PACK):
        return False
    usage = subprocess.run([zelto.PACK, "--help"], capture_output=True, timeout=60)
    text = usage.stdout + usage.stderr
    return b"--encryption" in text and corpus.stub_path() is not None


def stdin_zip(folder, stored, piped, name="stdin.zip"):
    """cat file | zip -P pw out.zip - (piped), or zip -P pw out.zip - < file: one
    entry named "-", written with flag bit 3."""
    out = _fresh(folder, name)
    data = corpus.file_content("docs/guide.txt")
    args = ["zip", "-q"] + (["-0"] if stored else []) + ["-P", PASSWORD, out, "-"]
    if piped:
        subprocess.run(args, input=data, capture_output=True, timeout=TIMEOUT, check=True)
    else:
        source = os.path.join(folder, "source.txt")
        with open(source, "wb") as f:
            f.write(data)
        with open(source, "rb") as f:
            subprocess.run(args, stdin=f, capture_output=True, timeout=TIMEOUT, check=True)
    return out, data


SPLIT_SIZE = 65536
SPLIT_SIGNATURE_SIZE = 4  # PK\x07\x08 opens the first volume (APPNOTE 8.5.3)


def straddling_split(folder):
    """zip -s 64k -0 -P of two files sized so that the second entry's 12-byte
    encryption header starts on the last byte of the first volume."""
    tree = os.path.join(folder, "straddle")
    os.makedirs(tree, exist_ok=True)
    # first volume: signature, local header (30 + 5), header 12, data, descriptor 16
    first = SPLIT_SIZE - SPLIT_SIGNATURE_SIZE - (30 + 5 + 12 + 16) - (30 + 5) - 1
    contents = {"a.bin": corpus._random_bytes(first, seed=7), "b.bin": corpus._random_bytes(3000, seed=8)}
    for name, data in contents.items():
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    out = _fresh(folder, "straddle.zip")
    _run(["zip", "-q", "-X", "-0", "-s", "64k", "-P", PASSWORD, out, "a.bin", "b.bin"], cwd=tree)
    return out, contents


class Corpus:
    """The archives of every maker, made once for the whole module."""
    folder = None
    archives = {}

    @classmethod
    def get(cls, label):
        if cls.folder is None:
            cls.folder = tempfile.mkdtemp(prefix="zelto-e2e-encryption-")
        if label not in cls.archives:
            maker = TREE_MAKERS.get(label) or zelto_pack(label[len("pack-"):])
            work = os.path.join(cls.folder, label)
            os.makedirs(work, exist_ok=True)
            cls.archives[label] = maker(work, label + ".zip")
        return cls.archives[label]


def tearDownModule():
    if Corpus.folder:
        shutil.rmtree(Corpus.folder, ignore_errors=True)


def labels():
    found = sorted(TREE_MAKERS)
    if have_pack():
        found += ["pack-" + e for e in PACK_ENCRYPTIONS]
    return found


# Passwords beyond ASCII, and the writers that take them. Info-ZIP zip and
# bsdtar encrypt with the bytes they are given (UTF-8 here); 7-Zip refuses
# any password but plain ASCII for a ZIP archive, and Python's zipfile
# writes no encryption, so neither makes one of these.
NON_ASCII_PASSWORDS = {"latin": "Grüße, Ærø", "cyrillic": "пароль Ёж", "cjk": "密码パスワード"}
NON_ASCII_CONTENT = b"behind a password beyond ASCII\n"


def non_ascii_archive(maker, password):
    """A one-file archive (n.txt) made by maker with password, made once."""
    key = (maker, password)
    if key not in Corpus.archives:
        if Corpus.folder is None:
            Corpus.folder = tempfile.mkdtemp(prefix="zelto-e2e-encryption-")
        work = tempfile.mkdtemp(dir=Corpus.folder)
        with open(os.path.join(work, "n.txt"), "wb") as f:
            f.write(NON_ASCII_CONTENT)
        out = os.path.join(work, "n." + ("exe" if maker.startswith("pack") else "zip"))
        if maker.endswith("-cp1252"):  # the ANSI bytes older Windows tools encrypt with
            maker, password = maker[:-len("-cp1252")], password.encode("cp1252")
        if maker == "infozip":
            _run(["zip", "-q", "-X", "-P", password, out, "n.txt"], cwd=work)
        elif maker.startswith("bsdtar-"):
            _run(["bsdtar", "--format", "zip", "--options", "zip:encryption=" + maker[len("bsdtar-"):],
                  "--passphrase", password, "-cf", out, "n.txt"], cwd=work)
        else:
            tree = os.path.join(work, "tree")
            os.makedirs(tree)
            shutil.copy(os.path.join(work, "n.txt"), tree)
            _run([zelto.PACK, "--stub", corpus.stub_path(), "--password", password,
                  "--encryption", maker[len("pack-"):], tree, "-o", out])
        Corpus.archives[key] = out
    return Corpus.archives[key]


def non_ascii_makers():
    makers = ["infozip", "bsdtar-aes256", "bsdtar-traditional"]
    return makers + (["pack-aes256", "pack-zipcrypto"] if have_pack() else [])


def tree_matches(test, out):
    for name in corpus.TREE_FILES:
        path = os.path.join(out, *name.split("/"))
        test.assertTrue(os.path.isfile(path), name)
        with open(path, "rb") as f:
            test.assertTrue(f.read() == corpus.file_content(name), "content of " + name)


class Runs:
    """Shared by the native and the wine runs: only how to run differs."""

    def unpack(self, args):
        raise NotImplementedError

    def path(self, host_path):
        return host_path

    def extract(self, archive, out, password=PASSWORD):
        extra = ["--password", password] if password is not None else []
        return self.unpack(["extract", "-d", self.path(out)] + extra + [self.path(archive)])

    def check_quiet_about_password(self, proc, password=PASSWORD):
        self.assertNotIn(password.encode(), proc.stdout + proc.stderr)

    def test_right_password_extracts_every_archive(self):
        for label in self.labels():
            with self.subTest(archive=label):
                archive = Corpus.get(label)
                out = os.path.join(zelto.temp_dir(self), "out")
                proc = self.extract(archive, out)
                self.assertEqual(EXIT_OK, proc.returncode, proc.stderr.decode(errors="replace"))
                tree_matches(self, out)
                self.check_quiet_about_password(proc)
                proc = self.unpack(["test", "--password", PASSWORD, self.path(archive)])
                self.assertEqual(EXIT_OK, proc.returncode, proc.stderr.decode(errors="replace"))

    def test_passwords_beyond_ascii_as_the_peers_write_them(self):
        rows = [(maker, script) for maker in non_ascii_makers() for script in NON_ASCII_PASSWORDS]
        # the Windows-1252 bytes older Windows tools encrypt with open with the typed text too
        rows += [("infozip-cp1252", "latin"), ("bsdtar-aes256-cp1252", "latin")]
        for maker, script in rows:
            with self.subTest(maker=maker, script=script):
                password = NON_ASCII_PASSWORDS[script]
                archive = non_ascii_archive(maker, password)
                out = os.path.join(zelto.temp_dir(self), "out")
                proc = self.extract(archive, out, password)
                self.assertEqual(EXIT_OK, proc.returncode, proc.stderr.decode(errors="replace"))
                with open(os.path.join(out, "n.txt"), "rb") as f:
                    self.assertEqual(f.read(), NON_ASCII_CONTENT)

    def test_wrong_or_missing_password(self):
        for label in self.labels():
            archive = Corpus.get(label)
            for password in (wrong_password(archive, b"zelto pw ").decode(), None):
                with self.subTest(archive=label, password=password):
                    out = os.path.join(zelto.temp_dir(self), "out")
                    proc = self.extract(archive, out, password)
                    # Also traditional encryption with flag bit 3 and no check byte,
                    # where the inflater meets the noise before the CRC does.
                    self.assertEqual(EXIT_BAD_PASSWORD, proc.returncode,
                                     proc.stderr.decode(errors="replace"))
                    self.assertIn(b"RC_BAD_PASSWORD", proc.stderr)
                    if password:
                        self.check_quiet_about_password(proc, password)
                    # the run stops at the first encrypted entry and deletes its file:
                    # whatever is left is whole
                    for name in corpus.TREE_FILES:
                        path = os.path.join(out, *name.split("/"))
                        if os.path.exists(path):
                            with open(path, "rb") as f:
                                self.assertTrue(f.read() == corpus.file_content(name),
                                                "partial or wrong " + name)

    def test_encryption_header_across_a_volume_boundary(self):
        folder = zelto.temp_dir(self)
        archive, contents = straddling_split(folder)
        volumes = corpus.split_volumes(archive)
        with open(volumes[0], "rb") as f:
            first = f.read()
        self.assertEqual(SPLIT_SIZE, len(first))
        header = first.rfind(b"PK\x03\x04")
        self.assertEqual(SPLIT_SIZE - 1, header + 30 + len("b.bin"))  # one byte in volume 1
        out = os.path.join(folder, "out")
        proc = self.extract(archive, out)
        self.assertEqual(EXIT_OK, proc.returncode, proc.stderr.decode(errors="replace"))
        for name, data in contents.items():
            with open(os.path.join(out, name), "rb") as f:
                self.assertTrue(f.read() == data, name)

    def test_standard_input_entry_with_data_descriptor(self):
        for stored, piped in ((True, True), (False, True), (True, False), (False, False)):
            with self.subTest(stored=stored, piped=piped):
                folder = zelto.temp_dir(self)
                archive, data = stdin_zip(folder, stored, piped)
                with zipfile.ZipFile(archive) as z:
                    self.assertTrue(z.infolist()[0].flag_bits & 0x8)
                out = os.path.join(folder, "out")
                proc = self.extract(archive, out)
                self.assertEqual(EXIT_OK, proc.returncode, proc.stderr.decode(errors="replace"))
                with open(os.path.join(out, "-"), "rb") as f:
                    self.assertTrue(f.read() == data)
                # no check byte with flag bit 3: a wrong password passes the set-up and
                # fails at the CRC or in the inflater, reported as a bad password either way
                proc = self.extract(archive, os.path.join(folder, "wrong"), "not it")
                self.assertEqual(EXIT_BAD_PASSWORD, proc.returncode,
                                 proc.stderr.decode(errors="replace"))
                self.assertFalse(os.path.exists(os.path.join(folder, "wrong", "-")))


def have_native():
    return os.path.exists(zelto.UNPACK)


def have_wine():
    return os.path.exists(zelto.UNPACK_EXE) and os.path.exists(zelto.WINE_RUN)


@unittest.skipUnless(have_native(), "native zelto-unpack not built")
class NativeEncryption(Runs, unittest.TestCase):
    def labels(self):
        return labels()

    def unpack(self, args):
        return subprocess.run([zelto.UNPACK] + list(args), capture_output=True, timeout=TIMEOUT,
                              stdin=subprocess.DEVNULL)

    def test_split_set_spans_volumes(self):
        archive = Corpus.get("infozip-split")
        self.assertGreater(len(corpus.split_volumes(archive)), 2)


@unittest.skipUnless(have_wine(), "win32 zelto-unpack not built")
class WineEncryption(Runs, unittest.TestCase):
    def labels(self):
        # one of each kind keeps the wine runs short; the native runs cover the rest
        chosen = ["7z-zipcrypto-deflate", "7z-aes128-stored", "7z-aes192-deflate",
                  "7z-aes256-deflate", "infozip-deflate", "infozip-split"]
        if have_pack():
            chosen += ["pack-aes256", "pack-zipcrypto"]
        return chosen

    def unpack(self, args):
        return zelto.run_wine([zelto.UNPACK_EXE] + list(args), timeout=TIMEOUT,
                              stdin=subprocess.DEVNULL)

    def path(self, host_path):
        return zelto.windows_path(host_path)


def traditional_header_passes(z, info, password):
    """Whether the 12-byte traditional header accepts password: its last byte
    decrypts to the CRC's high byte, or with flag bit 3 to the DOS time's
    high byte (the ZIP application note, traditional encryption). Done here
    rather than through zipfile, which takes an empty password for none."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def update(byte):
        keys[0] = zlib.crc32(bytes([byte]), keys[0] ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = zlib.crc32(bytes([keys[1] >> 24]), keys[2] ^ 0xFFFFFFFF) ^ 0xFFFFFFFF

    for byte in password:
        update(byte)
    with open(z.filename, "rb") as f:
        f.seek(info.header_offset)
        local = f.read(30)
        if local[:4] != b"PK\x03\x04":
            return None  # the entry lies in another volume of a split set
        name_length, extra_length = struct.unpack("<HH", local[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        header = f.read(12)
    plain = 0
    for byte in header:
        t = (keys[2] | 2) & 0xFFFF
        plain = byte ^ (((t * (t ^ 1)) >> 8) & 0xFF)
        update(plain)
    expected = (info._raw_time >> 8) if info.flag_bits & 8 else (info.CRC >> 24)
    return plain == (expected & 0xFF)


def header_refuses(archive, password):
    """Whether the traditional header check refuses the password for every
    such entry. The check compares one byte, so about one wrong password in
    256 passes it and fails later, as a CRC mismatch, without a second
    question. Archives without traditional entries refuse every wrong one.
    Entries in other volumes are tried through zipfile."""
    try:
        z = zipfile.ZipFile(archive)
    except zipfile.BadZipFile:
        return True  # a split set's last volume: zipfile reads no splits
    with z:
        for info in z.infolist():
            if info.flag_bits & 1 and info.compress_type != 99:
                passes = traditional_header_passes(z, info, password)
                if passes is None:
                    try:
                        z.open(info, pwd=password).close()
                        return False
                    except RuntimeError:
                        continue  # refused at the header
                    except Exception:
                        return False  # passed the header, failed later
                if passes:
                    return False
    return True


def wrong_password(archive, stem=b"wrong"):
    """A wrong password the header check refuses (flag bit 3 entries have no
    check byte and refuse none: then the first candidate)."""
    for n in range(1000):
        candidate = stem + b"%d" % n
        if header_refuses(archive, candidate):
            return candidate
    return stem + b"0"


@unittest.skipUnless(have_native() and have_pack(), "zelto-pack or zelto-unpack not built")
class BuilderPasswords(unittest.TestCase):
    """zelto-pack encrypts with a password's UTF-8 bytes, from the command
    line or from a file in UTF-8 or Windows-1252, and refuses one longer than
    the stub's password prompt takes."""

    def pack(self, folder, *password_args):
        tree = os.path.join(folder, "tree")
        os.makedirs(tree, exist_ok=True)
        with open(os.path.join(tree, "n.txt"), "wb") as f:
            f.write(NON_ASCII_CONTENT)
        out = os.path.join(folder, "out.exe")
        proc = subprocess.run([zelto.PACK, "--stub", corpus.stub_path(), "--encryption", "zipcrypto",
                               *password_args, tree, "-o", out], capture_output=True, timeout=TIMEOUT)
        return proc, out

    def test_the_bytes_are_utf8_whatever_the_source(self):
        folder = zelto.temp_dir(self)
        password = NON_ASCII_PASSWORDS["latin"]
        password_file = os.path.join(folder, "password.txt")
        with open(password_file, "wb") as f:
            f.write(password.encode("cp1252") + b"\n")
        for source, args in (("argument", ["--password", password]),
                             ("Windows-1252 file", ["--password-file", password_file])):
            with self.subTest(source=source):
                proc, out = self.pack(os.path.join(folder, source.replace(" ", "-")), *args)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                with zipfile.ZipFile(out) as z:
                    self.assertEqual(z.read("n.txt", pwd=password.encode("utf-8")), NON_ASCII_CONTENT)

    def test_a_password_longer_than_the_prompt_takes_is_refused(self):
        folder = zelto.temp_dir(self)
        longest = "é" * 124 + "a"  # 249 bytes of UTF-8, 125 characters
        proc, out = self.pack(os.path.join(folder, "longest"), "--password", longest)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        proc, out = self.pack(os.path.join(folder, "longer"), "--password", longest + "b")
        self.assertEqual(proc.returncode, 2)
        lines = proc.stderr.decode().strip().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("250 bytes", lines[0])
        self.assertFalse(os.path.exists(out))


@unittest.skipUnless(have_native(), "native zelto-unpack not built")
class PasswordOnATerminal(unittest.TestCase):
    """zelto-unpack on a pseudo-terminal, answering its password prompts."""

    @staticmethod
    def wait_for_echo_off(fd, bound=30):
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            if not termios.tcgetattr(fd)[3] & termios.ECHO:
                return
            select.select([], [], [], 0.01)

    def run_on_terminal(self, args, answers, timeout=120):
        pending = list(answers)
        prompts = [0]

        def respond(output, fd):
            if len(PROMPT.findall(output)) > prompts[0] and output.rstrip().endswith(b":"):
                prompts[0] += 1
                # The answer goes in once echo is off: input typed before that is
                # echoed, and the switch to no echo may flush it.
                self.wait_for_echo_off(fd)
                if pending:
                    answer = pending.pop(0)
                    os.write(fd, b"\x04" if answer is None else answer + b"\n")  # ^D: end of input

        status, output = zelto.run_on_terminal([zelto.UNPACK] + args, respond, timeout)
        if status is None:
            self.fail("no end within %d s: %r" % (timeout, output))
        return status, output, prompts[0]

    def test_password_flow(self):
        pw = PASSWORD.encode()
        for label in ("7z-zipcrypto-deflate", "7z-aes256-deflate"):
            archive = Corpus.get(label)
            wrong = wrong_password(archive)
            cases = [
                # label, answers, exit code, prompts
                ("right at once", [pw], EXIT_OK, 1),
                ("wrong, then right", [wrong, pw], EXIT_OK, 2),
                # the empty answer is tried too; if it passes the header check it
                # ends at the CRC like any unlucky wrong password
                ("empty first answer is tried, then right", [b"", pw],
                 *((EXIT_OK, 2) if header_refuses(archive, b"") else (EXIT_CRC_ERROR, 1))),
                ("empty second answer cancels", [wrong, b""], EXIT_ABORTED, 2),
                ("end of input cancels", [None], EXIT_ABORTED, 1),
            ]
            for what, answers, code, prompts in cases:
                with self.subTest(archive=label, case=what):
                    out = os.path.join(zelto.temp_dir(self), "out")
                    status, output, asked = self.run_on_terminal(
                        ["extract", "-d", out, archive], answers)
                    self.assertEqual(code, status, output)
                    self.assertEqual(prompts, asked, output)
                    self.assertNotIn(pw, output)  # typed without echo, never printed
                    if code == EXIT_OK:
                        tree_matches(self, out)
                        # one password serves every entry: asked once per wrong answer only
                        self.assertEqual(prompts, len(PROMPT.findall(output)))


if __name__ == "__main__":
    unittest.main()
