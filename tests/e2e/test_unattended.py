"""The unattended run end to end, without a display: a packed executable
extracts into its configured folder, starts its program from there with
its parameters, and reports only through the exit code. Each exit code the
run can reach without a prompt comes from a real archive and situation: 0,
4 (a damaged entry), 5 (a file where a folder must be made), 6 (a small
drive that fills), 8 (a program that cannot be started). Exit code 9 needs
someone to cancel a prompt and is reached in the GUI layer (tests/gui);
exit code 3 cannot be reached, since a missing end record turns into the
prompt for the last medium."""
import os
import shutil
import time
import unittest
import zipfile

import zelto

# The started program writes its current folder and its parameters beside
# itself, into a temporary file renamed when complete.
WHERE_BAT = "@echo off\r\ncd > \"%~dp0where.tmp\"\r\necho %*>> \"%~dp0where.tmp\"\r\n" \
            "move /y \"%~dp0where.tmp\" \"%~dp0where.txt\" > nul\r\n"
PROGRAM_WAIT_S = 60


class UnattendedTest(unittest.TestCase):

    def setUp(self):
        self.dir = zelto.temp_dir(self)

    def make_zip(self, name, files, compression=zipfile.ZIP_DEFLATED):
        path = os.path.join(self.dir, name)
        with zipfile.ZipFile(path, "w", compression) as z:
            for entry, data in files.items():
                z.writestr(entry, data)
        return path

    def pack(self, archive, name, *options):
        return zelto.pack_unattended(self, archive, os.path.join(self.dir, name), *options)

    def run_stub(self, exe):
        return zelto.run_wine([exe], cwd=self.dir).returncode

    def wait_for_report(self, path):
        deadline = time.monotonic() + PROGRAM_WAIT_S
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path, "rb") as f:
                    return [line.strip() for line in f.read().decode("cp1252").splitlines()]
            time.sleep(0.05)
        self.fail("the started program wrote nothing into " + path)

    def test_extracts_and_starts_the_program_from_the_destination(self):
        out = os.path.join(self.dir, "out")
        archive = self.make_zip("app.zip", {"bin/where.bat": WHERE_BAT, "readme.txt": "hello"})
        # Mode 0: the text behind the bar of the program are its parameters.
        exe = self.pack(archive, "setup.exe", "--dest", zelto.windows_path(out),
                        "--run", "bin\\where.bat|alpha \"two words\"")
        self.assertEqual(self.run_stub(exe), 0)
        with open(os.path.join(out, "readme.txt"), "rb") as f:
            self.assertEqual(f.read(), b"hello")
        cwd, parameters = self.wait_for_report(os.path.join(out, "bin", "where.txt"))
        self.assertEqual(cwd.lower(), zelto.windows_path(out).lower())
        self.assertEqual(parameters, "alpha \"two words\"")

    def test_mode_2_takes_the_parameters_from_the_command_and_replaces_files(self):
        out = os.path.join(self.dir, "out")
        os.makedirs(out)
        with open(os.path.join(out, "readme.txt"), "wb") as f:
            f.write(b"old")
        archive = self.make_zip("app.zip", {"bin/where.bat": WHERE_BAT, "readme.txt": "new"})
        exe = self.pack(archive, "mode2.exe", "--mode", "2", "--dest", zelto.windows_path(out),
                        "--run", "bin\\where.bat", "--command", "install.cmd|/quiet /log")
        self.assertEqual(self.run_stub(exe), 0)
        with open(os.path.join(out, "readme.txt"), "rb") as f:
            self.assertEqual(f.read(), b"new")
        cwd, parameters = self.wait_for_report(os.path.join(out, "bin", "where.txt"))
        self.assertEqual(cwd.lower(), zelto.windows_path(out).lower())
        self.assertEqual(parameters, "/quiet /log")

    def test_a_damaged_entry_ends_with_4_and_keeps_the_earlier_files(self):
        out = os.path.join(self.dir, "out")
        payload = b"0123456789abcdef" * 64
        archive = self.make_zip("damaged.zip", {"first.txt": "fine", "second.bin": payload},
                                compression=zipfile.ZIP_STORED)
        exe = self.pack(archive, "damaged.exe", "--dest", zelto.windows_path(out))
        with open(exe, "r+b") as f:
            image = f.read()
            at = image.rindex(payload) + 100
            f.seek(at)
            f.write(bytes([image[at] ^ 0xFF]))
        self.assertEqual(self.run_stub(exe), 4)
        self.assertTrue(os.path.exists(os.path.join(out, "first.txt")))
        self.assertFalse(os.path.exists(os.path.join(out, "second.bin")))

    def test_a_file_where_a_folder_must_be_made_ends_with_5(self):
        out = os.path.join(self.dir, "out")
        os.makedirs(out)
        with open(os.path.join(out, "docs"), "wb") as f:
            f.write(b"a file, not a folder")
        archive = self.make_zip("folders.zip", {"docs/guide.txt": "guide"})
        exe = self.pack(archive, "folders.exe", "--dest", zelto.windows_path(out))
        self.assertEqual(self.run_stub(exe), 5)
        with open(os.path.join(out, "docs"), "rb") as f:
            self.assertEqual(f.read(), b"a file, not a folder")

    def test_a_drive_that_fills_ends_with_6(self):
        small = zelto.small_drive(self, os.path.join(self.dir, "small"))
        archive = self.make_zip("big.zip", {"small.txt": "fits", "big.bin": os.urandom(512 * 1024)})
        exe = self.pack(archive, "full.exe", "--dest", zelto.windows_path(small))
        self.assertEqual(self.run_stub(exe), 6)
        self.assertTrue(os.path.exists(os.path.join(small, "small.txt")))
        # The file that did not fit is not left behind half-written.
        self.assertFalse(os.path.exists(os.path.join(small, "big.bin")))

    def test_a_program_that_cannot_start_ends_with_8_after_extracting(self):
        out = os.path.join(self.dir, "out")
        archive = self.make_zip("norun.zip", {"readme.txt": "hello"})
        exe = self.pack(archive, "norun.exe", "--dest", zelto.windows_path(out), "--run", "bin\\missing.exe", "--no-checks")
        self.assertEqual(self.run_stub(exe), 8)
        self.assertTrue(os.path.exists(os.path.join(out, "readme.txt")))

    def test_a_failed_run_starts_no_program(self):
        out = os.path.join(self.dir, "out")
        os.makedirs(out)
        with open(os.path.join(out, "bin"), "wb") as f:
            f.write(b"blocks the folder")
        archive = self.make_zip("blocked.zip", {"readme.txt": "hello", "bin/tool.txt": "tool"})
        # An attempt to start the missing program would end with 8 instead.
        exe = self.pack(archive, "blocked.exe", "--dest", zelto.windows_path(out), "--run", "missing.exe", "--no-checks")
        self.assertEqual(self.run_stub(exe), 5)

if __name__ == "__main__":
    unittest.main()
