"""A dialog run of an LZMA archive under Xvfb: the bar moves through the
entry. The archive (Python's ZIP_LZMA, split by Info-ZIP zip into volumes
of 64 KiB without recompressing) has its second and third volumes each in
a folder of their own, so the run stops twice inside the LZMA entry at a
medium prompt; the bar, photographed at each stop, has moved on between
them, and the extracted entry is the original."""
import os
import random
import shutil
import subprocess
import unittest
import zipfile

import gui
from gui import IDOK

START, PROGRESS = 1, 1050
MEDIUM_FOLDER = 1121


def bar_end(png, width, height, bar):
    """The first column from the left, in the bar's middle row, that is not
    the bar's colour: how far the bar has come."""
    for x in range(2, width - 2):
        if gui.pixel(png, x, height // 2) != bar:
            return x
    return width


class LzmaProgressTest(gui.GuiTest, unittest.TestCase):

    def test_bar_moves_through_an_lzma_entry(self):
        texts = gui.read_texts("en")
        base = self.dir
        work = os.path.join(base, "set")
        os.makedirs(work)
        # Letters of a 16-letter alphabet at random: about half compresses
        # away, so the entry's data fills several volumes.
        rng = random.Random(5)
        big = bytes(rng.choice(b"abcdefghijklmnop") for _ in range(500000))
        with zipfile.ZipFile(os.path.join(work, "src.zip"), "w", zipfile.ZIP_LZMA) as z:
            z.writestr("a.txt", "first")
            z.writestr("big.txt", big)
        subprocess.run(["zip", "-q", "src.zip", "--out", "set.zip", "-s", "64k"], cwd=work, check=True)
        volumes = sorted(n for n in os.listdir(work) if n.startswith("set.z") and n != "set.zip")
        self.assertGreaterEqual(len(volumes), 3, volumes)

        exe, _ = gui.split_executable(self, base, "run.exe", {"dummy.txt": "d"})
        shutil.copy(os.path.join(work, "set.zip"), os.path.join(base, "run.zip"))
        shutil.copy(os.path.join(work, "set.z01"), os.path.join(base, "run.z01"))
        disks = []
        for number, volume in enumerate(volumes[1:3], start=2):
            disk = os.path.join(base, "disk%d" % number)
            os.makedirs(disk)
            shutil.copy(os.path.join(work, volume), os.path.join(disk, "run" + volume[3:]))
            disks.append(disk)
        # The rest beside the first volume.
        for volume in volumes[3:]:
            shutil.copy(os.path.join(work, volume), os.path.join(base, "run" + volume[3:]))

        stub = gui.Stub(self, exe)
        d = self.driver
        window = d.wait(self.main_caption(exe))
        d.set_text(window, 1002, gui.zelto.windows_path(os.path.join(base, "out")))
        d.click(window, START)
        rect = d.item_rect(window, PROGRESS)
        width, height = rect[2] - rect[0], rect[3] - rect[1]
        ends = []
        for number, disk in enumerate(disks, start=2):
            prompt = d.wait(texts[27])
            png = d.screenshot(window, "lzma-progress-volume-%d" % number, rect)
            bar = gui.pixel(png, 3, height // 2)
            ends.append(bar_end(png, width, height, bar))
            if number == 3:
                d.screenshot(window, "lzma-main-during-run")
            d.set_text(prompt, MEDIUM_FOLDER, gui.zelto.windows_path(disk))
            d.click(prompt, IDOK)
            d.gone(prompt)
        # Part of the way at the first stop, further at the second.
        self.assertLess(4, ends[0])
        self.assertLess(ends[0], ends[1])
        self.assertLess(ends[1], width - 4)
        box = d.wait(texts[50])
        d.click(box, IDOK)
        self.assertEqual(stub.exit_code(), 0)
        self.assertEqual(self.read(os.path.join(base, "out", "big.txt")), big)


if __name__ == "__main__":
    unittest.main()
