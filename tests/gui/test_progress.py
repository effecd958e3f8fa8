"""The progress bar under Xvfb: the painted split at 0, 50 and 100 % with
the text inverted where the bar has passed, and the bar in a real run,
stopped half-way through an entry by the prompt for a missing volume."""
import os
import shutil
import subprocess
import unittest

import gui
from gui import IDOK, MESSAGE_BOX_TEXT

START, PROGRESS = 1, 1050
MEDIUM_PROMPT, MEDIUM_FOLDER = 1120, 1121


def colours(png, left, top, width, height):
    """The set of (r, g, b) colours in a part of a screenshot."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage",
                          "-unique-colors", "-depth", "8", "txt:-"], check=True, capture_output=True,
                         text=True).stdout
    found = set()
    for line in out.splitlines()[1:]:
        rgb = line.split("(", 1)[1].split(")", 1)[0].split(",")[:3]
        found.add(tuple(int(float(v)) for v in rgb))
    return found


class ProgressTest(gui.GuiTest, unittest.TestCase):

    def bar_shot(self, window, name):
        rect = self.driver.item_rect(window, PROGRESS)
        return self.driver.screenshot(window, name, rect), rect[2] - rect[0], rect[3] - rect[1]

    def test_bar_splits_and_inverts_its_text(self):
        exe = self.make_exe("bar.exe", {"readme.txt": "x"})
        stub = gui.Stub(self, exe)
        d = self.driver
        window = d.wait(self.main_caption(exe))
        d.show(window, PROGRESS)
        shots = {}
        for percent in (0, 50, 100):
            d.progress(window, PROGRESS, percent, "readme.txt")
            shots[percent] = self.bar_shot(window, "progress-%d" % percent)

        png, width, height = shots[0]
        middle = height // 2
        background = gui.pixel(png, width // 8, middle)
        bar = gui.pixel(shots[100][0], width // 8, middle)
        self.assertNotEqual(background, bar)
        # 0 %: no bar; 100 %: all bar; 50 %: bar on the left half only.
        self.assertEqual(gui.pixel(png, width * 7 // 8, middle), background)
        self.assertEqual(gui.pixel(shots[100][0], width * 7 // 8, middle), bar)
        self.assertEqual(gui.pixel(shots[50][0], width // 8, middle), bar)
        self.assertEqual(gui.pixel(shots[50][0], width * 7 // 8, middle), background)
        # The text is drawn in the bar colour over the background and in the
        # background colour over the bar.
        centre = (width // 3, 3, width // 3, height - 6)
        self.assertIn(bar, colours(png, *centre))
        self.assertIn(background, colours(shots[100][0], *centre))
        d.click(window, 2)
        self.assertEqual(stub.exit_code(), 0)

    def test_bar_half_way_through_an_entry_when_a_volume_is_missing(self):
        for lang in ("en", "de"):
            with self.subTest(lang=lang):
                self.half_way(lang)

    def half_way(self, lang):
        texts = gui.read_texts(lang)
        base = os.path.join(self.dir, lang)
        work = os.path.join(base, "set")
        os.makedirs(work)
        with open(os.path.join(work, "a.txt"), "w") as f:
            f.write("first")
        big = os.urandom(300000)
        with open(os.path.join(work, "big.bin"), "wb") as f:
            f.write(big)
        # Stored, in volumes of 128 KiB: big.bin starts in the first and ends in the last.
        subprocess.run(["zip", "-q", "-0", "-s", "128k", "set.zip", "a.txt", "big.bin"], cwd=work, check=True)
        exe, _ = gui.split_executable(self, base, "run.exe", {"dummy.txt": "d"}, "--lang", lang)
        shutil.copy(os.path.join(work, "set.zip"), os.path.join(base, "run.zip"))
        shutil.copy(os.path.join(work, "set.z01"), os.path.join(base, "run.z01"))
        disk2 = os.path.join(base, "disk2")
        os.makedirs(disk2)
        shutil.copy(os.path.join(work, "set.z02"), os.path.join(disk2, "run.z02"))

        stub = gui.Stub(self, exe)
        d = self.driver
        window = d.wait(self.main_caption(exe))
        d.set_text(window, 1002, gui.zelto.windows_path(os.path.join(base, "out")))
        d.click(window, START)
        prompt = d.wait(texts[27])
        self.assertEqual(d.owner(prompt), window)
        first = gui.zelto.windows_path(base) + "\\"
        self.assertEqual(d.text(prompt, MEDIUM_PROMPT), texts[28].replace("%u", "2").replace("%s", first))
        png, width, height = self.bar_shot(window, "progress-during-run-%s" % lang)
        d.screenshot(window, "main-during-run-%s" % lang)
        bar, background = gui.pixel(png, 3, height // 2), gui.pixel(png, width - 4, height // 2)
        self.assertNotEqual(bar, background)
        self.assertEqual(gui.pixel(png, width // 8, height // 2), bar)
        self.assertEqual(gui.pixel(png, width * 7 // 8, height // 2), background)
        d.set_text(prompt, MEDIUM_FOLDER, gui.zelto.windows_path(disk2))
        d.click(prompt, IDOK)
        box = d.wait(texts[50])
        self.assertEqual(d.text(box, MESSAGE_BOX_TEXT), texts[13].replace("%s", "run.exe").replace("%lu", "2"))
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(base, "out", "big.bin")), big)


if __name__ == "__main__":
    unittest.main()
