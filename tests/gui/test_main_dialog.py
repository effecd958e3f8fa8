"""The main dialog under Xvfb: its items and texts in both languages, the
start button, Cancel before and during a run, the pre-extraction message in
its styles, Info and Help, the two check boxes, the program started from
the program's own folder, and the folder browser, which starts at the
destination the field shows."""
import os
import unittest
import zipfile

import gui
from gui import IDCANCEL, IDNO, IDOK, IDYES, MESSAGE_BOX_ICON, MESSAGE_BOX_TEXT

# Items of the main dialog.
START, CANCEL, HELP = 1, 2, 9
INSTRUCTION, DESTINATION, REPLACE_BOX, PROGRAM_BOX = 1001, 1002, 1003, 1004
BROWSE, LABEL, INFO, PROGRESS = 1005, 1006, 1010, 1050
BROWSER_CAPTION = "Browse for Folder"  # wine's shell

# Written by the started program: its current folder, then its parameters.
WHERE_BAT = "@echo off\r\ncd > \"%~dp0where.tmp\"\r\necho %*>> \"%~dp0where.tmp\"\r\n" \
            "move /y \"%~dp0where.tmp\" \"%~dp0where.txt\" > nul\r\n"

FILES = {"readme.txt": "Read me.\r\n", "docs/guide.txt": "A guide.\r\n"}


