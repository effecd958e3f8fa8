"""Extraction on every core gives what one thread gives: the stub under wine
on one processor (taskset) and on all, zelto-unpack natively and
zelto-unpack.exe under wine with ZELTO_THREADS=1 and without, leave the
same files, end with the same exit code and print the same messages, for a
sound archive (entry 70 finds its file there), one with a bad CRC at entry
49 of 100 (the file entry 70 would replace keeps its bytes), and an
encrypted one with a wrong and with the right password."""
import os
import shutil
import subprocess
import unittest
import zipfile

import zelto

TASKSET = shutil.which("taskset")
RUN_TIMEOUT = 300


def write_tree_zip(path, damaged_entry=None):
    """100 stored and deflated entries in folders, one of 20 MiB; with
    damaged_entry, a byte of that entry's stored data is flipped (its CRC
    then fails)."""
    with zipfile.ZipFile(path, "w") as z:
        for i in range(1, 101):
            name = "d%d/%d.txt" % (i % 9, i) if i != 70 else "seventy.txt"
            data = ("entry %d " % i).encode() * (50 + i * 13)
            if i == 30:
                data = b"\0" * (20 << 20)
            method = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), data, compress_type=method)
    if damaged_entry is not None:
        with zipfile.ZipFile(path) as z:
            info = z.infolist()[damaged_entry - 1]
            assert info.compress_type == zipfile.ZIP_STORED
            offset = info.header_offset + 30 + len(info.filename.encode()) + 10
        with open(path, "r+b") as f:
            f.seek(offset)
            byte = f.read(1)
            f.seek(offset)
            f.write(bytes([byte[0] ^ 0x55]))
    return path


def encrypted_zip(folder, path):
    """Info-ZIP zip -e of 60 files with the password 'secret'."""
    tree = os.path.join(folder, "secret-tree")
    for i in range(60):
        os.makedirs(os.path.join(tree, "s%d" % (i % 4)), exist_ok=True)
        with open(os.path.join(tree, "s%d" % (i % 4), "%d.txt" % i), "wb") as f:
            f.write(b"secret entry %d\n" % i * (i + 1))
    subprocess.run(["zip", "-q", "-r", "-X", "-P", "secret", path, "."], cwd=tree, check=True,
                   capture_output=True)
    return path


class Outcome:
    def __init__(self, code, files, messages=b""):
        self.code, self.files, self.messages = code, files, messages


class OneThreadAndMany(unittest.TestCase):
    """Runs one archive both ways and compares; run_one gives an Outcome."""

    def setUp(self):
        self.dir = zelto.temp_dir(self)

    def existing(self, out):
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(out, "seventy.txt"), "wb") as f:
            f.write(b"the original bytes")

    def compare(self, archive, expected_code, run_one):
        outcomes = []
        for threads in ("one", "many"):
            out = os.path.join(self.dir, "out-" + threads + "-" + os.path.basename(archive))
            self.existing(out)
            outcomes.append(run_one(archive, out, threads == "one"))
        one, many = outcomes
        self.assertEqual(expected_code, one.code, one.messages)
        self.assertEqual(one.code, many.code)
        self.assertEqual(one.messages, many.messages)
        self.assertEqual(sorted(one.files), sorted(many.files))
        self.assertEqual(one.files, many.files)
        if expected_code != 0 or self.SOUND_KEEPS_IT:
            self.assertEqual(b"the original bytes", many.files["seventy.txt"])
        return many

    # How a sound archive ends when entry 70 finds its file there: the
    # question's answer (kept, or a cancel), and the files then present.
    SOUND_CODE = 0
    SOUND_FILES = 100
    SOUND_KEEPS_IT = True  # skipped

    def check_archives(self, run_one):
        sound = write_tree_zip(os.path.join(self.dir, "sound.zip"))
        self.assertEqual(self.SOUND_FILES, len(self.compare(sound, self.SOUND_CODE, run_one).files))
        damaged = write_tree_zip(os.path.join(self.dir, "damaged.zip"), damaged_entry=49)
        many = self.compare(damaged, 4, run_one)
        self.assertEqual(49, len(many.files), "entries 1-48 and the file entry 70 would replace")


