"""The main dialog in any script: a German, a Russian and a Japanese language
file packed by zelto-pack (texts in UTF-8, block version 6) show every text
as written, in wine's default locale, whose ANSI page holds neither Cyrillic
nor Japanese; a version-5 block made the old way, texts in Windows-1252,
still shows its German texts. Each dialog is saved as a screenshot."""
import os
import struct
import unittest

import gui
import languages

START, CANCEL, HELP = 1, 2, 9
INSTRUCTION, REPLACE_BOX, PROGRAM_BOX = 1001, 1003, 1004
BROWSE, LABEL, INFO = 1005, 1006, 1010

FILES = {"readme.txt": "Read me.\r\n", "bin/tool.bat": "@echo off\r\n"}

# A version-5 block: magic, block id, version, text length; then the text and
# the settings record's seventeen fields (counted texts, u32 values).
BLOCK_HEADER = struct.Struct("<6sIII")
BLOCK_ID = 110798
SCAN_START = 50000


def version5_executable(path, archive, language_text, info):
    """The stub, a version-5 block with its texts in Windows-1252, the archive."""
    def text(value):
        data = value.encode("cp1252")
        return struct.pack("<I", len(data)) + data

    def value(number):
        return struct.pack("<I", number)

    record = (value(0) + value(2) + value(14656) + text("") + text("") + value(0) + text(info) + text("") +
              text("bin\\tool.bat") + value(1) + value(0) + text("") + text("") + text("") + text("") +
              value(0) + value(0))
    with open(gui.zelto.STUB, "rb") as f:
        image = f.read()
    image += bytes(max(0, SCAN_START - len(image)))
    language = language_text.encode("cp1252")
    with open(archive, "rb") as f:
        zipped = f.read()
    with open(path, "wb") as f:
        f.write(image + BLOCK_HEADER.pack(b"KZ5SFX", BLOCK_ID, 5, len(language)) + language + record + zipped)
    return path


class ScriptsTest(gui.GuiTest, unittest.TestCase):

    def setUp(self):
        # Before the driver starts, which measures in the linked font too.
        gui.link_cjk_font(self)
        super().setUp()

    def check_dialog(self, exe, texts, shot):
        stub = gui.Stub(self, exe)
        d = self.driver
        window = d.wait(texts[52].replace("%s", os.path.basename(exe)))
        for item, number in ((START, 6), (CANCEL, 3), (INFO, 7), (HELP, 8), (LABEL, 49), (BROWSE, 9),
                             (INSTRUCTION, 14), (REPLACE_BOX, 11)):
            self.assertEqual(d.text(window, item), texts[number], item)
        self.assertEqual(d.text(window, PROGRAM_BOX), texts[12].replace("%s", "tool.bat"))
        d.screenshot(window, shot)
        d.click(window, CANCEL)
        self.assertEqual(stub.exit_code(), 0)

    def test_language_files_in_three_scripts(self):
        for lang in ("de", "ru", "ja"):
            with self.subTest(lang=lang):
                source, texts = languages.language(self.dir, lang)
                exe = self.make_exe("scripts-%s.exe" % lang, FILES, "--lang", source, "--run", "bin\\tool.bat",
                                    "--offer-overwrite")
                self.check_dialog(exe, texts, "main-%s-utf8" % lang)

    def test_a_version_5_block_keeps_its_windows_1252_texts(self):
        with open(os.path.join(gui.LANG_DIR, "de.ini"), encoding="utf-8") as f:
            german = f.read()
        archive = gui.write_zip(os.path.join(self.dir, "v5.src.zip"), FILES)
        exe = version5_executable(os.path.join(self.dir, "version5.exe"), archive, german, "Grüße")
        self.check_dialog(exe, gui.read_texts("de"), "main-de-version5")


if __name__ == "__main__":
    unittest.main()
