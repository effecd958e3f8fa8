"""The library search of the stub: its import table names kernel32 alone,
and every library its process loads comes from the system folder, even with
a copy planted beside the packed executable under each name the process is
seen to load (tests/e2e/planted_libraries.py), all native-first in wine. An
unattended run that starts nothing loads no library beyond kernel32. The GUI
layer repeats this for a dialog run (tests/gui/test_library_search.py)."""
import os
import re
import shutil
import subprocess
import unittest
import uuid
import zipfile

import planted_libraries
import zelto
from started_program import HAVE_MINGW, WithStartedProgram

OBJDUMP = shutil.which("i686-w64-mingw32-objdump")
EXIT_CODE = 42


@unittest.skipUnless(OBJDUMP and os.path.exists(zelto.STUB), "stub or objdump missing")
class StubImportsTest(unittest.TestCase):

    def test_the_import_table_names_kernel32_alone(self):
        headers = subprocess.run([OBJDUMP, "-p", zelto.STUB], capture_output=True, text=True, check=True).stdout
        self.assertEqual([name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)], ["kernel32.dll"])


@unittest.skipUnless(HAVE_MINGW, "needs mingw-w64")
class LibrarySearchTest(WithStartedProgram, unittest.TestCase):

    def setUp(self):
        self.dir = zelto.temp_dir(self)
        work = os.path.join(self.dir, "work")
        os.mkdir(work)
        self.dll, self.loader = planted_libraries.build(work)
        self.downloads = os.path.join(self.dir, "downloads")
        os.mkdir(self.downloads)
        planted_libraries.plant(self.dll, self.downloads)
        self.env = zelto.wine_env({"WINEDLLOVERRIDES": planted_libraries.overrides(), "WINEDEBUG": "+loaddll"})

    def run_traced(self, exe):
        """Runs exe from the downloads folder; gives its exit code and the
        modules its process loaded. The trace goes to a file, not a pipe,
        which a started program would inherit and hold open."""
        trace = os.path.join(self.dir, "trace.log")
        with open(trace, "wb") as out:
            code = subprocess.run([zelto.WINE_RUN, exe], cwd=self.downloads, env=self.env, timeout=120,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=out).returncode
        with open(trace, encoding="utf-8", errors="replace") as f:
            return code, planted_libraries.loaded_by(f.read(), os.path.basename(exe))

    def pack(self, *options, files=None):
        archive = os.path.join(self.dir, "payload.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("readme.txt", "hello\r\n")
            for name, data in (files or {}).items():
                z.writestr(name, data)
        return zelto.pack_unattended(self, archive, os.path.join(self.downloads, "setup.exe"), *options)

    def test_a_program_that_restricts_nothing_runs_every_planted_library(self):
        # Without this the tests below could pass on overrides that never bite.
        loader = shutil.copy(self.loader, self.downloads)
        run = zelto.run_wine([loader, *(name + ".dll" for name in planted_libraries.NAMES)],
                             env=self.env, cwd=self.downloads)
        self.assertEqual(planted_libraries.markers(self.downloads), sorted(planted_libraries.NAMES), run.stderr)

    def test_an_unattended_run_loads_no_library_beyond_kernel32(self):
        # Into the temporary folder (a placeholder the kernel answers),
        # removed again afterwards, and into its own folder.
        temporary = "%Temp%\\zelto-library-search-" + uuid.uuid4().hex
        for options in (("--dest", temporary, "--cleanup"), ()):
            with self.subTest(options=options):
                code, modules = self.run_traced(self.pack(*options))
                self.assertEqual(code, 0)
                self.assertEqual(os.path.isfile(os.path.join(self.downloads, "readme.txt")), not options)
                self.assertEqual(sorted(planted_libraries.base_name(m) for m in modules), ["kernel32", "kernelbase"])
                planted_libraries.assert_from_the_system(self, modules, self.downloads)

    def test_an_unattended_run_that_starts_a_program_loads_the_shell_from_the_system(self):
        # A placeholder destination (the shell's folder lookup) and a program
        # started through the shell, waited for, its exit code handed on.
        report = os.path.join(self.dir, "report")
        os.mkdir(report)
        run = "tool.exe|--report %s --exit %d" % (zelto.windows_path(report), EXIT_CODE)
        destination = "%AppData%\\zelto-library-search-" + uuid.uuid4().hex
        exe = self.pack("--dest", destination, "--run", run, "--exit-code", "--cleanup",
                        files={"tool.exe": self.program_bytes})
        code, modules = self.run_traced(exe)
        self.assertEqual(code, EXIT_CODE)
        self.assertTrue(os.path.isfile(os.path.join(report, "ended.txt")), os.listdir(report))
        self.assertIn("shell32", {planted_libraries.base_name(m) for m in modules})
        planted_libraries.assert_from_the_system(self, modules, self.downloads)

    def test_zelto_unpack_runs_no_planted_library_it_does_not_import(self):
        # zelto-unpack.exe imports the system libraries as any program does;
        # what it must not run are those loaded by name once it runs.
        folder = os.path.join(self.dir, "tools")
        os.mkdir(folder)
        planted_libraries.plant(self.dll, folder, planted_libraries.ON_DEMAND)
        shutil.copy(self.pack(), folder)
        unpack = shutil.copy(zelto.UNPACK_EXE, folder)
        env = zelto.wine_env({"WINEDLLOVERRIDES": planted_libraries.overrides(planted_libraries.ON_DEMAND)})
        listed = zelto.run_wine([unpack, "list", "setup.exe"], env=env, cwd=folder)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(planted_libraries.markers(folder), [])


if __name__ == "__main__":
    unittest.main()