@unittest.skipUnless(os.path.exists(zelto.UNPACK), "zelto-unpack not built")
class NativeUnpack(OneThreadAndMany):
    def run_unpack(self, args, one):
        env = dict(os.environ)
        env.pop("ZELTO_THREADS", None)
        if one:
            env["ZELTO_THREADS"] = "1"
        return subprocess.run([zelto.UNPACK] + args, env=env, capture_output=True, timeout=RUN_TIMEOUT)

    def run_one(self, archive, out, one):
        done = self.run_unpack(["extract", "--skip", "-d", out, archive], one)
        return Outcome(done.returncode, zelto.files_below(out), done.stdout + done.stderr)

    def test_sound_and_damaged(self):
        self.check_archives(self.run_one)

    def test_wrong_and_right_password(self):
        archive = encrypted_zip(self.dir, os.path.join(self.dir, "secret.zip"))

        def run(archive, out, one):
            done = self.run_unpack(["extract", "--password", "wrong", "-d", out, archive], one)
            return Outcome(done.returncode, zelto.files_below(out), done.stdout + done.stderr)
        self.compare(archive, 8, run)

        def run_right(archive, out, one):
            done = self.run_unpack(["extract", "--password", "secret", "-d", out, archive], one)
            return Outcome(done.returncode, zelto.files_below(out), done.stdout + done.stderr)
        self.assertEqual(61, len(self.compare(archive, 0, run_right).files))


@unittest.skipUnless(os.path.exists(zelto.UNPACK_EXE) and os.path.exists(zelto.WINE_RUN),
                     "zelto-unpack.exe or wine missing")
class WineUnpack(OneThreadAndMany):
    def run_one(self, archive, out, one):
        extra = {"ZELTO_THREADS": "1"} if one else {}
        env = zelto.wine_env(extra)
        if not one:
            env.pop("ZELTO_THREADS", None)
        done = zelto.run_wine([zelto.UNPACK_EXE, "extract", "--skip", "-d", zelto.windows_path(out),
                               zelto.windows_path(archive)], env=env, timeout=RUN_TIMEOUT)
        return Outcome(done.returncode, zelto.files_below(out), done.stdout + done.stderr)

    def test_sound_and_damaged(self):
        self.check_archives(self.run_one)


@unittest.skipUnless(TASKSET and os.path.exists(zelto.STUB) and os.path.exists(zelto.PACK),
                     "taskset, the stub or zelto-pack missing")
class UnattendedStub(OneThreadAndMany):
    """One processor is what the stub itself counts: it runs the one-thread
    walk there. A prefix of its own keeps the shared wineserver off that one
    processor."""
    # Unattended, the stub replaces the file.
    SOUND_KEEPS_IT = False

    def setUp(self):
        super().setUp()
        self.prefix = zelto.clone_prefix(os.path.join(self.dir, "prefix"))
        if self.prefix is None:
            self.skipTest("no shared wine prefix to clone")

    def run_one(self, archive, out, one):
        exe = zelto.pack_unattended(self, archive, archive + ".exe", "--dest", zelto.windows_path(out))
        command = [zelto.WINE_RUN, exe]
        env = zelto.wine_env({"WINEPREFIX": self.prefix})
        if one:
            command = [TASKSET, "-c", "0"] + command
        done = subprocess.run(command, env=env, capture_output=True, timeout=RUN_TIMEOUT)
        if one:
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        return Outcome(done.returncode, zelto.files_below(out))

    def test_sound_and_damaged(self):
        self.check_archives(self.run_one)


if __name__ == "__main__":
    unittest.main()
