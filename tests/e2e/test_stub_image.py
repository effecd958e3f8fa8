"""The stub's image: a 32-bit GUI program of at most 111 KiB that imports
system DLLs only and carries the application manifest (common controls 6,
invoker's level)."""
import os
import re
import shutil
import subprocess
import unittest

import zelto

OBJDUMP = shutil.which("i686-w64-mingw32-objdump")
# DLLs every Windows since XP ships; statically linked runtimes add none.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll",
               "ole32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll"}
RT_MANIFEST = 0x18
# Every distributed executable carries the stub, so its size is a product
# limit: 108 KiB with the LZMA and bzip2 decoders in it, 110 KiB with the
# extraction's worker threads, 111 KiB with the ANSI form of passwords.
STUB_SIZE_LIMIT = 111 * 1024


@unittest.skipUnless(OBJDUMP and os.path.exists(zelto.STUB), "stub or objdump missing")
class StubImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run([OBJDUMP, "-p", zelto.STUB], capture_output=True,
                                     text=True, check=True).stdout
        with open(zelto.STUB, "rb") as f:
            cls.image = f.read()

    def test_i386_gui_program(self):
        self.assertIn("file format pei-i386", self.headers)
        self.assertRegex(self.headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_at_most_111_kib(self):
        self.assertLessEqual(len(self.image), STUB_SIZE_LIMIT)

    def test_imports_system_dlls_only(self):
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(set(), dlls - SYSTEM_DLLS)

    def test_manifest_resource(self):
        types = {int(t, 16) for t in re.findall(r"^0[0-9a-f]{2}   Entry: ID: 0x([0-9a-f]+)",
                                                 self.headers, re.M)}
        self.assertIn(RT_MANIFEST, types)
        self.assertRegex(self.image, rb'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"')
        self.assertIn(b'level="asInvoker"', self.image)


if __name__ == "__main__":
    unittest.main()
