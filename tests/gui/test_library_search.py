"""A dialog run from a folder holding a library planted under the name of
every library the stub's process is seen to load, native-first in wine: the
main dialog, the folder browser, the replace question with its icons and the
final message open and close, none of the planted libraries runs, and every
library the process loads comes from the system folder. The unattended runs
and the plain loader that proves the planted library works are in
tests/e2e/test_library_search.py."""
import os
import shutil
import subprocess
import sys
import unittest

import gui
from gui import IDCANCEL, IDOK, MESSAGE_BOX_TEXT

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import planted_libraries  # noqa: E402

START = 1
BROWSE = 1005
REPLACE_ICON = 1109
BROWSER_CAPTION = "Browse for Folder"  # wine's shell


class PlantedStub(gui.Stub):
    """The stub with the planted names set to native-first, its library
    loads written to trace."""

    def __init__(self, test_case, exe, trace):
        self.test = test_case
        env = gui.gui_env({"WINEDLLOVERRIDES": planted_libraries.overrides(), "WINEDEBUG": "+loaddll"})
        with open(trace, "wb") as out:
            self.proc = subprocess.Popen([gui.zelto.WINE_RUN, exe], env=env, cwd=os.path.dirname(exe),
                                         stdout=out, stderr=out)
        test_case.addCleanup(self.kill)


@unittest.skipUnless(shutil.which("i686-w64-mingw32-g++"), "needs mingw-w64")
class LibrarySearchDialogTest(gui.GuiTest, unittest.TestCase):

    def test_dialog_run_with_replace_question_runs_no_planted_library(self):
        texts = gui.read_texts("en")
        work = os.path.join(self.dir, "work")
        os.mkdir(work)
        dll, _ = planted_libraries.build(work)
        downloads = os.path.join(self.dir, "downloads")
        os.mkdir(downloads)
        exe = self.make_exe(os.path.join("downloads", "setup.exe"), {"a.txt": "new a", "b.txt": "new b"})
        planted_libraries.plant(dll, downloads)
        with open(os.path.join(downloads, "a.txt"), "wb") as f:
            f.write(b"old a")

        trace = os.path.join(self.dir, "trace.log")
        stub = PlantedStub(self, exe, trace)
        d = self.driver
        window = d.wait(self.main_caption(exe))
        d.click(window, BROWSE)
        browser = d.wait(BROWSER_CAPTION)
        d.screenshot(browser, "library-search-folder-browser")
        d.click(browser, IDCANCEL)
        d.gone(browser)
        d.click(window, START)
        prompt = d.wait(texts[16])
        self.assertTrue(d.has_icon(prompt, REPLACE_ICON))
        d.click(prompt, IDOK)
        box = d.wait(texts[50])
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[13].replace("%s", "setup.exe").replace("%lu", "2"))
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(downloads, "a.txt")), b"new a")
        with open(trace, encoding="utf-8", errors="replace") as f:
            modules = planted_libraries.loaded_by(f.read(), "setup.exe")
        self.assertIn("shell32", {planted_libraries.base_name(m) for m in modules})
        planted_libraries.assert_from_the_system(self, modules, downloads)


if __name__ == "__main__":
    unittest.main()
