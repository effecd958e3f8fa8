"""Installer runs on the display: the dialog waits for the started program
(built with mingw by the tests; it sleeps and returns 42) and hands on its
exit code; the dialog form starts the extracted program, not a same-named
one beside the executable; a Cancel at the pre-extraction message ends with
9 when the archive asks for it; never asking answers every question without
a window, which without it appears; and Esc during a long extraction
cancels it through the dialog's keys."""
import os
import shutil
import subprocess
import time
import unittest
import zipfile

import gui
from gui import IDCANCEL, IDOK, MESSAGE_BOX_TEXT
from started_program import HAVE_MINGW, WithStartedProgram

START, CANCEL, PROGRESS = 1, 2, 1050
EXIT_CODE = 42
SLEEP_MS = 4000  # long against a stub that does not wait, which ends at once
HAVE_TOOLS = HAVE_MINGW and shutil.which("xdotool") is not None
# Prompt captions: password 23, medium 27, replace 16.
PASSWORD_CAPTION, MEDIUM_CAPTION, REPLACE_CAPTION = 23, 27, 16


@unittest.skipUnless(HAVE_TOOLS, "needs mingw and xdotool")
class InstallerDialogTest(WithStartedProgram, gui.GuiTest, unittest.TestCase):

    def setUp(self):
        super().setUp()
        self.texts = gui.read_texts("en")
        self.report = os.path.join(self.dir, "report")
        os.makedirs(self.report)

    def run_text(self, sleep=0):
        return "tool.exe|--report %s --sleep %d --exit %d" % (gui.zelto.windows_path(self.report), sleep, EXIT_CODE)

    def ended(self):
        return os.path.exists(os.path.join(self.report, "ended.txt"))

    def start(self, exe):
        stub = gui.Stub(self, exe)
        return stub, self.driver.wait(self.main_caption(exe))

    def test_the_dialog_hands_on_the_exit_code_once_the_program_has_ended(self):
        # options, exit code, whether the program has ended when the stub ends, whether the files stay
        cases = ((["--exit-code"], EXIT_CODE, True, True), (["--wait"], 0, True, True), ([], 0, False, True),
                 (["--exit-code", "--cleanup"], EXIT_CODE, True, False))
        for number, (options, code, waited, kept) in enumerate(cases):
            with self.subTest(options=options):
                for name in ("started.txt", "ended.txt"):
                    if os.path.exists(os.path.join(self.report, name)):
                        os.remove(os.path.join(self.report, name))
                out = os.path.join(self.dir, "out%d" % number)
                exe = self.make_exe("wait%d.exe" % number, {"tool.exe": self.program_bytes, "data/a.txt": "a"},
                                    "--dest", gui.zelto.windows_path(out), "--run", self.run_text(SLEEP_MS), *options)
                stub, window = self.start(exe)
                self.driver.click(window, START)
                if number == 0:
                    # The dialog as it waits: painted, every button disabled.
                    self.assertTrue(gui.wait_for_file(os.path.join(self.report, "started.txt")))
                    self.assertFalse(self.driver.item(window, CANCEL).enabled)
                    self.driver.screenshot(window, "main-dialog-waiting")
                self.assertEqual(stub.exit_code(), code)
                self.assertEqual(self.ended(), waited)
                # Cleaned up, the destination the run made goes whole, though
                # it was the program's current folder in this form.
                self.assertEqual(os.path.exists(out), kept)
                self.assertEqual(os.path.exists(os.path.join(out, "data", "a.txt")), kept)
                self.assertTrue(gui.wait_for_file(os.path.join(self.report, "ended.txt")))

    def test_the_dialog_form_starts_the_extracted_program(self):
        # A same-named program beside the executable, where the shell would look first.
        shutil.copy(self.program, os.path.join(self.dir, "tool.exe"))
        out = os.path.join(self.dir, "out")
        exe = self.make_exe("beside.exe", {"bin/tool.exe": self.program_bytes}, "--dest", gui.zelto.windows_path(out),
                            "--run", "bin\\" + self.run_text(), "--wait")
        stub, window = self.start(exe)
        self.driver.click(window, START)
        self.assertEqual(stub.exit_code(), 0)
        self.assertTrue(gui.wait_for_file(os.path.join(self.report, "started.txt")))
        image, folder = self.read(os.path.join(self.report, "started.txt")).decode("cp1252").splitlines()
        self.assertEqual(image.lower(), gui.zelto.windows_path(os.path.join(out, "bin", "tool.exe")).lower())
        self.assertEqual(folder.lower(), gui.zelto.windows_path(os.path.join(out, "bin")).lower())

    def test_cancel_at_the_pre_extraction_message(self):
        for options, code in ((["--cancel-exit-code"], 9), ([], 0)):
            with self.subTest(options=options):
                exe = self.make_exe("message%d.exe" % code, {"readme.txt": "r"}, "--message", "Install now?",
                                    "--style", "okcancel", *options)
                stub = gui.Stub(self, exe)
                box = self.driver.wait(self.texts[45])
                self.assertEqual(self.driver.text(box, MESSAGE_BOX_TEXT), "Install now?")
                self.driver.click(box, IDCANCEL)
                self.assertEqual(stub.exit_code(), code)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "readme.txt")))

    def never_ask_cases(self):
        """(name, executable, the prompt's caption, exit code with --never-ask), built per option set."""
        def build(options):
            out = os.path.join(self.dir, "existing")
            os.makedirs(out, exist_ok=True)
            with open(os.path.join(out, "readme.txt"), "wb") as f:
                f.write(b"mine")
            suffix = "-never" if options else ""
            encrypted = self.make_exe("encrypted%s.exe" % suffix, {"secret.txt": "s"}, "--unattended", *options,
                                      password="pw")
            folder = os.path.join(self.dir, "split" + suffix)
            os.makedirs(folder)
            missing, _ = gui.split_executable(self, folder, "noend.exe", {"a.txt": "a"}, "--unattended", *options)
            replace = self.make_exe("mode1%s.exe" % suffix, {"readme.txt": "new"}, "--unattended", "--mode", "1",
                                    "--dest", gui.zelto.windows_path(out), *options)
            return [("encrypted", encrypted, PASSWORD_CAPTION, 8), ("no end record", missing, MEDIUM_CAPTION, 9),
                    ("mode 1 over an existing file", replace, REPLACE_CAPTION, 8)]
        return build

    def test_never_ask_answers_every_question_without_a_window(self):
        build = self.never_ask_cases()
        for name, exe, caption, code in build(["--never-ask"]):
            with self.subTest(case=name):
                # On the display the prompt would wait for someone: the run
                # ends by itself only when none was shown.
                stub = gui.Stub(self, exe)
                self.assertEqual(stub.exit_code(), code)
        self.assertEqual(self.read(os.path.join(self.dir, "existing", "readme.txt")), b"mine")
        for name, exe, caption, code in build([]):
            with self.subTest(case=name, never_ask=False):
                stub = gui.Stub(self, exe)
                prompt = self.driver.wait(self.texts[caption])
                self.driver.click(prompt, IDCANCEL)
                self.assertEqual(stub.exit_code(), 9)

    def test_esc_during_a_long_extraction_cancels_it(self):
        # A gibibyte of zeros: some seconds of inflating under wine, a few MB packed.
        archive = os.path.join(self.dir, "long.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
            with z.open("long.bin", "w", force_zip64=True) as f:
                zeros = bytes(1 << 20)
                for _ in range(1024):
                    f.write(zeros)
            z.writestr("after.txt", "not reached")
        exe = gui.pack(self, archive, os.path.join(self.dir, "long.exe"), "--stub", gui.zelto.STUB)
        stub, window = self.start(exe)
        d = self.driver
        d.click(window, START)
        deadline = time.monotonic() + gui.EXIT_WAIT_S
        while not d.item(window, PROGRESS).visible and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(d.item(window, PROGRESS).visible, "the run did not start")
        # A key pressed on the keyboard (the X server's test device), with
        # the dialog's window focused.
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % self.main_caption(exe)],
                               capture_output=True, text=True, timeout=30)
        x_window = found.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", x_window, "key", "Escape"], check=True, timeout=30)
        box = d.wait("Error")
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), self.texts[42])
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 9)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "long.bin")))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "after.txt")))


if __name__ == "__main__":
    unittest.main()
