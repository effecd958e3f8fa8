"""zelto-pack: the bytes it writes (stub, padding, block header, language text
in UTF-8, settings record in field order, archive), folder input, the
encryption choices, and every refusal (exit code 2, one message,
no output left behind)."""
import errno
import io
import os
import re
import shutil
import struct
import subprocess
import time
import unittest
import zipfile

import zelto

SCAN_START = 50000
HEADER = struct.Struct("<6sIII")
U32 = struct.Struct("<I")
def settings_fields():
    """The settings record's fields in file order, (name, kind, since), from
    the list the stub and the builder are built from."""
    with open(os.path.join(zelto.ROOT, "startup", "settings_fields.inc")) as f:
        rows = re.findall(r"^SETTINGS_(VALUE|TEXT)\((\w+), (\d+),", f.read(), re.M)
    return [(name, "u32" if kind == "VALUE" else "text", int(since)) for kind, name, since in rows]


FIELDS = settings_fields()
LANG = os.path.join(zelto.ROOT, "lang")


def parse(image, stub_size):
    """Splits a distributed executable into its pieces."""
    at = max(stub_size, SCAN_START)
    magic, block_id, version, length = HEADER.unpack_from(image, at)
    text = image[at + HEADER.size: at + HEADER.size + length]
    p = at + HEADER.size + length
    settings = {}
    for name, kind, since in FIELDS:
        if version < since:
            continue
        (value,) = U32.unpack_from(image, p)
        p += 4
        if kind == "text":
            settings[name] = image[p: p + value]
            p += value
        else:
            settings[name] = value
    return {"at": at, "magic": magic, "id": block_id, "version": version, "text": text,
            "settings": settings, "record_size": p - at - HEADER.size - length, "archive": image[p:]}


def lang_bytes(name):
    with open(os.path.join(LANG, name), "rb") as f:
        return f.read()


