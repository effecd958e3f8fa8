"""Installer runs under wine, unattended and without a display: the started
program (built here with mingw; it sleeps and returns the exit code it is
given) is waited for and its exit code handed on; the program started is
the one extracted, never a same-named one beside the executable, and never
one outside the destination; a temporary extraction is cleaned up without
touching what was there before or what is still in use; a version-5 block
runs as before. The dialog runs and the questions are in tests/gui."""
import os
import shutil
import subprocess
import time
import unittest
import uuid
import zipfile

import zelto
from started_program import HAVE_MINGW, WithStartedProgram
from test_pack import HEADER, parse

REPORT_WAIT_S = 60
EXIT_CODE = 42
SLEEP_MS = 4000  # long against a stub that does not wait, which ends at once


def wait_for(path, timeout=REPORT_WAIT_S):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def as_version_5(image):
    """The image as the builder wrote it before version 6: header version 5
    and the settings record without its option bits."""
    block = parse(image, os.path.getsize(zelto.STUB))
    at, length = block["at"], len(block["text"])
    record_end = at + HEADER.size + length + block["record_size"]
    header = HEADER.pack(block["magic"], block["id"], 5, length)
    return image[:at] + header + block["text"] + image[at + HEADER.size + length:record_end - 4] + image[record_end:]


