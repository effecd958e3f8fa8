"""--icon, --version-info, --manifest and --title in the packed copy of the
stub, read back with tools the project did not write (icoutils' wrestool,
Python's pefile); the branded executable, then signed, still extracts under
wine; the stub on disk is left as it was."""
import hashlib
import os
import shutil
import struct
import subprocess
import unittest

import zelto
from test_signing import OSSLSIGNCODE, OPENSSL, SYSTEM_PYTHON, make_chain, pe_checksums

WRESTOOL = shutil.which("wrestool")
CONVERT = "/usr/bin/convert"
VERSION = {"FileDescription": "Acme Tool Setup", "ProductName": "Acme Tool", "CompanyName": "Acme Ltd",
           "FileVersion": "2.5.1.17", "ProductVersion": "2.5", "LegalCopyright": "© 2026 Acme",
           "OriginalFilename": "acme-setup.exe"}
READ_BACK = r"""
import json, sys, pefile
p = pefile.PE(sys.argv[1])
strings = {}
for info in p.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
fixed = p.VS_FIXEDFILEINFO[0]
manifest = ""
for entry in p.DIRECTORY_ENTRY_RESOURCE.entries:
    if entry.id == 24:
        data = entry.directory.entries[0].directory.entries[0].data.struct
        manifest = p.get_data(data.OffsetToData, data.Size).decode()
print(json.dumps({"strings": strings, "file": [fixed.FileVersionMS, fixed.FileVersionLS],
                  "product": [fixed.ProductVersionMS, fixed.ProductVersionLS], "manifest": manifest}))
"""


def icon_images(data):
    """(width, height, image bytes) of every image of an .ico file."""
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((width, height, data[offset:offset + size]))
    return images


@unittest.skipUnless(WRESTOOL and os.path.exists(CONVERT) and os.path.exists(zelto.PACK) and
                     os.path.exists(zelto.STUB), "wrestool, ImageMagick or the built tools missing")
class Branding(unittest.TestCase):
    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.source = os.path.join(self.work, "dist")
        os.makedirs(os.path.join(self.source, "bin"))
        self.files = {"readme.txt": b"branded\r\n", "bin/tool.dat": bytes(range(256)) * 20}
        for name, data in self.files.items():
            with open(os.path.join(self.source, *name.split("/")), "wb") as f:
                f.write(data)
        self.icon = os.path.join(self.work, "acme.ico")
        pictures = []
        for size, colour in ((16, "red"), (32, "blue"), (48, "green")):
            picture = os.path.join(self.work, "%d.png" % size)
            subprocess.run([CONVERT, "-size", "%dx%d" % (size, size), "xc:" + colour, picture], check=True)
            pictures.append(picture)
        subprocess.run([CONVERT] + pictures + [self.icon], check=True)

    def pack(self, *options, name="setup.exe"):
        out = os.path.join(self.work, name)
        version = [a for k, v in VERSION.items() for a in ("--version-info", "%s=%s" % (k, v))]
        done = subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--icon", self.icon] + version +
                              ["--manifest", "requireAdministrator", "--title", "Acme Tool %s", *options,
                               self.source, "-o", out], capture_output=True, timeout=120)
        self.assertEqual(0, done.returncode, done.stderr)
        return out

    def test_resources_read_back_and_the_stub_is_untouched(self):
        with open(zelto.STUB, "rb") as f:
            stub_before = hashlib.sha256(f.read()).hexdigest()
        exe = self.pack()
        with open(zelto.STUB, "rb") as f:
            self.assertEqual(stub_before, hashlib.sha256(f.read()).hexdigest())

        # The main icon, the first icon group, holds every image of the file.
        listing = subprocess.run([WRESTOOL, "-l", exe], capture_output=True, text=True, check=True).stdout
        groups = sorted(int(line.split("--name=")[1].split()[0]) for line in listing.splitlines()
                        if "--type=14" in line)
        icon = subprocess.run([WRESTOOL, "-x", "--type=14", "--name=%d" % groups[0], exe],
                              capture_output=True, check=True).stdout
        with open(self.icon, "rb") as f:
            self.assertEqual(icon_images(f.read()), icon_images(icon))
        # The stub's other icons (its prompts) are still there.
        self.assertEqual(3, len(groups))

        done = subprocess.run([SYSTEM_PYTHON, "-c", READ_BACK, exe], capture_output=True, text=True, check=True)
        import json
        back = json.loads(done.stdout)
        self.assertEqual(VERSION, back["strings"])
        self.assertEqual([(2 << 16) | 5, (1 << 16) | 17], back["file"])
        self.assertEqual([(2 << 16) | 5, 0], back["product"])
        self.assertIn('requestedExecutionLevel level="requireAdministrator"', back["manifest"])
        self.assertIn('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', back["manifest"])
        stored, computed = pe_checksums(exe)
        self.assertEqual(computed, stored)
        # The caption is the main dialog's text in the block.
        with open(exe, "rb") as f:
            self.assertIn(b'\n52="Acme Tool %s"', f.read())

    def test_refusals(self):
        not_icon = os.path.join(self.work, "not.ico")
        with open(not_icon, "wb") as f:
            f.write(b"GIF89a not an icon")
        out = os.path.join(self.work, "refused.exe")
        for options, message in [
                (["--icon", not_icon], "the icon %s is not an .ico file" % not_icon),
                (["--icon", os.path.join(self.work, "missing.ico")],
                 "cannot read the icon " + os.path.join(self.work, "missing.ico")),
                (["--version-info", "FileVersion=one"], "--version-info FileVersion needs a version such as 1.2.3.4"),
                (["--title", "100% sure"], "--title may hold '%' only as %s (the executable's file name)")]:
            with self.subTest(options=options):
                done = subprocess.run([zelto.PACK, "--stub", zelto.STUB, *options, self.source, "-o", out],
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(2, done.returncode)
                self.assertEqual(["zelto-pack: error: " + message], done.stderr.splitlines())
                self.assertFalse(os.path.exists(out))

    @unittest.skipUnless(OSSLSIGNCODE and OPENSSL, "osslsigncode or openssl missing")
    def test_branded_then_signed_extracts_under_wine(self):
        dest = os.path.join(self.work, "out")
        exe = self.pack("--unattended", "--dest", zelto.windows_path(dest))
        keys = os.path.join(self.work, "keys")
        os.makedirs(keys)
        chain, key, root = make_chain(keys)
        signed = os.path.join(self.work, "signed.exe")
        subprocess.run([OSSLSIGNCODE, "sign", "-certs", chain, "-key", key, "-in", exe, "-out", signed],
                       check=True, capture_output=True, timeout=120)
        verify = subprocess.run([OSSLSIGNCODE, "verify", "-CAfile", root, "-in", signed], capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(0, verify.returncode, verify.stdout)
        self.assertEqual(0, zelto.run_wine([signed], cwd=self.work).returncode)
        for name, data in self.files.items():
            with open(os.path.join(dest, *name.split("/")), "rb") as f:
                self.assertEqual(data, f.read())


if __name__ == "__main__":
    unittest.main()
