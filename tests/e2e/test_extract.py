"""zelto-unpack extract and test against the peers: archives made by real
tools extract byte for byte as unzip (or 7z for deflate64) extracts them,
plain and behind the stub, natively and under wine; and the command's own
behaviour: exit codes, existing files, terminal lines, a test run that
writes nothing."""
import os
import shutil
import subprocess
import unittest
import zipfile

import corpus
import extract_corpus
import zelto

NATIVE_TIMEOUT = 300
WINE_TIMEOUT = 300


def unpack_native(args, cwd=None, timeout=NATIVE_TIMEOUT, input=None):
    return subprocess.run([zelto.UNPACK] + list(args), cwd=cwd, capture_output=True,
                          timeout=timeout, input=input,
                          stdin=subprocess.DEVNULL if input is None else None)


def unpack_wine(args, timeout=WINE_TIMEOUT):
    return zelto.run_wine([zelto.UNPACK_EXE] + list(args), timeout=timeout,
                          stdin=subprocess.DEVNULL)


def have_native():
    return os.path.exists(zelto.UNPACK)


def have_wine():
    return os.path.exists(zelto.UNPACK_EXE) and os.path.exists(zelto.WINE_RUN)


class PeerComparison:
    """Shared by the native and the wine runs: only how to run differs."""

    def run_extract(self, archive, out):
        raise NotImplementedError

    def check_same_as_peer(self, archive, deflate64, label):
        work = os.path.dirname(archive)
        reference = extract_corpus.reference_extract(
            archive, os.path.join(work, "ref-" + label), deflate64)
        out = os.path.join(work, "ours-" + label)
        proc = self.run_extract(archive, out)
        self.assertEqual(0, proc.returncode, proc.stderr.decode(errors="replace"))
        expected = extract_corpus.tree_snapshot(reference)
        actual = extract_corpus.tree_snapshot(out) if os.path.exists(out) else {}
        self.assertEqual(sorted(expected), sorted(actual))
        for name, data in expected.items():
            self.assertTrue(data == actual[name], "content of " + name)

    def test_corpus_plain_and_behind_stub(self):
        for label, (maker, deflate64) in sorted(extract_corpus.MAKERS.items()):
            with self.subTest(archive=label):
                folder = os.path.join(zelto.temp_dir(self), label)
                archive = maker(folder)
                self.check_same_as_peer(archive, deflate64, "plain")
                exe = corpus.pack_behind_stub(archive, os.path.join(folder, "setup.exe"))
                proc = self.run_extract(exe, os.path.join(folder, "stub-out"))
                self.assertEqual(0, proc.returncode, proc.stderr.decode(errors="replace"))
                self.assertEqual(extract_corpus.tree_snapshot(os.path.join(folder, "ours-plain")),
                                 extract_corpus.tree_snapshot(os.path.join(folder, "stub-out")))

    def test_split_set(self):
        folder = zelto.temp_dir(self)
        archive = corpus.info_zip_split(folder)
        self.assertGreater(len(corpus.split_volumes(archive)), 2)
        # unzip reads no split sets, and its copy joined by zip -s 0 fails its
        # own checks, so the tree zip was given is the reference.
        reference = os.path.join(folder, "tree")
        proc = self.run_extract(archive, os.path.join(folder, "ours"))
        self.assertEqual(0, proc.returncode, proc.stderr.decode(errors="replace"))
        self.assertEqual(extract_corpus.tree_snapshot(reference),
                         extract_corpus.tree_snapshot(os.path.join(folder, "ours")))
        # The last volume behind the stub, the others beside it as setup.z01...:
        # data running on into the executable continues behind the stub.
        exe = split_set_behind_stub(archive, os.path.join(folder, "glued"))
        proc = self.run_extract(exe, os.path.join(folder, "glued-out"))
        self.assertEqual(0, proc.returncode, proc.stderr.decode(errors="replace"))
        self.assertEqual(extract_corpus.tree_snapshot(reference),
                         extract_corpus.tree_snapshot(os.path.join(folder, "glued-out")))