@unittest.skipUnless(HAVE_MINGW and os.path.exists(zelto.STUB), "needs mingw and the stub")
class InstallerRunTest(WithStartedProgram, unittest.TestCase):

    def setUp(self):
        self.dir = zelto.temp_dir(self)
        self.report = os.path.join(self.dir, "report")
        os.makedirs(self.report)

    def run_text(self, program="tool.exe", sleep=0, exit_code=EXIT_CODE, hold=None):
        """The --run text: the program with the parameters of the test program."""
        text = "%s|--report %s --sleep %d --exit %d" % (program, zelto.windows_path(self.report), sleep, exit_code)
        return text + (" --hold " + hold if hold else "")

    def make_exe(self, name, *options, files=None):
        archive = os.path.join(self.dir, name + ".zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("tool.exe", self.program_bytes)
            for entry, data in (files or {}).items():
                z.writestr(entry, data)
        return zelto.pack_unattended(self, archive, os.path.join(self.dir, name), *options)

    def run_stub(self, exe):
        # No pipes: the started program would inherit them, and reading them
        # to their end would wait for the program instead of the stub.
        return subprocess.run([zelto.WINE_RUN, exe], cwd=self.dir, env=zelto.wine_env(), timeout=120,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode

    def reported(self, name):
        path = os.path.join(self.report, name)
        self.assertTrue(wait_for(path), "the program wrote no " + name)
        with open(path, "rb") as f:
            return [line.strip() for line in f.read().decode("cp1252").splitlines()]

    def temp_folder(self):
        """Host path of the wine prefix's temporary folder, as the stub resolves %Temp%."""
        out = zelto.run_wine([self.program, "temp"]).stdout.decode().strip()
        self.assertTrue(out.upper().startswith("C:\\"), out)
        prefix = zelto.wine_env()["WINEPREFIX"]
        return os.path.join(prefix, "drive_c", *out[3:].rstrip("\\").split("\\"))

    def test_the_exit_code_is_handed_on_once_the_program_has_ended(self):
        # options, exit code, whether the program has ended when the stub ends
        cases = ((["--exit-code"], EXIT_CODE, True), (["--wait"], 0, True), ([], 0, False))
        for number, (options, code, waited) in enumerate(cases):
            with self.subTest(options=options):
                for name in ("started.txt", "ended.txt"):
                    if os.path.exists(os.path.join(self.report, name)):
                        os.remove(os.path.join(self.report, name))
                out = os.path.join(self.dir, "out-%d" % number)
                exe = self.make_exe("setup.exe", "--dest", zelto.windows_path(out),
                                    "--run", self.run_text(sleep=SLEEP_MS), *options)
                self.assertEqual(self.run_stub(exe), code)
                self.assertEqual(os.path.exists(os.path.join(self.report, "ended.txt")), waited)
                self.reported("ended.txt")  # a program not waited for ends as well

    def test_the_extracted_program_starts_not_one_beside_the_executable(self):
        shutil.copy(self.program, os.path.join(self.dir, "tool.exe"))
        out = os.path.join(self.dir, "out")
        exe = self.make_exe("setup.exe", "--dest", zelto.windows_path(out), "--run", self.run_text(), "--wait")
        self.assertEqual(self.run_stub(exe), 0)
        image, folder = self.reported("started.txt")
        self.assertEqual(image.lower(), zelto.windows_path(os.path.join(out, "tool.exe")).lower())
        self.assertEqual(folder.lower(), zelto.windows_path(out).lower())

    def test_a_program_outside_the_destination_is_not_started(self):
        shutil.copy(self.program, os.path.join(self.dir, "x.exe"))
        out = os.path.join(self.dir, "one", "two")
        for options in ([], ["--wait"]):
            with self.subTest(options=options):
                exe = self.make_exe("outside.exe", "--dest", zelto.windows_path(out),
                                    "--run", self.run_text(program="..\\..\\x.exe"), "--no-checks", *options)
                self.assertEqual(self.run_stub(exe), 8)
                # Waited for, a started program would have reported by now.
                self.assertFalse(os.path.exists(os.path.join(self.report, "started.txt")))
                self.assertTrue(os.path.exists(os.path.join(out, "tool.exe")))

    def test_cleanup_of_a_fresh_temporary_destination_leaves_nothing(self):
        name = "zelto-" + uuid.uuid4().hex[:12]
        host = os.path.join(self.temp_folder(), name)
        self.addCleanup(shutil.rmtree, host, True)
        exe = self.make_exe("temp.exe", "--dest", "%Temp%\\" + name + "\\app", "--run", self.run_text(),
                            "--cleanup", "--exit-code", files={"data/a.txt": "a", "data/sub/b.txt": "b"})
        self.assertEqual(self.run_stub(exe), EXIT_CODE)
        image, _ = self.reported("started.txt")
        self.assertTrue(image.lower().endswith("\\" + name + "\\app\\tool.exe"), image)
        self.assertFalse(os.path.exists(host), os.listdir(os.path.dirname(host)))

    def test_cleanup_keeps_what_was_there_and_what_is_still_in_use(self):
        name = "zelto-" + uuid.uuid4().hex[:12]
        host = os.path.join(self.temp_folder(), name)
        self.addCleanup(shutil.rmtree, host, True)
        os.makedirs(host)
        for existing in ("old.txt", "mine.txt"):
            with open(os.path.join(host, existing), "wb") as f:
                f.write(b"there before")
        # The program's helper still holds data\held.txt open when the program has ended.
        release = os.path.join(self.report, "release.txt")
        self.addCleanup(lambda: open(release, "wb").close() or wait_for(os.path.join(self.report, "released.txt")))
        exe = self.make_exe("temp.exe", "--dest", "%Temp%\\" + name, "--run", self.run_text(hold="data\\held.txt"),
                            "--cleanup", "--exit-code",
                            files={"data/held.txt": "held", "data/sub/b.txt": "b", "old.txt": "theirs", "c.txt": "c"})
        self.assertEqual(self.run_stub(exe), EXIT_CODE)
        self.assertEqual(self.reported("holding.txt"), ["held"])
        left = sorted(os.path.relpath(os.path.join(root, f), host)
                      for root, dirs, files in os.walk(host) for f in files + dirs)
        # old.txt and mine.txt were there (the run replaced old.txt, as an
        # unattended run does); data is the run's, but still holds held.txt.
        self.assertEqual(left, ["data", os.path.join("data", "held.txt"), "mine.txt", "old.txt"])

    def test_a_version_5_block_runs_as_before(self):
        out = os.path.join(self.dir, "out")
        exe = self.make_exe("new.exe", "--dest", zelto.windows_path(out), "--run", self.run_text(sleep=SLEEP_MS),
                            "--exit-code", "--cleanup")
        with open(exe, "rb") as f:
            image = as_version_5(f.read())
        self.assertEqual(parse(image, os.path.getsize(zelto.STUB))["version"], 5)
        old = os.path.join(self.dir, "old.exe")
        with open(old, "wb") as f:
            f.write(image)
        # Started and not waited for: exit code 0 before the program's end,
        # and the extracted files stay.
        self.assertEqual(self.run_stub(old), 0)
        self.assertFalse(os.path.exists(os.path.join(self.report, "ended.txt")))
        self.assertEqual(self.reported("ended.txt"), ["ended"])
        self.assertTrue(os.path.exists(os.path.join(out, "tool.exe")))


if __name__ == "__main__":
    unittest.main()
