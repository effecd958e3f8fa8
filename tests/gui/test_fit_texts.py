"""Every dialog fits its texts: the main dialog and the three prompts
(replace, password, medium) in English, German, Russian, Japanese and a
language of overlong texts. The driver measures each item's text in the
dialog font, as the item draws it, against the room the item gives it: no
text may need more. No two visible items overlap, and every one lies inside
the dialog, which stays on the screen; the overlong texts make every dialog
grow. Each dialog is saved as fit-<dialog>-<language>.png. (The templates'
own layout with the English and German texts is tests/gui/test_layout.py.)"""
import os
import unittest

import gui
import languages

LANGUAGES = ("en", "de", "ru", "ja", "long")
FILES = {"readme.txt": "Read me.\r\n", "bin/tool.bat": "@echo off\r\n"}
START, CANCEL, PROGRESS = 1, 2, 1050
SCREEN = (1280, 1024)  # tests/gui/run's display


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class FitTextsTest(gui.GuiTest, unittest.TestCase):

    def setUp(self):
        # Before the driver starts, which measures in the linked font too.
        gui.link_cjk_font(self)
        super().setUp()

    def check_fits(self, window):
        """Every text against its item's room, no overlaps, all inside; gives
        the client area's (width, height)."""
        d = self.driver
        _, _, width, height = d.place(window, 0)
        visible = []
        for item, (_, state) in d.items(window).items():
            if not state.visible:
                continue
            place = d.place(window, item)
            self.assertTrue(0 <= place[0] and 0 <= place[1] and place[2] <= width and place[3] <= height,
                            "item %d at %r outside %dx%d" % (item, place, width, height))
            visible.append((item, place))
            answer = d.ask("fit %d %d" % (window, item)).split()
            if answer[1] == "none" or not state.text:
                continue
            need_w, need_h, room_w, room_h = map(int, answer[1:])
            self.assertLessEqual(need_w, room_w, "item %d %r is cut across" % (item, state.text))
            self.assertLessEqual(need_h, room_h, "item %d %r is cut below" % (item, state.text))
        for i, (a, place_a) in enumerate(visible):
            for b, place_b in visible[i + 1:]:
                self.assertFalse(overlap(place_a, place_b), "items %d %r and %d %r overlap" % (a, place_a, b, place_b))
        left, top, right, bottom = d.rect(window)
        self.assertTrue(left >= 0 and top >= 0 and right <= SCREEN[0] and bottom <= SCREEN[1], (left, top, right, bottom))
        return width, height

    def check_dialog(self, exe, caption, name, lang, exit_code, cwd=None):
        stub = gui.Stub(self, exe, cwd=cwd)
        window = self.driver.wait(caption)
        size = self.check_fits(window)
        if name == "main":
            # The bar, hidden until a run, grows with the dialog: it ends
            # where the column of buttons ends, as in the template.
            self.assertEqual(self.driver.place(window, PROGRESS)[2], self.driver.place(window, START)[2])
        self.driver.screenshot(window, "fit-%s-%s" % (name, lang))
        if lang == "en":
            self.english_sizes[name] = size
        if lang == "long":
            # Every long dialog has wider buttons than the English one.
            english = self.english_sizes[name]
            self.assertTrue(size[0] > english[0] and size[1] >= english[1], (name, size, english))
        self.driver.click(window, CANCEL)
        self.assertEqual(stub.exit_code(), exit_code)

    def test_every_dialog_in_every_language(self):
        self.english_sizes = {}
        for lang in LANGUAGES:
            with self.subTest(lang=lang):
                source, texts = languages.language(self.dir, lang)
                main = self.make_exe("main-%s.exe" % lang, FILES, "--lang", source, "--run", "bin\\tool.bat",
                                     "--offer-overwrite")
                self.check_dialog(main, texts[52].replace("%s", os.path.basename(main)), "main", lang, 0)
                prompts = self.prompt_exes(lang, source, entry="secret-notes.txt")
                for (exe, caption), name in zip(prompts, ("replace", "password", "medium")):
                    self.check_dialog(exe, texts[caption], name, lang, 9, cwd=self.dir)


if __name__ == "__main__":
    unittest.main()
