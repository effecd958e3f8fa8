"""The four dialog templates as the stub shows them: every item's place and
size in dialog units, converted with the base units that the dialog's client
size gives, and the styles that matter (no system menu on the
main dialog, hidden password characters, horizontal scrolling, literal '&'
in the replace question). Icon items are left out of the places: a static
icon takes the size of its icon. With the English and the German texts the
templates' layout stays to the pixel where every text fits. Two German
texts do not: the destination label "Zielordner:" is wider than its 33
units, and the last-medium prompt needs three lines where its item holds
two and a half; each grows into the free room beside and below it and
moves nothing else."""
import os
import unittest

import gui

WS_SYSMENU, WS_CAPTION, WS_BORDER, DS_MODALFRAME = 0x00080000, 0x00C00000, 0x00800000, 0x80
WS_EX_CLIENTEDGE = 0x200
ES_PASSWORD, ES_AUTOHSCROLL = 0x20, 0x80
BS_TYPEMASK, BS_AUTOCHECKBOX, BS_DEFPUSHBUTTON = 0x0F, 0x03, 0x01
SS_TYPEMASK, SS_ICON, SS_NOPREFIX = 0x1F, 0x03, 0x80

# id: (x, y, w, h); id 0 is the client area.
MAIN = {0: (0, 0, 236, 98), 1001: (7, 7, 167, 20), 1006: (7, 29, 33, 8), 1002: (7, 39, 151, 12),
        1005: (161, 39, 14, 12), 1003: (7, 56, 145, 8), 1004: (7, 67, 170, 10), 1050: (7, 81, 222, 11),
        1: (179, 7, 50, 14), 2: (179, 24, 50, 14), 1010: (179, 41, 50, 14), 9: (179, 58, 50, 14)}
PASSWORD = {0: (0, 0, 232, 74), 1140: (36, 7, 189, 24), 1141: (7, 36, 37, 8), 1142: (46, 34, 179, 12),
            1: (122, 53, 50, 14), 2: (175, 53, 50, 14)}
MEDIUM = {0: (0, 0, 219, 55), 1120: (7, 7, 145, 22), 1121: (7, 35, 138, 13), 1: (162, 7, 50, 14),
          2: (162, 24, 50, 14)}
REPLACE = {0: (0, 0, 280, 141), 1101: (41, 10, 222, 22), 1106: (41, 35, 180, 10), 1103: (79, 51, 194, 18),
           1107: (41, 75, 180, 10), 1105: (79, 91, 194, 18), 1: (64, 120, 50, 14), 1108: (117, 120, 50, 14),
           7: (170, 120, 50, 14), 2: (223, 120, 50, 14)}


class LayoutTest(gui.GuiTest, unittest.TestCase):

    def check_places(self, window, table, grown=()):
        # The dialog manager turns units into pixels as MulDiv(v, base, 4)
        # across and MulDiv(v, base, 8) down, rounded, for the place and the
        # size each.
        def pixels(units, base, per):
            return (units * base + per // 2) // per
        _, _, width, height = self.driver.place(window, 0)
        bases_x = [b for b in range(4, 20) if pixels(table[0][2], b, 4) == width]
        bases_y = [b for b in range(8, 40) if pixels(table[0][3], b, 8) == height]
        self.assertTrue(bases_x and bases_y, "client area %dx%d" % (width, height))
        bx, by = bases_x[0], bases_y[0]
        for item, (x, y, w, h) in table.items():
            left, top = pixels(x, bx, 4), pixels(y, by, 8)
            expected = (left, top, left + pixels(w, bx, 4), top + pixels(h, by, 8))
            place = self.driver.place(window, item)
            if item in grown:
                # Only its right and bottom edges move, and only outwards.
                self.assertEqual(place[:2], expected[:2], "item %d" % item)
                self.assertTrue(place[2] >= expected[2] and place[3] >= expected[3], "item %d: %r" % (item, place))
                self.assertNotEqual(place, expected, "item %d" % item)
            else:
                self.assertEqual(place, expected, "item %d" % item)

    def check_edit(self, window, item, password=False):
        style, ex = self.driver.style(window, item)
        self.assertTrue(style & ES_AUTOHSCROLL, item)
        self.assertTrue(style & WS_BORDER or ex & WS_EX_CLIENTEDGE, item)
        self.assertEqual(bool(style & ES_PASSWORD), password, item)

    def test_main_dialog(self):
        for lang, grown in (("en", ()), ("de", (1006,))):
            with self.subTest(lang=lang):
                exe = self.make_exe("layout-%s.exe" % lang, {"a.txt": "a"}, "--offer-overwrite", "--run", "a.txt",
                                    "--lang", lang)
                stub = gui.Stub(self, exe)
                d = self.driver
                window = d.wait(gui.read_texts(lang)[52].replace("%s", os.path.basename(exe)))
                self.check_places(window, MAIN, grown)
                style, _ = d.style(window)
                self.assertEqual(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), WS_CAPTION | DS_MODALFRAME)
                self.check_edit(window, 1002)
                for box in (1003, 1004):
                    self.assertEqual(d.style(window, box)[0] & BS_TYPEMASK, BS_AUTOCHECKBOX)
                d.click(window, 2)
                self.assertEqual(stub.exit_code(), 0)

    def test_prompts(self):
        d = self.driver
        for lang in ("en", "de"):
            texts = gui.read_texts(lang)
            for (exe, caption), table in zip(self.prompt_exes(lang, lang), (REPLACE, PASSWORD, MEDIUM)):
                with self.subTest(lang=lang, caption=texts[caption]):
                    stub = gui.Stub(self, exe, cwd=self.dir)
                    prompt = d.wait(texts[caption])
                    self.check_places(prompt, table, (1120,) if lang == "de" and table is MEDIUM else ())
                    self.assertTrue(d.style(prompt)[0] & WS_SYSMENU)
                    self.assertEqual(d.style(prompt, 1)[0] & BS_TYPEMASK, BS_DEFPUSHBUTTON)
                    if table is REPLACE:
                        for item in (1101, 1103, 1105, 1106, 1107):
                            self.assertTrue(d.style(prompt, item)[0] & SS_NOPREFIX, item)
                        for item in (1102, 1104, 1109):
                            self.assertEqual(d.style(prompt, item)[0] & SS_TYPEMASK, SS_ICON, item)
                    elif table is PASSWORD:
                        self.check_edit(prompt, 1142, password=True)
                    else:
                        self.check_edit(prompt, 1121)
                    d.click(prompt, 2)
                    self.assertEqual(stub.exit_code(), 9)


if __name__ == "__main__":
    unittest.main()
