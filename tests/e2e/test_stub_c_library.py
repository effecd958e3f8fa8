"""The C functions the stub carries instead of the C runtime
(ui/c_library_win32.cpp), checked under wine on their edge cases by a
program built with them and kernel32 alone, as the stub is
(c_library_check_win32.cpp)."""
import os
import shutil
import subprocess
import unittest

import zelto

HERE = os.path.dirname(os.path.abspath(__file__))
HAVE_MINGW = shutil.which("i686-w64-mingw32-g++") is not None


@unittest.skipUnless(HAVE_MINGW, "needs mingw-w64")
class StubCLibraryTest(unittest.TestCase):

    def test_each_function_gives_the_c_library_answers(self):
        program = os.path.join(zelto.temp_dir(self), "c_library_check.exe")
        # The stub's flags for that file: for size, without the compiler's
        # own knowledge of these functions.
        subprocess.run(["i686-w64-mingw32-g++", "-std=c++17", "-Os", "-fno-builtin", "-fno-tree-loop-distribute-patterns",
                        "-nostartfiles", "-nodefaultlibs", "-Wl,-e,_CLibraryCheckStart@0", "-I", zelto.ROOT,
                        "-o", program, os.path.join(HERE, "c_library_check_win32.cpp"),
                        os.path.join(zelto.ROOT, "ui", "c_library_win32.cpp"), "-lkernel32", "-lgcc"],
                       check=True, timeout=120)
        run = zelto.run_wine([program])
        self.assertEqual((run.returncode, run.stdout.decode(errors="replace")), (0, ""))


if __name__ == "__main__":
    unittest.main()
