"""The three prompts under Xvfb: the replace question with each of its
answers and its size lines, never-ask's refusal of a replace in its own
message, the same answers given at zelto-unpack's prompt
leaving the same files, the password asked once, again after a failure,
cut to 249 characters, and the medium prompt's completion of what the user
typed. Prompts of the unattended run are owned by no window; its exit codes
9 (a cancelled prompt) and 0 (every entry skipped) come from here, since
both need someone to answer a prompt."""
import os
import shutil
import subprocess
import time
import unittest
import zipfile

import gui
from gui import IDCANCEL, IDNO, IDOK, MESSAGE_BOX_TEXT

# Items of the replace question.
REPLACE_ALL, QUESTION, EXISTING_LINE, NEW_LINE, EXISTING_LABEL, NEW_LABEL = 1108, 1101, 1103, 1105, 1106, 1107
EXISTING_ICON, NEW_ICON, REPLACE_ICON = 1102, 1104, 1109
# Items of the password and the medium prompts.
PASSWORD_PROMPT, PASSWORD_LABEL, PASSWORD = 1140, 1141, 1142
MEDIUM_PROMPT, MEDIUM_FOLDER = 1120, 1121

START = 1
ENTRY_TIME = (2019, 3, 4, 5, 6, 8)
EXISTING_TIME = time.mktime((2021, 6, 15, 12, 0, 0, 0, 0, -1))


def first_line(text):
    return text.split("\r\n")[0]


