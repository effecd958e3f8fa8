"""Project files: zelto-pack --project FILE.ini under the command line, and
zelto-unpack settings, whose output packs the same configuration block
again, natively and as zelto-unpack.exe under wine, and through
zelto-pack.exe under wine."""
import os
import re
import struct
import subprocess
import unittest

import zelto

SCAN_START = 50000
BLOCK_MAGIC = b"KZ5SFX" + struct.pack("<I", 110798)
WIN64_PACK = zelto.PACK_EXE


def config_block(image):
    """The configuration block's bytes: header, language text and settings
    record, up to the archive's first local header."""
    at = image.index(BLOCK_MAGIC, SCAN_START)
    return image[at:image.index(b"PK\x03\x04", at)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB), "zelto-pack or the stub not built")
class ProjectFile(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.dist = os.path.join(self.work, "product", "dist")
        os.makedirs(os.path.join(self.dist, "bin"))
        with open(os.path.join(self.dist, "bin", "setup.exe"), "wb") as f:
            f.write(b"MZ setup")
        with open(os.path.join(self.dist, "readme.txt"), "w") as f:
            f.write("hello\n")

    def pack(self, *args, cwd=None):
        return subprocess.run([zelto.PACK, "--stub", zelto.STUB, *args], capture_output=True, text=True,
                              cwd=cwd or self.work, timeout=120)

    def write(self, relative, text):
        path = os.path.join(self.work, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def export(self, exe, folder, wine=False):
        if wine:
            done = zelto.run_wine([zelto.UNPACK_EXE, "settings", zelto.windows_path(exe), "-o",
                                   zelto.windows_path(folder)])
        else:
            done = subprocess.run([zelto.UNPACK, "settings", exe, "-o", folder], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def test_settings_export_packs_the_same_block(self):
        # Every option that reaches the block, texts that need quoting and
        # escapes, a language file of its own and a title; the branding
        # options only change the stub's resources.
        lang = read(os.path.join(zelto.ROOT, "lang", "de.ini")).decode("utf-8")
        lang_file = self.write("own-lang.ini", lang.replace("[data]", "[data]\n; Übersetzung"))
        first = os.path.join(self.work, "first.exe")
        done = self.pack("--lang", lang_file, "--dest", "%Programs%\\Wérk Tool", "--run", "bin\\setup.exe|/S /D=x",
                         "--command", "cmd|/q", "--mode", "2", "--unattended", "--offer-overwrite",
                         "--message", " Zeile eins\n\tzwei \"drei\" \\n ", "--caption", "Hinweis €",
                         "--style", "okcancel", "--info", "C:\\Tools ; # [x]", "--exit-code", "--cleanup",
                         "--cancel-exit-code", "--never-ask", "--title", "Wérk %s",
                         "--version-info", "FileVersion=2.5.1.0", "--manifest", "requireAdministrator",
                         self.dist, "-o", first)
        self.assertEqual(done.returncode, 0, done.stderr)
        exported = os.path.join(self.work, "exported")
        done = self.export(first, exported)
        self.assertEqual(done.stderr, b"")
        self.assertEqual(sorted(os.listdir(exported)), ["first.ini", "first.lang.ini"])
        project = read(os.path.join(exported, "first.ini")).decode("utf-8")
        self.assertIn("message = \" Zeile eins\\n\\tzwei \\\"drei\\\" \\\\n \"\n", project)
        self.assertIn("dest = %Programs%\\Wérk Tool\n", project)

        # Packed from another folder: the project's paths count from its own.
        again = os.path.join(self.work, "again.exe")
        done = self.pack("--project", os.path.join(exported, "first.ini"), self.dist, "-o", again, cwd="/")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(config_block(read(again)), config_block(read(first)))

        # zelto-pack.exe packs the same block from them.
        if os.path.exists(WIN64_PACK):
            on_windows = os.path.join(self.work, "windows.exe")
            done = zelto.run_wine([WIN64_PACK, "--stub", zelto.windows_path(zelto.STUB), "--project",
                                   zelto.windows_path(os.path.join(exported, "first.ini")),
                                   zelto.windows_path(self.dist), "-o", zelto.windows_path(on_windows)])
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(config_block(read(on_windows)), config_block(read(first)))

        # zelto-unpack.exe writes the same two files.
        if os.path.exists(zelto.UNPACK_EXE):
            under_wine = os.path.join(self.work, "wine")
            self.export(first, under_wine, wine=True)
            for name in ("first.ini", "first.lang.ini"):
                self.assertEqual(read(os.path.join(under_wine, name)), read(os.path.join(exported, name)), name)

    def test_command_line_overrides_the_project(self):
        self.write("product/tool.ini", "\n".join([
            "; the product's packing", "[zelto-pack]", "input = dist", "output = out/tool.exe",
            "dest = %Temp%\\from-project", "run = bin\\setup.exe", "unattended = yes", "offer-overwrite = no",
            "[version-info]", "ProductName = Tool", ""]))
        project = os.path.join(self.work, "product", "tool.ini")
        os.makedirs(os.path.join(self.work, "product", "out"))
        done = self.pack("--project", project, cwd="/")
        self.assertEqual(done.returncode, 0, done.stderr)
        packed = read(os.path.join(self.work, "product", "out", "tool.exe"))
        self.assertTrue(b"%Temp%\\from-project" in config_block(packed))
        # The string table entry: key, its terminator and padding, value (UTF-16).
        self.assertTrue(re.search(re.escape("ProductName".encode("utf-16-le")) + rb"(?:\0\0)+" +
                                  re.escape("Tool".encode("utf-16-le")), packed), "version information from the project")

        # INPUT, -o and --dest of the command line win over the project's.
        other = os.path.join(self.work, "other")
        os.makedirs(other)
        with open(os.path.join(other, "only.txt"), "w") as f:
            f.write("x")
        out = os.path.join(self.work, "cli.exe")
        done = self.pack("--project", project, "--no-checks", "--dest", "D:\\cli", other, "-o", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        block = config_block(read(out))
        self.assertTrue(b"D:\\cli" in block and b"from-project" not in block)
        listing = subprocess.run([zelto.UNPACK, "list", out], capture_output=True, text=True).stdout
        self.assertIn("only.txt", listing)
        self.assertNotIn("readme.txt", listing)

    def test_mistakes_in_the_file_name_file_and_line(self):
        out = os.path.join(self.work, "never.exe")
        cases = [
            ("unknown key", "[zelto-pack]\ndest = x\ncolour = red\n", 3, "unknown key 'colour'"),
            ("key twice", "[zelto-pack]\ndest = a\n\ndest = b\n", 4, "given twice (first on line 2)"),
            ("bad number", "[zelto-pack]\nmode = two\n", 2, "mode needs a number"),
            ("bad style", "[zelto-pack]\nstyle = loud\n", 2, "unknown message style 'loud'"),
            ("bad flag", "[zelto-pack]\nunattended = maybe\n", 2, "unattended takes yes or no"),
            ("bad escape", "[zelto-pack]\ndest = \"C:\\Tools\"\n", 2, "unknown escape \\T"),
            ("open quote", "[zelto-pack]\nmessage = \"hello\n", 2, "without its closing quote"),
            ("unknown section", "[zelto-pack]\ndest = a\n[colours]\n", 3, "unknown section [colours]"),
            ("outside a section", "dest = a\n", 1, "before the first section"),
            ("version key twice", "[version-info]\nFileVersion = 1.0\nFileVersion = 2.0\n", 3, "given twice"),
            ("unknown property", "[version-info]\nColour = red\n", 2, "unknown key 'Colour'"),
            ("password in clear", "[zelto-pack]\npassword = hunter2\n", 2, "no password in the clear"),
            ("command-line option", "[zelto-pack]\nproject = other.ini\n", 2, "belongs on the command line"),
        ]
        for name, text, line, message in cases:
            with self.subTest(name):
                path = self.write("bad.ini", text)
                done = self.pack("--project", path, self.dist, "-o", out)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertIn(f"{path}:{line}: ", done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(out))

    def test_record_no_option_gives_is_exported_with_a_warning(self):
        # Unused fields set by another builder: the export says which fields
        # a pack from it cannot give back, and still writes the files.
        exe = os.path.join(self.work, "foreign.exe")
        done = self.pack("--dest", "C:\\x", "--no-checks", self.dist, "-o", exe)
        self.assertEqual(done.returncode, 0, done.stderr)
        image = bytearray(read(exe))
        at = image.index(BLOCK_MAGIC, SCAN_START)
        (text_length,) = struct.unpack_from("<I", image, at + 14)
        record = at + 18 + text_length
        struct.pack_into("<I", image, record + 4, 7)  # unusedValue1
        with open(exe, "wb") as f:
            f.write(image)
        folder = os.path.join(self.work, "exported")
        done = self.export(exe, folder)
        self.assertIn(b"warning: packing from the project file gives another settings record", done.stderr)
        self.assertIn(b"unusedValue1", done.stderr)
        self.assertIn("dest = C:\\x\n", read(os.path.join(folder, "foreign.ini")).decode())

    def test_version_5_block_is_exported_in_utf8(self):
        # A version-5 block: texts in the ANSI page, no option bits at the end.
        exe = os.path.join(self.work, "old.exe")
        done = self.pack("--dest", "C:\\x", "--no-checks", self.dist, "-o", exe)
        self.assertEqual(done.returncode, 0, done.stderr)
        image = bytearray(read(exe))
        at = image.index(BLOCK_MAGIC, SCAN_START)
        struct.pack_into("<I", image, at + 10, 5)
        (text_length,) = struct.unpack_from("<I", image, at + 14)
        record = at + 18 + text_length
        dest = image.index(b"C:\\x", record)
        image[dest:dest + 4] = b"C:\\\xe9"  # é in Windows-1252
        options = image.index(b"PK\x03\x04", record) - 4
        del image[options:options + 4]
        with open(exe, "wb") as f:
            f.write(image)
        folder = os.path.join(self.work, "exported")
        done = self.export(exe, folder)
        self.assertIn(b"the block is version 5, zelto-pack writes version 6", done.stderr)
        self.assertIn("dest = C:\\é\n", read(os.path.join(folder, "old.ini")).decode("utf-8"))

    def test_executable_without_a_block(self):
        done = subprocess.run([zelto.UNPACK, "settings", zelto.STUB, "-o", os.path.join(self.work, "x")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("no configuration block", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "x")))


if __name__ == "__main__":
    unittest.main()
