"""A publisher's executable in the dialog: branded (icon, manifest level,
--title as the main dialog's caption) and then signed three times over with
a chain of 4096-bit certificates, whose certificate table ends well past
the 16 KB an end record may trail by; Start extracts every file."""
import os
import shutil
import subprocess
import tempfile
import unittest

import gui
from gui import IDOK, MESSAGE_BOX_TEXT
from test_signing import DESCRIPTION, OPENSSL, OSSLSIGNCODE, make_chain

START = 1
CONVERT = "/usr/bin/convert"
FILES = {"readme.txt": "Read me.\r\n", "docs/guide.txt": "A guide.\r\n" * 300, "bin/tool.dat": "x" * 5000}


@unittest.skipUnless(OSSLSIGNCODE and OPENSSL and os.path.exists(CONVERT), "osslsigncode, openssl or convert missing")
class SignedBrandedDialogTest(gui.GuiTest, unittest.TestCase):
    def test_three_signatures_extract_from_the_dialog(self):
        icon = os.path.join(self.dir, "tool.ico")
        picture = os.path.join(self.dir, "32.png")
        subprocess.run([CONVERT, "-size", "32x32", "xc:orange", picture], check=True)
        subprocess.run([CONVERT, picture, icon], check=True)
        out = os.path.join(self.dir, "out")
        exe = self.make_exe("branded.exe", FILES, "--icon", icon, "--manifest", "requireAdministrator",
                            "--title", "Acme Tool Setup (%s)", "--dest", gui.zelto.windows_path(out))
        with tempfile.TemporaryDirectory(prefix="zelto-gui-keys-") as keys:
            chain, key, _ = make_chain(keys)
            current = exe
            for count in (1, 2, 3):
                signed = os.path.join(self.dir, "signed%d.exe" % count)
                subprocess.run([OSSLSIGNCODE, "sign"] + (["-nest"] if count > 1 else []) +
                               ["-certs", chain, "-key", key, "-n", DESCRIPTION, "-in", current, "-out", signed],
                               check=True, capture_output=True, timeout=120)
                current = signed
        final = os.path.join(self.dir, "setup.exe")
        shutil.copy(current, final)
        self.assertGreater(os.path.getsize(final) - os.path.getsize(exe), 16384)

        texts = gui.read_texts("en")
        stub = gui.Stub(self, final)
        window = self.driver.wait("Acme Tool Setup (setup.exe)")
        self.driver.screenshot(window, "signed-branded")
        self.driver.click(window, START)
        box = self.driver.wait(texts[50])
        self.assertEqual(self.driver.text(box, MESSAGE_BOX_TEXT),
                         texts[13].replace("%s", "setup.exe").replace("%lu", str(len(FILES))))
        self.driver.click(box, IDOK)
        self.assertEqual(0, stub.exit_code())
        for name, data in FILES.items():
            self.assertEqual(data.encode(), self.read(os.path.join(out, *name.split("/"))))


if __name__ == "__main__":
    unittest.main()