@unittest.skipUnless(os.path.exists(zelto.PACK), "zelto-pack not built")
class Pack(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.stub = self.write("stub.exe", b"MZ" + bytes(range(256)) * 4)
        self.zip = os.path.join(self.work, "in.zip")
        with zipfile.ZipFile(self.zip, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("a.txt", "alpha\n")
            z.writestr("sub/b.txt", "beta\n" * 100)
        self.out = os.path.join(self.work, "out.exe")

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def pack(self, *args, stub=True, stdin=None):
        command = [zelto.PACK] + (["--stub", self.stub] if stub else []) + list(args)
        return subprocess.run(command, capture_output=True, input=stdin, timeout=120)

    def packed(self, *args, **kwargs):
        done = self.pack(*args, **kwargs)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.out, "rb") as f:
            return f.read()

    def test_zip_input_with_every_option(self):
        # The archive holds no bin\setup.exe: the block, not the checks, is tested here.
        image = self.packed(self.zip, "-o", self.out, "--no-checks", "--dest", "%AppData%\\Zelto",
                            "--run", "bin\\setup.exe|/S",
                            "--command", "cmd|/q", "--mode", "2", "--unattended", "--offer-overwrite",
                            "--message", "Schöne Grüße\nzweite Zeile", "--caption", "Hinweis €",
                            "--style", "okcancel", "--info", "Version 1.0", "--wait", "--exit-code", "--cleanup",
                            "--cancel-exit-code", "--never-ask")
        with open(self.stub, "rb") as f:
            stub = f.read()
        self.assertEqual(image[:len(stub)], stub)
        self.assertEqual(image[len(stub):SCAN_START], bytes(SCAN_START - len(stub)))
        block = parse(image, len(stub))
        self.assertEqual((block["at"], block["magic"], block["id"], block["version"]),
                         (SCAN_START, b"KZ5SFX", 110798, 6))
        self.assertEqual(block["text"], lang_bytes("en.ini"))
        # The entries as they were; only the directory's offsets now count
        # from the executable's start, where the archive lies.
        with open(self.zip, "rb") as f:
            original = f.read()
        directory = original.index(b"PK\x01\x02")
        self.assertEqual(block["archive"][:directory], original[:directory])
        self.assertEqual(len(block["archive"]), len(original))
        archive_at = len(image) - len(original)
        with zipfile.ZipFile(io.BytesIO(image)) as z:
            self.assertEqual([i.header_offset for i in z.infolist()],
                             [archive_at + i.header_offset for i in zipfile.ZipFile(self.zip).infolist()])
            self.assertIsNone(z.testzip())
        self.assertEqual(block["settings"], {
            "mode": 2, "unusedValue1": 2, "unusedValue2": 14656,
            "messageCaption": "Hinweis €".encode("utf-8"),
            "messageText": "Schöne Grüße\nzweite Zeile".encode("utf-8"),
            "messageStyle": 2, "infoText": b"Version 1.0", "destinationFolder": b"%AppData%\\Zelto",
            "runProgram": b"bin\\setup.exe|/S", "offerOverwrite": 1, "unattended": 1, "unusedText1": b"",
            "command": b"cmd|/q", "command2": b"", "unusedText2": b"", "unusedValue3": 0, "unusedValue4": 0,
            "options": 0x1F})
        with zipfile.ZipFile(io.BytesIO(image)) as z:
            self.assertEqual(z.read("sub/b.txt"), b"beta\n" * 100)

    def test_defaults_give_the_empty_record(self):
        block = parse(self.packed(self.zip, "-o", self.out), os.path.getsize(self.stub))
        self.assertEqual(block["record_size"], 72)
        settings = block["settings"]
        self.assertEqual((settings["mode"], settings["unusedValue1"], settings["unusedValue2"]), (0, 2, 14656))
        self.assertTrue(all(settings[name] in (0, b"") for name, _, _ in FIELDS[3:]))

    def test_installer_options_set_their_bits(self):
        # wait 1, hand on the exit code 2, clean up 4, cancel exit code 8, never ask 16
        for options, bits in ((["--wait"], 0x01), (["--exit-code"], 0x03), (["--cleanup"], 0x05),
                              (["--cancel-exit-code"], 0x08), (["--never-ask"], 0x10),
                              (["--exit-code", "--cleanup"], 0x07)):
            with self.subTest(options=options):
                block = parse(self.packed(self.zip, "-o", self.out, *options), os.path.getsize(self.stub))
                self.assertEqual(block["settings"]["options"], bits)

    def test_styles_and_languages(self):
        for style, value in (("ok", 0), ("yesno", 1), ("okcancel", 2), ("plain", 3)):
            with self.subTest(style=style):
                block = parse(self.packed(self.zip, "-o", self.out, "--style", style), os.path.getsize(self.stub))
                self.assertEqual(block["settings"]["messageStyle"], value)
        block = parse(self.packed(self.zip, "-o", self.out, "--lang", "de"), os.path.getsize(self.stub))
        self.assertEqual(block["text"], lang_bytes("de.ini"))
        self.assertIn("7=I&nfo über".encode("utf-8"), block["text"])
        own = self.write("own.ini", lang_bytes("de.ini").replace(b"0=Deutsch", b"0=Eigene"))
        block = parse(self.packed(self.zip, "-o", self.out, "--lang", own), os.path.getsize(self.stub))
        self.assertIn(b"0=Eigene", block["text"])

    def test_texts_the_stub_cannot_format_are_warned_about(self):
        swapped = self.write("swapped.ini", lang_bytes("en.ini").replace(b"44=Error (%u) in %s.", b"44=%s: error %u"))
        done = self.pack(self.zip, "-o", self.out, "--lang", swapped)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"text 44 does not hold the placeholders", done.stderr)
        self.assertNotIn(b"warning", self.pack(self.zip, "-o", self.out).stderr)
        # Text 74 is optional: a file without it, as written before it existed,
        # packs without a word; one that holds it is checked like the rest.
        english = lang_bytes("en.ini")
        without = b"".join(line for line in english.splitlines(True) if not line.startswith(b"74="))
        self.assertNotEqual(without, english)
        done = self.pack(self.zip, "-o", self.out, "--lang", self.write("without74.ini", without))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn(b"warning", done.stderr)
        bare = self.write("bare74.ini", without + b"74=Stopped.\n")
        self.assertIn(b"text 74 does not hold the placeholders", self.pack(self.zip, "-o", self.out, "--lang", bare).stderr)

    def test_texts_at_their_caps_are_taken_whole(self):
        image = self.packed(self.zip, "-o", self.out, "--caption", "c" * 255, "--message", "m" * 4095,
                            "--dest", "ä" * 255, "--no-checks")  # the path check would refuse the entries
        settings = parse(image, os.path.getsize(self.stub))["settings"]
        self.assertEqual(settings["messageCaption"], b"c" * 255)
        self.assertEqual(settings["messageText"], b"m" * 4095)
        self.assertEqual(settings["destinationFolder"], "ä".encode("utf-8") * 255)  # caps count characters

    def test_long_stub_gets_no_padding(self):
        self.stub = self.write("long.exe", b"MZ" + b"\x90" * 59998)
        block = parse(self.packed(self.zip, "-o", self.out), 60000)
        self.assertEqual(block["at"], 60000)
        self.assertEqual(block["magic"], b"KZ5SFX")

    def test_default_stub_is_found_beside_the_tool(self):
        if not os.path.exists(zelto.STUB):
            self.skipTest("win32 stub not built")
        image = self.packed(self.zip, "-o", self.out, stub=False)
        with open(zelto.STUB, "rb") as f:
            stub = f.read()
        # The same stub but for its PE checksum, which is the output's own.
        (pe,) = U32.unpack_from(stub, 0x3C)
        checksum = pe + 24 + 64
        self.assertEqual(image[:checksum] + image[checksum + 4:len(stub)], stub[:checksum] + stub[checksum + 4:])

    def make_folder(self):
        folder = os.path.join(self.work, "tree")
        os.makedirs(os.path.join(folder, "sub", "deeper"))
        os.makedirs(os.path.join(folder, "empty"))
        files = {"readme.txt": b"read me\n", "sub/data.bin": bytes(range(256)) * 64,
                 "sub/deeper/note.txt": b"x" * 5000}
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        return folder, files

    def test_folder_input_is_zipped(self):
        folder, files = self.make_folder()
        for options, method in (((), zipfile.ZIP_DEFLATED), (("--store",), zipfile.ZIP_STORED),
                                (("--level", "9"), zipfile.ZIP_DEFLATED)):
            with self.subTest(options=options):
                image = self.packed(folder, "-o", self.out, *options)
                with zipfile.ZipFile(io.BytesIO(image)) as z:
                    self.assertEqual(sorted(z.namelist()),
                                     sorted(list(files) + ["empty/", "sub/", "sub/deeper/"]))
                    for name, data in files.items():
                        self.assertEqual(z.read(name), data)
                        info = z.getinfo(name)
                        # A file that deflate would not make smaller is stored.
                        expected = method if info.compress_size < info.file_size else zipfile.ZIP_STORED
                        self.assertEqual(info.compress_type, expected, name)
                    self.assertEqual(z.getinfo("sub/data.bin").compress_type, method)
                # The offsets count from the executable's start: no warning.
                done = subprocess.run(["unzip", "-tqq", self.out], capture_output=True)
                self.assertEqual((done.returncode, done.stdout + done.stderr), (0, b""))

    def test_texts_and_names_in_any_script(self):
        # Texts are UTF-8 whatever their script; an old
        # language file in Windows-1252 is converted; a non-ASCII name is
        # stored in UTF-8 with bit 11, a plain one as it is.
        cyrillic = "Привет"
        image = self.packed(self.zip, "-o", self.out, "--info", "Ωmega 世界 😀", "--dest",
                            "%AppData%\\" + cyrillic)
        settings = parse(image, os.path.getsize(self.stub))["settings"]
        self.assertEqual(settings["infoText"], "Ωmega 世界 😀".encode("utf-8"))
        self.assertEqual(settings["destinationFolder"], ("%AppData%\\" + cyrillic).encode("utf-8"))
        old = self.write("old.ini", lang_bytes("de.ini").decode("utf-8").encode("cp1252"))
        block = parse(self.packed(self.zip, "-o", self.out, "--lang", old), os.path.getsize(self.stub))
        self.assertEqual(block["text"], lang_bytes("de.ini"))

        folder = os.path.join(self.work, "scripts")
        names = ["plain.txt", cyrillic + "/файл.txt", "ελληνικά.txt", "世界/日本.txt", "😀.txt"]
        for name in names:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(name.encode("utf-8"))
        with zipfile.ZipFile(io.BytesIO(self.packed(folder, "-o", self.out))) as z:
            for name in names:
                info = z.getinfo(name)
                self.assertEqual(z.read(info), name.encode("utf-8"))
                self.assertEqual(bool(info.flag_bits & 0x800), not name.isascii(), name)

    def test_empty_folder_gives_an_empty_archive(self):
        empty = os.path.join(self.work, "nothing")
        os.makedirs(empty)
        image = self.packed(empty, "-o", self.out)
        with zipfile.ZipFile(io.BytesIO(image)) as z:
            self.assertEqual(z.namelist(), [])

    def seven_zip(self, *args):
        return subprocess.run(["7z"] + list(args), capture_output=True, text=True, timeout=120)

    def test_encryption_choices(self):
        folder, _ = self.make_folder()
        for kind, method in (("aes256", "AES-256"), ("aes192", "AES-192"), ("aes128", "AES-128"),
                             ("zipcrypto", "ZipCrypto")):
            with self.subTest(kind=kind):
                done = self.pack(folder, "-o", self.out, "--password", "Geheim1", "--encryption", kind)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn(b"Geheim1", done.stdout + done.stderr)
                listing = self.seven_zip("l", "-slt", "-pGeheim1", self.out).stdout
                self.assertIn(method, listing)
                self.assertEqual(self.seven_zip("t", "-pGeheim1", self.out).returncode, 0)
                self.assertNotEqual(self.seven_zip("t", "-pwrong", self.out).returncode, 0)

    def test_password_from_a_file_or_standard_input(self):
        folder, _ = self.make_folder()
        password_file = self.write("pw.txt", b"FromFile\nsecond line ignored\n")
        for args, stdin, password in (
                (("--password-file", password_file), None, "FromFile"),
                (("--password", "-"), b"FromStdin\r\n", "FromStdin")):
            with self.subTest(args=args):
                done = self.pack(folder, "-o", self.out, *args, stdin=stdin)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn(password.encode(), done.stdout + done.stderr)
                self.assertEqual(self.seven_zip("t", "-p" + password, self.out).returncode, 0)
                listing = self.seven_zip("l", "-slt", "-p" + password, self.out).stdout
                self.assertIn("AES-256", listing)

    def test_language_file_with_a_byte_order_mark(self):
        with open(os.path.join(LANG, "de.ini"), "rb") as f:
            own = self.write("bom.ini", b"\xef\xbb\xbf" + f.read())
        block = parse(self.packed(self.zip, "-o", self.out, "--lang", own), os.path.getsize(self.stub))
        self.assertEqual(block["text"], lang_bytes("de.ini"))

    def open_fifo_writer(self, fifo, proc, bound=60.0):
        """Opens the FIFO for writing once proc has opened it for reading."""
        deadline = time.monotonic() + bound
        while True:
            try:
                return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:  # ENXIO: no reader yet
                    raise
            self.assertIsNone(proc.poll(), "zelto-pack ended before reading its password")
            self.assertLess(time.monotonic(), deadline, "zelto-pack never opened the password file")
            time.sleep(0.05)

    def test_command_line_password_is_blanked_in_the_process_list(self):
        folder, _ = self.make_folder()
        fifo = os.path.join(self.work, "pw.fifo")
        os.mkfifo(fifo)
        # The run waits on the FIFO for its password (the last password option
        # wins), while the first one is still in its argument list.
        proc = subprocess.Popen([zelto.PACK, "--stub", self.stub, folder, "-o", self.out,
                                 "--password", "VisibleSecret", "--password-file", fifo],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            writer = self.open_fifo_writer(fifo, proc)
            with open("/proc/%d/cmdline" % proc.pid, "rb") as f:
                cmdline = f.read()
            os.write(writer, b"FifoSecret\n")
            os.close(writer)
            out, err = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertNotIn(b"VisibleSecret", cmdline)
        self.assertIn(b"--password-file", cmdline)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(self.seven_zip("t", "-pFifoSecret", self.out).returncode, 0)

    def test_refusals(self):
        def lang_with(old, new):
            self.lang_files = getattr(self, "lang_files", 0) + 1
            return self.write("bad%d.ini" % self.lang_files, lang_bytes("en.ini").replace(old, new, 1))
        missing_key = lang_with(b"\n5=&Install", b"\n")
        three = lang_with(b"This archive was signed by %s", b"This archive was signed by")
        no_description = lang_with(b"0=English", b"0=")
        huge = self.write("huge.ini", lang_bytes("en.ini") + b"[pad]\n" + b"p" * 70000 + b"\n")
        carrying = self.write("carrying.exe", b"MZ" + bytes(SCAN_START) + b"KZ5SFX" +
                              struct.pack("<III", 110798, 5, 10) + b"z" * 40)
        not_exe = self.write("notexe.bin", b"\x7fELF" + bytes(100))
        not_zip = self.write("notzip.zip", b"just text")
        folder = os.path.join(self.work, "folder")
        os.makedirs(folder)
        cases = [
            (("missing.zip",), "input not found"),
            ((self.zip, "--bogus"), "unknown option '--bogus'"),
            ((self.zip, "--style", "loud"), "unknown message style 'loud'"),
            ((self.zip, "--encryption", "rot13", "--password", "x"), "unknown encryption"),
            ((self.zip, "--caption", "c" * 256), "--caption is 256 characters long"),
            ((self.zip, "--message", "m" * 4096), "--message is 4096 characters long"),
            ((self.zip, "--dest", "d" * 256), "--dest is 256 characters long"),
            ((self.zip, "--run", "ü" * 256), "--run is 256 characters long"),
            ((self.zip, "--mode", "x"), "--mode needs a number"),
            ((self.zip, "--lang", missing_key), "key 5 of section [data] is missing or empty"),
            ((self.zip, "--lang", three), "text 34 must hold exactly four %s, it holds 3"),
            ((self.zip, "--lang", no_description), "key 0 of section [description] is missing or empty"),
            ((self.zip, "--lang", huge), "more than 65535"),
            ((self.zip, "--lang", "fr"), "cannot read the language file fr (give en, de or a file)"),
            ((self.zip, "--stub", carrying), "already carries a configuration block"),
            ((self.zip, "--stub", not_exe), "not a Windows executable"),
            ((not_zip,), "not a ZIP archive"),
            ((self.zip, "--password", "x"), "apply only to a folder input"),
            ((folder, "--encryption", "aes128"), "--encryption needs --password"),
            ((folder, "--password", "-"), "the password is empty"),
        ]
        before = sorted(os.listdir(self.work))
        for args, phrase in cases:
            with self.subTest(args=args[1:] or args):
                done = self.pack(*(list(args) + ["-o", self.out]), stdin=b"")
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(phrase, done.stderr.decode("utf-8", "replace"))
                self.assertFalse(os.path.exists(self.out))
        self.assertEqual(sorted(os.listdir(self.work)), before)  # no temporary files left either
        done = self.pack(self.zip)
        self.assertEqual((done.returncode, b"no output given" in done.stderr), (2, True))


if __name__ == "__main__":
    unittest.main()