def split_set_behind_stub(last_volume, folder, pack_options=()):
    """setup.exe (the stub with the last volume) and setup.z01... beside it."""
    os.makedirs(folder, exist_ok=True)
    for volume in corpus.split_volumes(last_volume)[:-1]:
        shutil.copy(volume, os.path.join(folder, "setup" + os.path.splitext(volume)[1]))
    exe = os.path.join(folder, "setup.exe")
    if pack_options:
        subprocess.run([zelto.PACK, "--stub", zelto.STUB] + list(pack_options)
                       + [last_volume, "-o", exe], check=True, capture_output=True)
        return exe
    return corpus.pack_behind_stub(last_volume, exe)


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB),
                     "zelto-pack or the stub not built")
class StubSplitSet(unittest.TestCase):
    def test_unattended_stub_extracts_split_set_into_its_folder(self):
        folder = zelto.temp_dir(self)
        archive = corpus.info_zip_split(folder)
        exe = split_set_behind_stub(archive, os.path.join(folder, "run"), ["--unattended"])
        proc = zelto.run_wine([exe], cwd=os.path.dirname(exe), timeout=WINE_TIMEOUT)
        self.assertEqual(0, proc.returncode, proc.stderr.decode(errors="replace"))
        extracted = {name: data for name, data in
                     extract_corpus.tree_snapshot(os.path.dirname(exe)).items()
                     if not name.startswith("setup.")}
        self.assertEqual(extract_corpus.tree_snapshot(os.path.join(folder, "tree")), extracted)


@unittest.skipUnless(have_native(), "native zelto-unpack not built")
class NativeExtraction(PeerComparison, unittest.TestCase):
    def run_extract(self, archive, out):
        return unpack_native(["extract", "-d", out, archive])


@unittest.skipUnless(have_wine(), "win32 zelto-unpack not built")
class WineExtraction(PeerComparison, unittest.TestCase):
    def run_extract(self, archive, out):
        return unpack_wine(["extract", "-d", zelto.windows_path(out), zelto.windows_path(archive)])


@unittest.skipUnless(have_wine(), "win32 zelto-unpack not built")
class WineExitCodes(unittest.TestCase):
    """The win32 console program ends with the same codes as the native one."""

    def test_exit_codes(self):
        folder = zelto.temp_dir(self)
        not_zip = os.path.join(folder, "not.zip")
        with open(not_zip, "wb") as f:
            f.write(b"no archive here" * 10)
        bad_crc = os.path.join(folder, "bad.zip")
        stored_zip(bad_crc, [("f.txt", b"payload")])
        with open(bad_crc, "r+b") as f:
            data = bytearray(f.read())
            data[data.index(b"payload")] ^= 0x20
            f.seek(0)
            f.write(data)
        self_named = stored_zip(os.path.join(folder, "self.zip"), [("SELF.ZIP", b"x")])
        out = os.path.join(folder, "out")
        cases = [
            (["test", not_zip], 3),
            (["test", bad_crc], 4),
            (["extract", "-d", out, bad_crc], 4),
            (["extract", "-d", folder, self_named], 8),
        ]
        for args, code in cases:
            with self.subTest(args=args):
                wine_args = [zelto.windows_path(a) if os.path.isabs(a) else a for a in args]
                proc = unpack_wine(wine_args)
                self.assertEqual(code, proc.returncode, proc.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "f.txt")))


@unittest.skipUnless(have_native(), "native zelto-unpack not built")
class BigZip64(unittest.TestCase):
    """A file over 4 GiB in a Zip64 archive, decoded without writing."""

    def test_decodes_and_checks_crc(self):
        archive = extract_corpus.big_zero_zip(extract_corpus.build_cache())
        with zipfile.ZipFile(archive) as z:
            self.assertGreater(z.infolist()[0].file_size, 0xFFFFFFFF)
        proc = unpack_native(["test", archive])
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertIn(b"1 entry tested", proc.stdout)

        damaged = extract_corpus.with_wrong_crc(archive, os.path.join(zelto.temp_dir(self), "bad.zip"))
        proc = unpack_native(["test", damaged])
        self.assertEqual(4, proc.returncode)
        self.assertIn(b"RC_CRC_ERROR", proc.stderr)

    @unittest.skipUnless(have_wine(), "win32 zelto-unpack not built")
    def test_under_wine(self):
        archive = extract_corpus.big_zero_zip(extract_corpus.build_cache())
        proc = unpack_wine(["test", zelto.windows_path(archive)])
        self.assertEqual(0, proc.returncode, proc.stderr)


