"""The main dialog in any script: a German, a Russian and a Japanese language
file packed by zelto-pack (texts in UTF-8, block version 6) show every text
as written, in wine's default locale, whose ANSI page holds neither Cyrillic
nor Japanese; a version-5 block made the old way, texts in Windows-1252,
still shows its German texts. Each dialog is saved as a screenshot."""
import os
import struct
import unittest

import gui

START, CANCEL, HELP = 1, 2, 9
INSTRUCTION, REPLACE_BOX, PROGRAM_BOX = 1001, 1003, 1004
BROWSE, LABEL, INFO = 1005, 1006, 1010

FILES = {"readme.txt": "Read me.\r\n", "bin/tool.bat": "@echo off\r\n"}

# The main dialog's texts by number in each script; the others stay English.
DIALOG_TEXTS = {
    "ru": {3: "Отмена", 6: "&Извлечь", 7: "&О программе", 8: "&Справка", 11: "&Заменять файлы без вопросов.",
           12: "Запустить '%s' после извлечения.", 14: "Нажмите «Извлечь»,\\nчтобы извлечь все файлы архива.",
           49: "Папка:", 52: "Самораспаковщик Zelto - %s"},
    "ja": {3: "キャンセル", 6: "展開(&E)", 7: "情報(&A)", 8: "ヘルプ(&H)", 11: "確認せずに既存のファイルを置き換える(&R)",
           12: "展開後に '%s' を開始する", 14: "「展開」をクリックすると\\nこのアーカイブのすべてのファイルを展開します。",
           49: "フォルダー:", 52: "Zelto 自己解凍 - %s"},
}

# A version-5 block: magic, block id, version, text length; then the text and
# the settings record's seventeen fields (counted texts, u32 values).
BLOCK_HEADER = struct.Struct("<6sIII")
BLOCK_ID = 110798
SCAN_START = 50000


def language_file(path, texts):
    """en.ini with the given texts put in place; gives the texts as the stub shows them."""
    with open(os.path.join(gui.LANG_DIR, "en.ini"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    for line in lines:
        key = line.split("=", 1)[0]
        if key.isdigit() and int(key) in texts and "=" in line:
            line = key + "=" + texts[int(key)]
        out.append(line)
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    return path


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
                if lang == "de":
                    source = os.path.join(gui.LANG_DIR, "de.ini")
                    texts = gui.read_texts("de")
                else:
                    source = language_file(os.path.join(self.dir, lang + ".ini"), DIALOG_TEXTS[lang])
                    texts = dict(gui.read_texts("en"))
                    texts.update({n: t.replace("\\n", "\r\n") for n, t in DIALOG_TEXTS[lang].items()})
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
