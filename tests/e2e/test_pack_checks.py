"""zelto-pack's checks of a folder input compute what the stub computes:
the cases of a publisher's trial, each of which packed and then failed for
the user, are refused at pack time with the stub's real reason; every
mistake of a run is named in that run; --check writes nothing; what the
walk cannot read is refused, not left out; and a payload of paths just
under the limit packs and extracts behind the stub under wine, below the
longest placeholder."""
import glob
import os
import shutil
import subprocess
import unittest
import uuid
import zipfile

import zelto

# The longest destinations the builder assumes (README): the executable's
# folder, and the temporary folder with its trailing separator.
EXECUTABLE_FOLDER = "C:\\Users\\" + "U" * 20 + "\\Downloads"
LONGEST_TEMP = "C:\\Users\\" + "U" * 20 + "\\AppData\\Local\\Temp\\"
TARGET_LIMIT = 1087  # bytes of a target path the stub holds
NAME_LIMIT = 1020    # bytes of a stored name the stub reads


def deep_name(components, length, last):
    """'/'-joined components of the given length (each ends in its index), then last."""
    return "/".join("d" * (length - len(str(i))) + str(i) for i in range(components)) + "/" + last


@unittest.skipUnless(os.path.exists(zelto.PACK), "zelto-pack not built")
class PackChecks(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.out = os.path.join(self.work, "out.exe")

    def pack(self, source, *options, output=True):
        target = ["-o", self.out] if output else []
        return subprocess.run([zelto.PACK, "--stub", zelto.STUB, *options, source, *target],
                              capture_output=True, text=True, timeout=300)

    def assert_refused(self, done, lines):
        self.assertEqual(2, done.returncode, done.stdout + done.stderr)
        self.assertEqual(["zelto-pack: error: " + line for line in lines], done.stderr.splitlines())
        self.assertFalse(os.path.exists(self.out))
        self.assertEqual([], [n for n in os.listdir(self.work) if n.startswith(".")])

    def test_the_trial_cases_are_refused_with_the_stubs_reason(self):
        ten = deep_name(10, 101, "f" * 39)            # 1059 bytes: the stub reads 1020 of it
        seven = deep_name(7, 150, "f")                # 1059 bytes, its folder 1057
        long_name = deep_name(4, 200, "f" * 195)      # 999 bytes: fits the stub's name buffer
        deep_dest = "%Programs%\\" + "P" * 80         # 104 bytes at its longest
        # A cut name is shown as the stub reads it: its first bytes (a folder's
        # with its separator), then "...".
        cut = lambda name: name.replace("/", "\\")[:NAME_LIMIT] + ("\\..." if name.endswith("/") else "...")
        cases = [
            ("ten components of 101", {ten: "x"}, [],
             ["the entry %s has a name of 1059 bytes, more than the 1020 the stub reads of a name" % cut(ten)]),
            ("seven components of 150", {seven: "x"}, [],
             ["the entry %s has a name of %d bytes, more than the 1020 the stub reads of a name" % (cut(n), len(n))
              for n in (seven.rsplit("/", 1)[0] + "/", seven)]),
            ("a name below a deep destination", {long_name: "x"}, ["--dest", deep_dest],
             ["the entry %s would need a path of %d bytes below %s, more than the 1087 the stub holds"
              % (long_name.replace("/", "\\"), 22 + 1 + 80 + 1 + len(long_name), deep_dest)]),
            ("a name beside itself with a trailing dot and space", {"docs/name": "1", "docs/name. ": "2"}, [],
             ["the entries 'docs\\name' and 'docs\\name. ' are one file on Windows, which drops a name's "
              "trailing dots and spaces"]),
            ("dots alone", {"...": "x", "ok.txt": "y"}, [],
             ["the entry ... has a name of dots and spaces alone ('...'), which Windows cannot make"]),
            ("a folder ending in a space", {"tools /run.exe": "x"}, [],
             ["the entry tools \\ has the folder name 'tools ', whose trailing dots and spaces Windows drops "
              "in one place and keeps in another",
              "the entry tools \\run.exe has the folder name 'tools ', whose trailing dots and spaces Windows "
              "drops in one place and keeps in another"]),
            ("two case clashes in one run", {"A.txt": "1", "a.txt": "2", "sub/B.txt": "3", "sub/b.txt": "4"}, [],
             ["the entries A.txt and a.txt are one file on Windows, which ignores case",
              "the entries sub\\B.txt and sub\\b.txt are one file on Windows, which ignores case"]),
        ]
        for what, files, options, lines in cases:
            with self.subTest(what):
                source = zelto.write_tree(os.path.join(self.work, "in-" + str(uuid.uuid4())), files)
                self.assert_refused(self.pack(source, *options), lines)
                shutil.rmtree(source)

    def test_a_name_just_inside_the_limits_packs(self):
        # The longest name the stub reads below the executable's folder, and
        # a target of exactly the stub's limit below a placeholder.
        at_name_limit = deep_name(4, 200, "f" * (NAME_LIMIT - 4 * 201))
        dest = "%Temp%\\" + "T" * 30
        room = TARGET_LIMIT - len(LONGEST_TEMP + "T" * 30 + "\\")
        at_target_limit = deep_name(4, 200, "g" * (room - 4 * 201))
        for name, options in [(at_name_limit, []), (at_target_limit, ["--dest", dest])]:
            with self.subTest(length=len(name)):
                source = zelto.write_tree(os.path.join(self.work, "in-" + str(uuid.uuid4())), {name: "x"})
                done = self.pack(source, *options)
                self.assertEqual(0, done.returncode, done.stderr)
                os.unlink(self.out)
                zelto.write_tree(source, {name + "x": "one byte more"})
                self.assertEqual(2, self.pack(source, *options).returncode)

    def test_every_mistake_is_named_in_one_run(self):
        source = zelto.write_tree(os.path.join(self.work, "five"), {
            "Setup.exe": "a", "setup.exe": "b", "CON.txt": "c", "a:b.txt": "d", "...": "e", "fine/ok.txt": "f"})
        os.symlink("loop", os.path.join(source, "loop"))
        expected = [
            "the link %s/loop is a loop: following it never reaches a file" % source,
            "the entry ... has a name of dots and spaces alone ('...'), which Windows cannot make",
            "the entry CON.txt is named after the device CON, which Windows opens instead of a file",
            "the entry a:b.txt has ':' in a name, which Windows does not allow",
            "the entries Setup.exe and setup.exe are one file on Windows, which ignores case",
        ]
        self.assert_refused(self.pack(source), expected)
        self.assert_refused(self.pack(source, "--check"), expected)
        # The lines stop at fifty and count the rest.
        many = zelto.write_tree(os.path.join(self.work, "many"), {"n%02d:x" % i: "" for i in range(60)})
        done = self.pack(many, "--check", output=False)
        self.assertEqual(2, done.returncode)
        lines = done.stderr.splitlines()
        self.assertEqual(51, len(lines))
        self.assertEqual("zelto-pack: error: the entry n49:x has ':' in a name, which Windows does not allow",
                         lines[49])
        self.assertEqual("zelto-pack: error: 10 more not shown (60 in all)", lines[50])

    def test_check_writes_nothing(self):
        source = zelto.write_tree(os.path.join(self.work, "good"), {"bin/tool.exe": "x" * 1000, "readme.txt": "hello"})
        before = sorted(os.listdir(self.work))
        for output in (True, False):
            with self.subTest(output=output):
                done = self.pack(source, "--check", "--run", "bin\\tool.exe", output=output)
                self.assertEqual(0, done.returncode, done.stderr)
                self.assertEqual("zelto-pack: checked %s: 3 entries, 1005 bytes, nothing refused; nothing written\n"
                                 % source, done.stdout)
                self.assertEqual(before, sorted(os.listdir(self.work)))
        # A setting's mistake is found without any entry's.
        done = self.pack(source, "--check", "--run", "bin\\missing.exe", output=False)
        self.assertEqual((2, "zelto-pack: error: --run names bin\\missing.exe, which is not among the entries\n"),
                         (done.returncode, done.stderr))

    def test_what_the_walk_cannot_read_is_refused(self):
        source = zelto.write_tree(os.path.join(self.work, "walk"), {"ok.txt": "fine"})
        os.mkfifo(os.path.join(source, "pipe"))
        os.symlink("gone", os.path.join(source, "dangling"))
        os.symlink("self", os.path.join(source, "self"))
        self.assert_refused(self.pack(source), [
            "the file dangling is a link to nothing",
            "the file %s/pipe is a FIFO (named pipe), which cannot be packed" % source,
            "the link %s/self is a loop: following it never reaches a file" % source,
        ])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root to run as another user")
    def test_an_unreadable_folder_or_file_is_refused_not_left_out(self):
        # As root every folder can be read: the run is an unprivileged user's.
        os.chmod(self.work, 0o755)
        source = zelto.write_tree(os.path.join(self.work, "walk"), {"ok.txt": "fine", "secret/inside.txt": "hidden",
                                                            "locked.txt": "closed"})
        os.chmod(os.path.join(source, "secret"), 0)
        os.chmod(os.path.join(source, "locked.txt"), 0)
        done = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", zelto.PACK,
                               "--stub", zelto.STUB, "--check", source], capture_output=True, text=True, timeout=120)
        self.assertEqual(2, done.returncode, done.stdout + done.stderr)
        self.assertEqual(["zelto-pack: error: cannot read the file %s/locked.txt: Permission denied" % source,
                          "zelto-pack: error: cannot read the folder %s/secret: Permission denied" % source],
                         done.stderr.splitlines())


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB), "zelto-pack or the stub not built")
class LongPathsBehindTheStub(unittest.TestCase):
    def extract(self, work, exe):
        done = zelto.run_wine([exe], cwd=work)
        self.assertEqual(0, done.returncode, done.stderr)

    def test_paths_just_under_the_limit_extract_below_the_longest_placeholder(self):
        work = zelto.temp_dir(self)
        folder = "zl-" + uuid.uuid4().hex[:27]  # 30 characters, as in the limit's arithmetic
        room = TARGET_LIMIT - len(LONGEST_TEMP + folder + "\\")
        names = {
            deep_name(4, 200, "f" * (room - 4 * 201)): "at the limit",
            deep_name(4, 200, "g" * (1000 - 4 * 201)): "a thousand bytes",
            deep_name(4, 200, "ä" * ((room - 4 * 201) // 2)): "two bytes a character",
            "top.txt": "short",
        }
        self.assertEqual(TARGET_LIMIT, len(LONGEST_TEMP + folder + "\\") + len(next(iter(names))))
        source = zelto.write_tree(os.path.join(work, "in"), names)
        exe = zelto.pack_unattended(self, source, os.path.join(work, "long.exe"), "--dest", "%Temp%\\" + folder)
        self.extract(work, exe)
        prefix = zelto.wine_env()["WINEPREFIX"]
        # Wherever this wine keeps the temporary folder (C:\users\NAME\Temp).
        found = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "**", folder), recursive=True)
        for extracted in found:
            self.addCleanup(shutil.rmtree, extracted, True)
        self.assertEqual(1, len(found))
        self.assertEqual({name: text.encode() for name, text in names.items()}, zelto.files_below(found[0]))

    def test_a_target_of_the_stubs_whole_length_extracts(self):
        # Below a destination given in full the builder assumes nothing: a
        # target of exactly the stub's 1087 bytes packs and extracts whole,
        # one of a byte more is refused.
        work = zelto.temp_dir(self)
        out = os.path.join(work, "p" * 60)
        dest = zelto.windows_path(out)
        name = deep_name(4, 200, "f" * (TARGET_LIMIT - len(dest) - 1 - 4 * 201))
        source = zelto.write_tree(os.path.join(work, "in"), {name: "whole"})
        exe = zelto.pack_unattended(self, source, os.path.join(work, "full.exe"), "--dest", dest)
        self.extract(work, exe)
        self.assertEqual({name: b"whole"}, zelto.files_below(out))
        zelto.write_tree(source, {name + "x": "a byte more"})
        done = subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--check", "--dest", dest, source],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(2, done.returncode, done.stderr)
        self.assertIn("would need a path of 1088 bytes below %s, more than the 1087 the stub holds" % dest,
                      done.stderr)

    def test_a_file_at_the_limit_is_replaced_when_its_temporary_file_fits(self):
        # A replaced file is decoded into a temporary file beside it (1 to 5
        # digits and ".~zt"): beside a short name at the limit it does not
        # fit, and the builder refuses exactly that entry.
        work = zelto.temp_dir(self)
        out = os.path.join(work, "p" * 60)
        dest = zelto.windows_path(out)

        def below(folder_length, file_name):
            # Folders of at most 200 characters up to a folder part of
            # folder_length bytes (with its separator), then file_name.
            left = folder_length - len(dest) - 1
            parts = []
            while left > 0:
                take = min(200, left - 1 if left - 1 <= 200 else left - 102)  # never an empty last one
                parts.append("d" * take)
                left -= take + 1
            self.assertEqual(0, left)
            return "/".join(parts + [file_name])

        fits = below(TARGET_LIMIT - 9, "f" * 9)  # the longest temporary file: 1087 bytes
        short = below(TARGET_LIMIT - 4, "g" * 4)  # even one digit makes 1088
        for name, checked, second_run in [(fits, True, 0), (short, False, 5)]:
            with self.subTest(name=name[-9:]):
                source = zelto.write_tree(os.path.join(work, "in-" + name[-1]), {name: "new"})
                options = ["--dest", dest] + ([] if checked else ["--no-checks"])
                exe = zelto.pack_unattended(self, source, os.path.join(work, name[-1] + ".exe"), *options)
                self.extract(work, exe)
                self.assertEqual(second_run, zelto.run_wine([exe], cwd=work).returncode)
                self.assertEqual({name: b"new"}, zelto.files_below(out))
                shutil.rmtree(out)
                if not checked:
                    done = subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--check", "--dest", dest, source],
                                          capture_output=True, text=True, timeout=120)
                    self.assertEqual(2, done.returncode, done.stderr)
                    self.assertIn("would need a path of up to 1092 bytes below %s for the temporary file that replaces "
                                  "an existing one, more than the 1087 the stub holds" % dest, done.stderr)


if __name__ == "__main__":
    unittest.main()