def files_in(folder):
    """{name: bytes} of the files directly in folder."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


class PromptTest(gui.GuiTest, unittest.TestCase):

    def zip_with_times(self, name, files):
        path = os.path.join(self.dir, name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for entry, data in files.items():
                z.writestr(zipfile.ZipInfo(entry, ENTRY_TIME), data)
        return path

    def existing(self, folder, files):
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (EXISTING_TIME, EXISTING_TIME))

    def next_prompt(self, caption, previous=None):
        if previous is not None:
            self.driver.gone(previous)
        return self.driver.wait(caption)

    def test_replace_question_answers_and_size_lines(self):
        texts = gui.read_texts("en")
        archive = self.zip_with_times("replace.zip", {
            "a.txt": b"A" * 1024, "b.txt": b"B" * 1535, "c.txt": b"new c", "d.txt": b"new d"})
        exe = gui.pack(self, archive, os.path.join(self.dir, "replace.exe"), "--stub", gui.zelto.STUB)
        self.existing(self.dir, {"a.txt": b"a" * 1023, "b.txt": b"b" * 2000, "c.txt": b"old c", "d.txt": b"old d"})
        stub = gui.Stub(self, exe)
        d = self.driver
        window = d.wait(self.main_caption(exe))
        d.click(window, START)

        prompt = self.next_prompt(texts[16])
        self.assertEqual(d.owner(prompt), window)
        for item, number in ((IDOK, 0), (REPLACE_ALL, 22), (IDNO, 2), (IDCANCEL, 3),
                             (EXISTING_LABEL, 18), (NEW_LABEL, 19)):
            self.assertEqual(d.text(prompt, item), texts[number], item)
        self.assertEqual(d.text(prompt, QUESTION), texts[17].replace("%1", "a.txt"))
        existing_line, new_line = d.text(prompt, EXISTING_LINE), d.text(prompt, NEW_LINE)
        self.assertEqual(first_line(existing_line), first_line(texts[20]).replace("%3!d!", "1023"))
        self.assertEqual(first_line(new_line), first_line(texts[21]).replace("%3!d!", "1"))
        self.assertIn("2021", existing_line)
        self.assertIn("2019", new_line)
        self.assertTrue(d.has_icon(prompt, REPLACE_ICON))
        d.screenshot(prompt, "replace-en")
        d.click(prompt, IDOK)

        prompt = self.next_prompt(texts[16], prompt)
        self.assertEqual(d.text(prompt, QUESTION), texts[17].replace("%1", "b.txt"))
        self.assertEqual(first_line(d.text(prompt, EXISTING_LINE)), first_line(texts[21]).replace("%3!d!", "1"))
        self.assertEqual(first_line(d.text(prompt, NEW_LINE)), first_line(texts[21]).replace("%3!d!", "1"))
        d.click(prompt, IDNO)

        prompt = self.next_prompt(texts[16], prompt)
        self.assertEqual(d.text(prompt, QUESTION), texts[17].replace("%1", "c.txt"))
        d.click(prompt, REPLACE_ALL)
        d.gone(prompt)

        # Yes to all: d.txt is replaced without a question, and the run ends.
        box = d.wait(texts[50])
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[13].replace("%s", "replace.exe").replace("%lu", "4"))
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(self.dir, "a.txt")), b"A" * 1024)
        self.assertEqual(self.read(os.path.join(self.dir, "b.txt")), b"b" * 2000)
        self.assertEqual(self.read(os.path.join(self.dir, "c.txt")), b"new c")
        self.assertEqual(self.read(os.path.join(self.dir, "d.txt")), b"new d")

    def test_cancel_at_the_replace_question_ends_with_9(self):
        texts = gui.read_texts("de")
        archive = self.zip_with_times("cancel.zip", {"R&D notes.txt": b"new", "later.txt": b"later"})
        exe = gui.pack(self, archive, os.path.join(self.dir, "cancel.exe"), "--stub", gui.zelto.STUB, "--lang", "de")
        self.existing(self.dir, {"R&D notes.txt": b"old"})
        stub = gui.Stub(self, exe)
        d = self.driver
        d.click(d.wait(self.main_caption(exe)), START)
        prompt = d.wait(texts[16])
        # The name keeps its '&' (no mnemonic in these texts).
        self.assertEqual(d.text(prompt, QUESTION), texts[17].replace("%1", "R&D notes.txt"))
        d.screenshot(prompt, "replace-de")
        d.click(prompt, IDCANCEL)
        box = d.wait("Error")
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[42])
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 9)
        self.assertEqual(self.read(os.path.join(self.dir, "R&D notes.txt")), b"old")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "later.txt")))

    def test_never_ask_refuses_a_replace_with_a_message_of_its_own(self):
        # Nobody cancelled: the message names the entry that would have
        # replaced a file, in the archive's language or, for texts without
        # text 74 (as an older block has them), in the built-in English one.
        english = gui.read_texts("en")
        without_74 = os.path.join(self.dir, "old-texts.ini")
        with open(os.path.join(gui.LANG_DIR, "en.ini"), encoding="utf-8") as f:
            lines = [line for line in f if not line.startswith("74=")]
        with open(without_74, "w", encoding="utf-8") as f:
            f.writelines(lines)
        cases = (("en", english[74]), ("de", gui.read_texts("de")[74]), (without_74, english[74]))
        for number, (lang, text) in enumerate(cases):
            with self.subTest(lang=os.path.basename(lang)):
                folder = os.path.join(self.dir, "never%d" % number)
                os.makedirs(folder)
                archive = self.zip_with_times("never%d.zip" % number, {
                    "first.txt": b"new first", "sub/keep.txt": b"new keep", "z.txt": b"new z"})
                exe = gui.pack(self, archive, os.path.join(folder, "never.exe"), "--stub", gui.zelto.STUB,
                               "--lang", lang, "--never-ask")
                self.existing(os.path.join(folder, "sub"), {"keep.txt": b"old keep"})
                stub = gui.Stub(self, exe)
                d = self.driver
                d.click(d.wait(self.main_caption(exe)), START)
                box = d.wait("Error")
                self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), text.replace("%s", "sub\\keep.txt"))
                d.screenshot(box, "never-ask-replace-%d" % number)
                d.click(box, IDOK)
                self.assertEqual(stub.exit_code(), 8)
                self.assertEqual(self.read(os.path.join(folder, "first.txt")), b"new first")
                self.assertEqual(files_in(os.path.join(folder, "sub")), {"keep.txt": b"old keep"})
                self.assertFalse(os.path.exists(os.path.join(folder, "z.txt")))

    def test_replace_answers_agree_between_the_dialog_and_zelto_unpack(self):
        # Each row answers the same questions once with the dialog's buttons
        # and once at zelto-unpack's terminal prompt; the engine behind both
        # must leave the same files and end with the same exit code.
        names = ("a.txt", "b.txt", "c.txt", "d.txt", "e.txt")
        old = {n: b"old " + n.encode() for n in names[:4]}
        new = {n: b"new " + n.encode() for n in names}
        rows = (
            ("replace-skip-all", (IDOK, IDNO, REPLACE_ALL), b"ynA", 0, dict(new, **{"b.txt": old["b.txt"]})),
            ("cancel", (IDCANCEL,), b"q", 9, old),
        )
        archive = self.zip_with_times("answers.zip", new)
        texts = gui.read_texts("en")
        d = self.driver
        for what, buttons, keys, code, expected in rows:
            with self.subTest(what):
                row = os.path.join(self.dir, what)
                stub_out, unpack_out = os.path.join(row, "stub"), os.path.join(row, "unpack")
                self.existing(stub_out, old)
                self.existing(unpack_out, old)
                exe = gui.pack(self, archive, os.path.join(row, "answers.exe"), "--stub", gui.zelto.STUB,
                               "--dest", gui.zelto.windows_path(stub_out))
                stub = gui.Stub(self, exe)
                d.click(d.wait(self.main_caption(exe)), START)
                prompt = None
                for button in buttons:
                    prompt = self.next_prompt(texts[16], prompt)
                    d.click(prompt, button)
                d.gone(prompt)
                d.click(d.wait("Error" if code else texts[50]), IDOK)
                self.assertEqual(stub.exit_code(), code)

                answered = []

                def answer(output, fd):
                    if output.count(b"? [y]es") > len(answered) and len(answered) < len(keys):
                        answered.append(keys[len(answered)])
                        os.write(fd, keys[len(answered) - 1:len(answered)] + b"\n")

                unpack_code, shown = gui.zelto.run_on_terminal(
                    [gui.zelto.UNPACK, "extract", "-d", unpack_out, exe], answer)
                self.assertEqual(len(answered), len(keys), shown)
                self.assertEqual(unpack_code, code, shown)
                self.assertEqual(files_in(stub_out), expected)
                self.assertEqual(files_in(unpack_out), expected)

    def test_unattended_every_entry_skipped_ends_with_0(self):
        texts = gui.read_texts("en")
        out = os.path.join(self.dir, "out")
        self.existing(out, {"one.txt": b"old one", "two.txt": b"old two"})
        # Mode 1 derives nothing, so the unattended run still asks.
        exe = self.make_exe("skip.exe", {"one.txt": "new", "two.txt": "new"}, "--unattended", "--mode", "1",
                            "--dest", gui.zelto.windows_path(out))
        stub = gui.Stub(self, exe)
        prompt = None
        for _ in range(2):
            prompt = self.next_prompt(texts[16], prompt)
            self.assertEqual(self.driver.owner(prompt), 0)
            self.driver.click(prompt, IDNO)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(out, "one.txt")), b"old one")
        self.assertEqual(self.read(os.path.join(out, "two.txt")), b"old two")

    def test_unattended_run_shows_no_pre_extraction_message(self):
        out = os.path.join(self.dir, "out")
        exe = self.make_exe("quiet.exe", {"one.txt": "one"}, "--unattended", "--message", "Not shown.",
                            "--dest", gui.zelto.windows_path(out))
        # A message box would hold the process until the bound runs out.
        self.assertEqual(gui.Stub(self, exe).exit_code(), 0)
        self.assertEqual(self.read(os.path.join(out, "one.txt")), b"one")

    def password_exe(self, name, password, lang="en"):
        out = os.path.join(self.dir, name + "-out")
        exe = self.make_exe(name, {"x.txt": "secret x", "y.txt": "secret y"}, "--unattended", "--lang", lang,
                            "--dest", gui.zelto.windows_path(out), password=password)
        return exe, out

    def test_password_asked_again_after_a_failure_then_once_for_both_entries(self):
        texts = gui.read_texts("en")
        exe, out = self.password_exe("password.exe", "secret")
        stub = gui.Stub(self, exe)
        d = self.driver
        prompt = d.wait(texts[23])
        self.assertEqual(d.owner(prompt), 0)
        self.assertEqual(d.text(prompt, PASSWORD_PROMPT), texts[24].replace("%s", "x.txt"))
        self.assertEqual(d.text(prompt, PASSWORD_LABEL), texts[26])
        self.assertEqual(d.text(prompt, IDOK), texts[0])
        wrong = next(w for w in ("wrong", "guess", "letmein", "hunter2")
                     if gui.password_rejected(os.path.join(self.dir, "password.exe.src.zip"), w))
        d.set_text(prompt, PASSWORD, wrong)
        d.screenshot(prompt, "password-en")
        d.click(prompt, IDOK)
        prompt = self.next_prompt(texts[23], prompt)
        self.assertEqual(d.text(prompt, PASSWORD_PROMPT), texts[24].replace("%s", "x.txt"))
        d.set_text(prompt, PASSWORD, "secret")
        d.click(prompt, IDOK)
        # y.txt opens with the stored password: a further prompt would hold the process.
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(out, "x.txt")), b"secret x")
        self.assertEqual(self.read(os.path.join(out, "y.txt")), b"secret y")

    def test_a_300_character_password_is_passed_on_as_its_first_249(self):
        texts = gui.read_texts("de")
        typed = "".join(chr(ord("a") + i % 26) for i in range(300))
        exe, out = self.password_exe("long.exe", typed[:249], lang="de")
        stub = gui.Stub(self, exe)
        d = self.driver
        prompt = d.wait(texts[23])
        d.set_text(prompt, PASSWORD, typed)
        d.screenshot(prompt, "password-de")
        d.click(prompt, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(out, "y.txt")), b"secret y")

    def test_passwords_beyond_ascii_typed_under_russian_and_japanese_locales(self):
        # The dialog answers with the typed text's UTF-8 bytes, which the
        # peers (Info-ZIP zip, bsdtar) and zelto-pack encrypt with, whatever
        # the machine's ANSI page (1251 and 932 here); an archive encrypted
        # with the ANSI bytes opens with the same typed text.
        passwords = {"latin": "Grüße, Ærø", "cyrillic": "пароль Ёж", "cjk": "密码パスワード", "kana": "パスワード鍵"}
        rows = (
            ("ru_RU.UTF-8", "infozip", "cyrillic"), ("ru_RU.UTF-8", "bsdtar-aes256", "latin"),
            ("ru_RU.UTF-8", "pack-zipcrypto", "cjk"), ("ja_JP.UTF-8", "infozip", "cjk"),
            ("ja_JP.UTF-8", "bsdtar-traditional", "cyrillic"), ("ja_JP.UTF-8", "pack-aes256", "latin"),
            # encrypted with the machine's ANSI bytes, as older Windows tools did
            ("ru_RU.UTF-8", "infozip-ansi", "cyrillic"), ("ja_JP.UTF-8", "bsdtar-aes256-ansi", "kana"),
            ("C.UTF-8", "infozip-ansi", "latin"),
        )
        ansi_pages = {"ru_RU.UTF-8": "cp1251", "ja_JP.UTF-8": "cp932", "C.UTF-8": "cp1252"}
        texts = gui.read_texts("en")
        for locale, maker, script in rows:
            with self.subTest(locale=locale, maker=maker, script=script):
                password = passwords[script]
                work = os.path.join(self.dir, "%s-%s-%s" % (locale[:2], maker, script))
                out = os.path.join(work, "out")
                os.makedirs(work)
                with open(os.path.join(work, "n.txt"), "wb") as f:
                    f.write(b"behind " + script.encode())
                archive = os.path.join(work, "n.zip")
                written = password
                if maker.endswith("-ansi"):
                    maker, written = maker[:-len("-ansi")], password.encode(ansi_pages[locale])
                if maker == "infozip":
                    subprocess.run(["zip", "-q", "-X", "-P", written, archive, "n.txt"], cwd=work, check=True)
                elif maker.startswith("bsdtar-"):
                    subprocess.run(["bsdtar", "--format", "zip", "--options",
                                    "zip:encryption=" + maker[len("bsdtar-"):], "--passphrase", written,
                                    "-cf", archive, "n.txt"], cwd=work, check=True)
                exe = os.path.join(work, "n.exe")
                options = ["--stub", gui.zelto.STUB, "--unattended", "--dest", gui.zelto.windows_path(out)]
                if maker.startswith("pack-"):
                    tree = os.path.join(work, "tree")
                    os.makedirs(tree)
                    shutil.copy(os.path.join(work, "n.txt"), tree)
                    gui.pack(self, tree, exe, *options, "--password", password,
                             "--encryption", maker[len("pack-"):])
                else:
                    gui.pack(self, archive, exe, *options)
                stub = gui.Stub(self, exe, env={"LANG": locale, "LC_ALL": locale})
                prompt = self.driver.wait(texts[23])
                self.driver.set_text(prompt, PASSWORD, password)
                if script in ("cjk", "kana"):
                    self.driver.screenshot(prompt, "password-" + locale[:2] + "-" + script)
                self.driver.click(prompt, IDOK)
                self.assertEqual(stub.exit_code(), 0)
                self.assertEqual(self.read(os.path.join(out, "n.txt")), b"behind " + script.encode())

    def test_unattended_cancelled_password_prompt_ends_with_9(self):
        texts = gui.read_texts("en")
        exe, out = self.password_exe("nopassword.exe", "secret")
        stub = gui.Stub(self, exe)
        prompt = self.driver.wait(texts[23])
        self.driver.click(prompt, IDCANCEL)
        self.assertEqual(stub.exit_code(), 9)
        self.assertFalse(os.path.exists(os.path.join(out, "x.txt")))

    def test_medium_prompt_completes_what_the_user_typed(self):
        texts = gui.read_texts("en")
        drive = os.path.join(self.dir, "drive-e")
        os.makedirs(drive)
        self.map_drive("e", drive)
        out = os.path.join(self.dir, "out")
        exe, archive = gui.split_executable(self, self.dir, "setup.exe", {"m.txt": "medium"},
                                            "--unattended", "--dest", gui.zelto.windows_path(out))
        first = gui.zelto.windows_path(self.dir) + "\\"
        stub = gui.Stub(self, exe)
        d = self.driver
        prompt = d.wait(texts[27])
        self.assertEqual(d.owner(prompt), 0)
        self.assertEqual(d.text(prompt, MEDIUM_PROMPT), texts[29].replace("%s", first))
        self.assertEqual(d.text(prompt, MEDIUM_FOLDER), first)
        d.screenshot(prompt, "medium-en")
        # An emptied field answers the first folder, which still lacks setup.zip.
        d.set_text(prompt, MEDIUM_FOLDER, "")
        d.click(prompt, IDOK)
        prompt = self.next_prompt(texts[27], prompt)
        self.assertEqual(d.text(prompt, MEDIUM_FOLDER), first)
        d.set_text(prompt, MEDIUM_FOLDER, "E")
        d.click(prompt, IDOK)
        prompt = self.next_prompt(texts[27], prompt)
        self.assertEqual(d.text(prompt, MEDIUM_FOLDER), "E:\\")
        shutil.copy(archive, os.path.join(drive, "setup.zip"))
        d.set_text(prompt, MEDIUM_FOLDER, "E:")
        d.click(prompt, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(out, "m.txt")), b"medium")

    def test_cancelled_medium_prompt_ends_with_9(self):
        texts = gui.read_texts("de")
        exe, _ = gui.split_executable(self, self.dir, "gone.exe", {"m.txt": "medium"}, "--unattended", "--lang", "de")
        stub = gui.Stub(self, exe)
        prompt = self.driver.wait(texts[27])
        first = gui.zelto.windows_path(self.dir) + "\\"
        self.assertEqual(self.driver.text(prompt, MEDIUM_PROMPT), texts[29].replace("%s", first))
        self.driver.screenshot(prompt, "medium-de")
        self.driver.click(prompt, IDCANCEL)
        self.assertEqual(stub.exit_code(), 9)


if __name__ == "__main__":
    unittest.main()
