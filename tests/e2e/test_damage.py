"""Damaged archives made by a real tool: every truncation and a set of bit
flips of a small Info-ZIP archive end with an exit code of the result-code
table within a timeout, never by a signal, and leave only files whose
content is exactly one of the archive's files."""
import os
import subprocess
import unittest

import zelto

# Exit codes ExitCodeFor can give.
RESULT_EXIT_CODES = {0, 3, 4, 5, 6, 7, 8, 9}
RUN_TIMEOUT = 30
# A shared wine prefix busy with other tests can stall a start for a while.
WINE_RUN_TIMEOUT = 120

FILES = {
    "a.txt": b"alpha " * 30,
    "sub/b.txt": b"".join(b"%d bottles on the wall\n" % i for i in range(60)),
    "sub/deeper/c.bin": bytes((i * 97) & 0xFF for i in range(700)),
    "d.txt": b"delta\n",
}


def make_archive(folder):
    tree = os.path.join(folder, "tree")
    for name, data in FILES.items():
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    archive = os.path.join(folder, "small.zip")
    subprocess.run(["zip", "-q", "-r", "-X", "-9", archive, "."], cwd=tree, check=True,
                   capture_output=True)
    with open(archive, "rb") as f:
        return f.read()


extracted_files = zelto.files_below


class DamageChecks:
    def run_unpack(self, archive, out):
        raise NotImplementedError

    def check(self, data, label):
        folder = zelto.temp_dir(self)
        archive = os.path.join(folder, "damaged.zip")
        with open(archive, "wb") as f:
            f.write(data)
        out = os.path.join(folder, "out")
        try:
            proc = self.run_unpack(archive, out)
        except subprocess.TimeoutExpired:
            self.fail("%s: no end within the timeout" % label)
        self.assertIn(proc.returncode, RESULT_EXIT_CODES,
                      "%s: %s" % (label, proc.stderr.decode(errors="replace")))
        contents = set(FILES.values())
        for name, content in extracted_files(out).items():
            self.assertIn(content, contents, "%s: %s holds what no entry held" % (label, name))

    def damaged_versions(self, step):
        pristine = make_archive(zelto.temp_dir(self))
        for length in range(0, len(pristine), step):
            yield pristine[:length], "truncated to %d" % length
        for offset in range(0, len(pristine), step):
            flipped = bytearray(pristine)
            flipped[offset] ^= 1 << (offset % 8)
            yield bytes(flipped), "bit %d of byte %d" % (offset % 8, offset)

    def test_truncations_and_bit_flips(self):
        for data, label in self.damaged_versions(self.STEP):
            self.check(data, label)


@unittest.skipUnless(os.path.exists(zelto.UNPACK), "native zelto-unpack not built")
class NativeDamage(DamageChecks, unittest.TestCase):
    STEP = 1  # every truncation, one flip per byte

    def run_unpack(self, archive, out):
        return subprocess.run([zelto.UNPACK, "extract", "-d", out, archive], capture_output=True,
                              timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)


@unittest.skipUnless(os.path.exists(zelto.UNPACK_EXE), "win32 zelto-unpack not built")
class WineDamage(DamageChecks, unittest.TestCase):
    STEP = 29  # a sample: every wine start costs a good part of a second

    def run_unpack(self, archive, out):
        return zelto.run_wine([zelto.UNPACK_EXE, "extract", "-d", zelto.windows_path(out),
                               zelto.windows_path(archive)], timeout=WINE_RUN_TIMEOUT,
                              stdin=subprocess.DEVNULL)


if __name__ == "__main__":
    unittest.main()