class MainDialogTest(gui.GuiTest, unittest.TestCase):

    def start(self, exe):
        stub = gui.Stub(self, exe)
        return stub, self.driver.wait(self.main_caption(exe))

    def test_items_and_texts_in_both_languages(self):
        for lang in ("en", "de"):
            texts = gui.read_texts(lang)
            for offer in (True, False):
                with self.subTest(lang=lang, offer=offer):
                    options = ["--lang", lang, "--run", "bin\\tool.bat", "--no-checks"] + (["--offer-overwrite"] if offer else [])
                    exe = self.make_exe("items-%s-%d.exe" % (lang, offer), FILES, *options)
                    stub, window = self.start(exe)
                    d = self.driver
                    for item, number in ((START, 6), (CANCEL, 3), (INFO, 7), (HELP, 8), (LABEL, 49),
                                         (BROWSE, 9), (INSTRUCTION, 14)):
                        self.assertEqual(d.text(window, item), texts[number], item)
                    self.assertEqual(d.caption(window), texts[52].replace("%s", os.path.basename(exe)))
                    program = d.item(window, PROGRAM_BOX)
                    self.assertEqual(program.text, texts[12].replace("%s", "tool.bat"))
                    self.assertTrue(program.visible and program.checked)
                    replace = d.item(window, REPLACE_BOX)
                    self.assertEqual(replace.visible, offer)
                    self.assertEqual(replace.checked, offer)
                    self.assertEqual(replace.text, texts[11])
                    self.assertFalse(d.item(window, PROGRESS).visible)
                    # An empty destination becomes the executable's folder.
                    self.assertEqual(d.text(window, DESTINATION).lower(),
                                     gui.zelto.windows_path(self.dir).lower())
                    if offer:
                        d.screenshot(window, "main-%s" % lang)
                    d.click(window, CANCEL)
                    self.assertEqual(stub.exit_code(), 0)

    def test_the_folder_browser_starts_at_the_destination_shown(self):
        # OK at once answers the folder the browser started at. The stored
        # destination is another folder; the typed one ends with a
        # separator, as the field often shows it; an empty field starts at
        # the executable's folder, where a start would extract to.
        setup, stored, typed = (os.path.join(self.dir, *parts) for parts in (("setup",), ("stored",),
                                                                            ("typed", "deeper")))
        for folder in (setup, stored, typed):
            os.makedirs(folder)
        exe = self.make_exe(os.path.join(setup, "browse.exe"), FILES, "--dest", gui.zelto.windows_path(stored))
        stub, window = self.start(exe)
        d = self.driver
        for shown, chosen in ((gui.zelto.windows_path(typed) + "\\", typed), (gui.zelto.windows_path(stored), stored),
                              ("", setup)):
            with self.subTest(shown=shown):
                d.set_text(window, DESTINATION, shown)
                d.click(window, BROWSE)
                browser = d.wait(BROWSER_CAPTION)
                d.screenshot(browser, "folder-browser")
                d.click(browser, IDOK)
                d.gone(browser)
                self.assertEqual(d.text(window, DESTINATION).upper(), gui.zelto.windows_path(chosen).upper())
        d.click(window, CANCEL)
        self.assertEqual(stub.exit_code(), 0)

    def test_without_program_the_start_box_is_hidden(self):
        exe = self.make_exe("noprogram.exe", FILES)
        stub, window = self.start(exe)
        self.assertFalse(self.driver.item(window, PROGRAM_BOX).visible)
        self.driver.click(window, CANCEL)
        self.assertEqual(stub.exit_code(), 0)

    def test_start_extracts_into_the_executables_folder_and_reports_the_count(self):
        texts = gui.read_texts("en")
        exe = self.make_exe("count.exe", FILES, "--dest", gui.zelto.windows_path(os.path.join(self.dir, "x")))
        stub, window = self.start(exe)
        d = self.driver
        d.set_text(window, DESTINATION, "")
        d.click(window, START)
        box = d.wait(texts[50])
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT),
                         texts[13].replace("%s", "count.exe").replace("%lu", "2"))
        d.screenshot(box, "final-message-en")
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(self.dir, "docs", "guide.txt")), b"A guide.\r\n")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x")))

    def test_a_start_queued_during_the_run_starts_no_second_run(self):
        texts = gui.read_texts("en")
        exe = self.make_exe("twice.exe", {"big.bin": os.urandom(1 << 20), "after.txt": "after"},
                            compression=zipfile.ZIP_STORED)
        stub, window = self.start(exe)
        d = self.driver
        # The second click waits in the queue until the run's message pump; when
        # the run has already disabled the button it cannot be clicked at all.
        d.click(window, START)
        self.assertIn(d.ask("click %d %d" % (window, START)), ("ok", "disabled"))
        box = d.wait(texts[50])
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[13].replace("%s", "twice.exe").replace("%lu", "2"))
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 0)

    def test_cancel_before_a_run_ends_with_0_and_no_message(self):
        exe = self.make_exe("early.exe", FILES)
        stub, window = self.start(exe)
        self.driver.click(window, CANCEL)
        # A message would hold the process until someone closed it.
        self.assertEqual(stub.exit_code(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "readme.txt")))

    def test_cancel_during_a_run_gives_text_42_and_exit_9(self):
        texts = gui.read_texts("en")
        big = os.urandom(1 << 20)
        files = {"big.bin": big, "after.txt": "not reached"}
        exe = self.make_exe("cancel.exe", files, compression=zipfile.ZIP_STORED)
        stub, window = self.start(exe)
        d = self.driver
        # Both clicks wait in the queue; the run's first progress report
        # pumps the second, while the first entry is being written.
        d.click(window, START)
        d.click(window, CANCEL)
        box = d.wait("Error")
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[42])
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 9)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "big.bin")))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "after.txt")))

    def test_pre_extraction_message_styles(self):
        # style, buttons expected, icon shown, the button pressed, whether the dialog goes on
        cases = [
            ("ok", {IDOK}, True, IDOK, True),
            ("yesno", {IDYES, IDNO}, True, IDYES, True),
            ("yesno", {IDYES, IDNO}, True, IDNO, False),
            ("okcancel", {IDOK, IDCANCEL}, True, IDCANCEL, False),
            ("plain", {IDOK}, False, IDOK, True),
        ]
        texts = gui.read_texts("en")
        for n, (style, buttons, icon, press, goes_on) in enumerate(cases):
            with self.subTest(style=style, press=press):
                caption = "Before you start" if n else ""
                options = ["--message", "Please read this first.", "--style", style]
                if caption:
                    options += ["--caption", caption]
                exe = self.make_exe("message%d.exe" % n, FILES, *options)
                stub = gui.Stub(self, exe)
                d = self.driver
                # The message comes before the dialog is first shown.
                box = d.wait(caption or texts[45])
                items = d.items(box)
                self.assertEqual({i for i, (cls, it) in items.items() if cls == "Button" and it.visible}, buttons)
                self.assertEqual(items[MESSAGE_BOX_TEXT][1].text, "Please read this first.")
                self.assertEqual(MESSAGE_BOX_ICON in items and d.has_icon(box, MESSAGE_BOX_ICON), icon)
                owner = d.owner(box)
                if style == "yesno":
                    d.screenshot(box, "pre-extraction-message")
                d.click(box, press)
                d.gone(box)
                if goes_on:
                    window = d.wait(self.main_caption(exe))
                    self.assertEqual(owner, window)
                    d.click(window, CANCEL)
                self.assertEqual(stub.exit_code(), 0)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "readme.txt")))

    def test_info_and_help(self):
        for lang, info in (("en", "Made for the demo."), ("de", "")):
            with self.subTest(lang=lang):
                texts = gui.read_texts(lang)
                options = ["--lang", lang] + (["--info", info] if info else [])
                exe = self.make_exe("info-%s.exe" % lang, FILES, *options)
                stub, window = self.start(exe)
                d = self.driver
                d.click(window, INFO)
                box = d.wait(texts[50])
                expected = info + "\n\n" + texts[47] if info else texts[47]
                self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), expected)
                self.assertTrue(d.has_icon(box, MESSAGE_BOX_ICON))
                d.screenshot(box, "info-%s" % lang)
                d.click(box, IDOK)
                d.gone(box)
                d.click(window, HELP)
                box = d.wait(texts[51])
                self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[15])
                d.screenshot(box, "help-%s" % lang)
                d.click(box, IDOK)
                d.gone(box)
                d.click(window, CANCEL)
                self.assertEqual(stub.exit_code(), 0)

    def test_unticking_the_program_box_during_the_run_keeps_the_program_from_starting(self):
        # The program does not exist: starting it would end with text 43 and exit 8.
        exe = self.make_exe("untick.exe", {"big.bin": os.urandom(1 << 20)}, "--run", "missing.exe", "--no-checks", compression=zipfile.ZIP_STORED)
        stub, window = self.start(exe)
        d = self.driver
        d.click(window, START)
        d.click(window, PROGRAM_BOX)
        self.assertEqual(stub.exit_code(), 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "big.bin")))

    def test_a_program_that_cannot_start_gives_text_43_and_exit_8(self):
        texts = gui.read_texts("en")
        exe = self.make_exe("norun.exe", FILES, "--run", "bin\\missing.exe", "--no-checks")
        stub, window = self.start(exe)
        d = self.driver
        d.click(window, START)
        box = d.wait("Error")
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[43].replace("%s", "missing.exe"))
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 8)

    def test_the_program_starts_in_its_own_folder_with_its_parameters(self):
        out = os.path.join(self.dir, "out")
        files = dict(FILES)
        files["bin/where.bat"] = WHERE_BAT
        exe = self.make_exe("where.exe", files, "--run", "bin\\where.bat|alpha \"two words\"",
                            "--dest", gui.zelto.windows_path(out))
        cwd = os.path.join(self.dir, "stubcwd")
        os.makedirs(cwd)
        stub = gui.Stub(self, exe, cwd=cwd)
        window = self.driver.wait(self.main_caption(exe))
        self.driver.click(window, START)
        self.assertEqual(stub.exit_code(), 0)
        report = os.path.join(out, "bin", "where.txt")
        self.assertTrue(gui.wait_for_file(report), "the program wrote nothing")
        lines = self.read(report).decode("cp1252").splitlines()
        self.assertEqual(lines[0].lower(), gui.zelto.windows_path(os.path.join(out, "bin")).lower())
        self.assertEqual(lines[1].strip(), "alpha \"two words\"")


if __name__ == "__main__":
    unittest.main()