def stored_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return path


@unittest.skipUnless(have_native(), "native zelto-unpack not built")
class CommandBehaviour(unittest.TestCase):
    def setUp(self):
        self.folder = zelto.temp_dir(self)
        self.archive = stored_zip(os.path.join(self.folder, "a.zip"),
                                  [("keep.txt", b"from the archive"), ("new.txt", b"new")])
        self.out = os.path.join(self.folder, "out")
        os.makedirs(self.out)
        with open(os.path.join(self.out, "keep.txt"), "wb") as f:
            f.write(b"already here")

    def content(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def test_existing_files(self):
        cases = [
            ([], b"already here", b"keep.txt exists, skipped"),  # not a terminal: kept
            (["--skip"], b"already here", b"skipped"),
            (["--overwrite"], b"from the archive", b""),
        ]
        for options, content, message in cases:
            with self.subTest(options=options):
                with open(os.path.join(self.out, "keep.txt"), "wb") as f:
                    f.write(b"already here")
                proc = unpack_native(["extract", "-d", self.out] + options + [self.archive])
                self.assertEqual(0, proc.returncode, proc.stderr)
                self.assertEqual(content, self.content("keep.txt"))
                self.assertEqual(b"new", self.content("new.txt"))
                self.assertIn(message, proc.stderr)

    def test_no_progress_lines_without_terminal(self):
        proc = unpack_native(["extract", "--overwrite", "-d", self.out, self.archive])
        self.assertEqual(b"2 entries extracted\n", proc.stdout)

    def test_writes_nothing_when_testing(self):
        cwd = os.path.join(self.folder, "cwd")
        os.makedirs(cwd)
        proc = unpack_native(["test", self.archive], cwd=cwd)
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertEqual([], os.listdir(cwd))
        self.assertEqual(b"2 entries tested, no errors\n", proc.stdout)

    def test_password_sources(self):
        archive = os.path.join(self.folder, "aes.zip")
        subprocess.run(["7z", "a", "-tzip", "-bd", "-mem=AES128", "-pSesame-9", archive,
                        os.path.join(self.folder, "a.zip")], check=True, capture_output=True)
        password_file = os.path.join(self.folder, "password.txt")
        with open(password_file, "wb") as f:
            f.write(b"Sesame-9\r\n")
        cases = [
            (["--password", "Sesame-9"], None, 0),
            (["--password", "-"], b"Sesame-9\n", 0),
            (["--password-file", password_file], None, 0),
            (["--password", "Wrong-9"], None, 8),
            ([], None, 8),  # no terminal to ask at
        ]
        for options, given, code in cases:
            with self.subTest(options=options):
                proc = unpack_native(["test"] + options + [archive], input=given)
                self.assertEqual(code, proc.returncode, proc.stderr)
                self.assertNotIn(b"Sesame", proc.stdout + proc.stderr)
                self.assertNotIn(b"Wrong-9", proc.stdout + proc.stderr)
                if code:
                    self.assertIn(b"RC_BAD_PASSWORD", proc.stderr)

    def test_exit_codes(self):
        not_zip = os.path.join(self.folder, "not.zip")
        with open(not_zip, "wb") as f:
            f.write(b"no archive here" * 10)
        # Its own name exactly: on posix another case names another file.
        self_named = stored_zip(os.path.join(self.folder, "self.zip"),
                                [("self.zip", b"would overwrite the archive")])
        cases = [
            (["test", not_zip], 3, b"RC_NOT_AN_ARCHIVE"),
            (["test", os.path.join(self.folder, "missing.zip")], 5,
             b"cannot open " + os.path.join(self.folder, "missing.zip").encode() + b": No such file or directory"),
            (["extract", "-d", self.folder, self_named], 8, b"RC_TARGET_IS_ARCHIVE"),
            (["extract"], 2, b"no archive given\ntry 'zelto-unpack --help'"),
            (["extract", "--overwrite", "--skip", self.archive], 2, b"exclude each other"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                proc = unpack_native(args)
                self.assertEqual(code, proc.returncode, proc.stderr)
                self.assertIn(message, proc.stderr)
        with open(self_named, "rb") as f:
            self.assertIn(b"would overwrite", f.read())


@unittest.skipUnless(have_native(), "native zelto-unpack not built")
class OnATerminal(unittest.TestCase):
    """Runs zelto-unpack on a pseudo-terminal and answers its questions."""

    def run_on_terminal(self, args, answers, prompt=b"[q]uit: ", timeout=60):
        """Gives the exit code and everything the terminal showed; each answer
        is typed once its prompt has appeared."""
        pending = list(answers)
        answered = [0]

        def respond(output, fd):
            if pending and output.count(prompt) > answered[0]:
                answered[0] += 1
                os.write(fd, pending.pop(0) + b"\n")

        status, output = zelto.run_on_terminal([zelto.UNPACK] + args, respond, timeout)
        if status is None:
            self.fail("no end within %d s: %r" % (timeout, output))
        return status, output

    def setUp(self):
        self.folder = zelto.temp_dir(self)
        self.archive = stored_zip(os.path.join(self.folder, "a.zip"),
                                  [("one.txt", b"1" * 70000), ("two.txt", b"2")])
        self.out = os.path.join(self.folder, "out")
        os.makedirs(self.out)
        for name in ("one.txt", "two.txt"):
            with open(os.path.join(self.out, name), "wb") as f:
                f.write(b"old")

    def content(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def test_replace_question(self):
        cases = [
            ([b"n", b"y"], 0, b"old", b"2"),
            ([b"A"], 0, b"1" * 70000, b"2"),
            ([b"q"], 9, b"old", b"old"),
            ([b"maybe", b"y", b"n"], 0, b"1" * 70000, b"old"),
        ]
        for answers, code, one, two in cases:
            with self.subTest(answers=answers):
                for name in ("one.txt", "two.txt"):
                    with open(os.path.join(self.out, name), "wb") as f:
                        f.write(b"old")
                status, output = self.run_on_terminal(["extract", "-d", self.out, self.archive],
                                                      answers)
                self.assertEqual(code, status, output)
                self.assertEqual(one, self.content("one.txt"))
                self.assertEqual(two, self.content("two.txt"))

    def test_password_prompt(self):
        archive = os.path.join(self.folder, "aes.zip")
        with open(os.path.join(self.folder, "secret.txt"), "wb") as f:
            f.write(b"under AES")
        subprocess.run(["7z", "a", "-tzip", "-bd", "-mem=AES256", "-pRight-One", archive,
                        "secret.txt"], cwd=self.folder, check=True, capture_output=True)
        cases = [
            ([b"Wrong-One", b"Right-One"], 0),
            ([b"Wrong-One", b""], 9),  # an empty answer at the second prompt cancels
        ]
        for answers, code in cases:
            with self.subTest(answers=answers):
                status, output = self.run_on_terminal(["test", archive], answers,
                                                      prompt=b"\npassword for ")
                self.assertEqual(code, status, output)
                self.assertEqual(2, output.count(b"\npassword for "), output)
                self.assertIn(b"wrong password for", output)
                self.assertNotIn(b"-One", output)  # never echoed or printed

    def test_progress_lines(self):
        status, output = self.run_on_terminal(["test", self.archive], [])
        self.assertEqual(0, status, output)
        self.assertIn(b"testing: one.txt 100%", output)
        self.assertIn(b"testing: two.txt", output)


if __name__ == "__main__":
    unittest.main()
