"""Entries the stub cannot decrypt (strong encryption, flag bit 6; a WinZip
AES strength outside 1 to 3) end the run with exit code 4 and the error
message, and no password prompt ever appears: a password could never open
them. In the dialog and unattended."""
import os
import unittest

import gui
import hostile_zips as hz
from gui import IDOK, MESSAGE_BOX_TEXT

START = 1
UNSUPPORTED_METHOD = 28048


class UndecryptableTest(gui.GuiTest, unittest.TestCase):

    def test_dialog_run_shows_the_error_and_no_password_prompt(self):
        texts = gui.read_texts("en")
        cases = {"strong.exe": hz.strong_encryption(), "strength4.exe": hz.aes_strength(4)}
        for name, archive in cases.items():
            with self.subTest(name):
                exe = hz.pack_behind_stub(self.dir, archive, name=name)
                stub = gui.Stub(self, exe)
                d = self.driver
                d.click(d.wait(self.main_caption(exe)), START)
                box = d.wait("Error")
                self.assertNotIn(texts[23], d.windows())
                self.assertEqual(d.text(box, MESSAGE_BOX_TEXT),
                                 texts[44].replace("%u", str(UNSUPPORTED_METHOD)).replace("%s", name))
                d.click(box, IDOK)
                self.assertEqual(stub.exit_code(), 4)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "secret.txt")))

    def test_unattended_run_ends_with_4_without_a_prompt(self):
        out = os.path.join(self.dir, "out")
        exe = hz.pack_behind_stub(self.dir, hz.aes_strength(0), name="quiet.exe",
                                  options=("--unattended", "--dest", gui.zelto.windows_path(out)))
        # A prompt would hold the process until the bound runs out.
        self.assertEqual(gui.Stub(self, exe).exit_code(), 4)
        self.assertEqual(hz.files_below(out), {})


if __name__ == "__main__":
    unittest.main()
