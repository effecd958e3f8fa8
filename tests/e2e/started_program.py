"""The program that installer tests pack and have the stub start
(started_program_win32.cpp), built with mingw once per test class."""
import os
import shutil
import subprocess
import tempfile

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "started_program_win32.cpp")
HAVE_MINGW = shutil.which("i686-w64-mingw32-g++") is not None


class WithStartedProgram:
    """Mixed into a unittest.TestCase: cls.program (its path, named tool.exe)
    and cls.program_bytes."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tools = tempfile.mkdtemp(prefix="zelto-started-program-")
        cls.program = os.path.join(cls.tools, "tool.exe")
        subprocess.run(["i686-w64-mingw32-g++", "-O2", "-static", "-o", cls.program, SOURCE], check=True,
                       timeout=300)
        with open(cls.program, "rb") as f:
            cls.program_bytes = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tools, ignore_errors=True)
        super().tearDownClass()
