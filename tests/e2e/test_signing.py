"""A publisher signs after packing: one, two and three nested Authenticode
signatures over a chain of three 4096-bit certificates (made here with
openssl) verify with osslsigncode, and the signed executable still extracts
every file under wine and tests clean with zelto-unpack, however large the
certificate table behind the archive. zelto-pack refuses a signed stub and
writes a PE checksum a tool of its own reckoning agrees with."""
import os
import shutil
import subprocess
import tempfile
import unittest

import zelto

OSSLSIGNCODE = shutil.which("osslsigncode")
OPENSSL = shutil.which("openssl")
# Debian's pefile lives in the system interpreter's packages.
SYSTEM_PYTHON = "/usr/bin/python3"
CA_EXTENSIONS = """[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
[leaf]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
"""
# A long description in every signature, as release pipelines write, takes
# three nested signatures well past the 16 KB an end record may trail by.
DESCRIPTION = "Zelto test publisher, release build of the example tool. " * 30
FILES = {"readme.txt": b"read me\r\n" * 40, "bin/tool.dat": bytes(range(256)) * 300, "docs/empty.txt": b""}


def make_chain(folder):
    """Root, intermediate and signing certificate, 4096-bit RSA each.
    Gives (chain file with leaf first, leaf key, root certificate)."""
    def openssl(*args):
        subprocess.run([OPENSSL] + list(args), cwd=folder, check=True, capture_output=True, timeout=120)
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write(CA_EXTENSIONS)
    openssl("req", "-x509", "-newkey", "rsa:4096", "-nodes", "-keyout", "root.key", "-out", "root.pem",
            "-days", "30", "-subj", "/CN=Zelto Test Root", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, issuer, section in [("mid", "root", "ca"), ("leaf", "mid", "leaf")]:
        openssl("req", "-newkey", "rsa:4096", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=Zelto Test " + name)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey", issuer + ".key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "30", "-extfile", "ext.cnf",
                "-extensions", section)
    chain = os.path.join(folder, "chain.pem")
    with open(chain, "wb") as out:
        for name in ("leaf", "mid", "root"):
            with open(os.path.join(folder, name + ".pem"), "rb") as f:
                out.write(f.read())
    return chain, os.path.join(folder, "leaf.key"), os.path.join(folder, "root.pem")


def pe_checksums(path):
    """(stored, computed) PE checksum by Python's pefile."""
    done = subprocess.run([SYSTEM_PYTHON, "-c", "import pefile,sys; p=pefile.PE(sys.argv[1]); "
                           "print(p.OPTIONAL_HEADER.CheckSum, p.generate_checksum())", path],
                          capture_output=True, text=True, timeout=120, check=True)
    return tuple(int(v) for v in done.stdout.split())


def certificate_table(path):
    """(offset, size) of the security directory, by pefile."""
    done = subprocess.run([SYSTEM_PYTHON, "-c", "import pefile,sys; p=pefile.PE(sys.argv[1], fast_load=True); "
                           "d=p.OPTIONAL_HEADER.DATA_DIRECTORY[4]; print(d.VirtualAddress, d.Size)", path],
                          capture_output=True, text=True, timeout=120, check=True)
    return tuple(int(v) for v in done.stdout.split())


@unittest.skipUnless(OSSLSIGNCODE and OPENSSL and os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB),
                     "osslsigncode, openssl or the built tools missing")
class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="zelto-e2e-keys-")
        cls.chain, cls.key, cls.root = make_chain(cls.keys.name)

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def setUp(self):
        self.work = zelto.temp_dir(self)
        self.source = os.path.join(self.work, "dist")
        zelto.write_tree(self.source, FILES)

    def pack(self, *options, stub=zelto.STUB, name="setup.exe"):
        out = os.path.join(self.work, name)
        return out, subprocess.run([zelto.PACK, "--stub", stub, *options, self.source, "-o", out],
                                   capture_output=True, text=True, timeout=120)

    def sign(self, source, target, nest):
        done = subprocess.run([OSSLSIGNCODE, "sign"] + (["-nest"] if nest else []) +
                              ["-certs", self.chain, "-key", self.key, "-n", DESCRIPTION,
                               "-in", source, "-out", target], capture_output=True, text=True, timeout=120)
        self.assertEqual(0, done.returncode, done.stdout + done.stderr)

    def test_one_two_and_three_nested_signatures_extract(self):
        dest = os.path.join(self.work, "out")
        exe, done = self.pack("--unattended", "--dest", zelto.windows_path(dest))
        self.assertEqual(0, done.returncode, done.stderr)
        unsigned_size = os.path.getsize(exe)
        previous = exe
        for count in (1, 2, 3):
            with self.subTest(signatures=count):
                signed = os.path.join(self.work, "signed%d.exe" % count)
                self.sign(previous, signed, nest=count > 1)
                previous = signed
                offset, size = certificate_table(signed)
                self.assertEqual(os.path.getsize(signed), offset + size)
                if count == 3:
                    self.assertGreater(size, 16384)
                verify = subprocess.run([OSSLSIGNCODE, "verify", "-CAfile", self.root, "-in", signed],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual(0, verify.returncode, verify.stdout + verify.stderr)
                self.assertIn("Number of verified signatures: %d" % count, verify.stdout)
                tested = subprocess.run([zelto.UNPACK, "test", signed], capture_output=True, text=True,
                                        timeout=120)
                self.assertEqual(0, tested.returncode, tested.stderr)
                # the files and their two folders
                self.assertIn("%d entries tested, no errors" % (len(FILES) + 2), tested.stdout)
                shutil.rmtree(dest, ignore_errors=True)
                self.assertEqual(0, zelto.run_wine([signed], cwd=self.work).returncode)
                for name, data in FILES.items():
                    with open(os.path.join(dest, *name.split("/")), "rb") as f:
                        self.assertEqual(data, f.read(), name)
        self.assertGreater(os.path.getsize(previous), unsigned_size)

    def test_a_signed_stub_is_refused(self):
        signed_stub = os.path.join(self.work, "signed-stub.exe")
        self.sign(zelto.STUB, signed_stub, nest=False)
        out, done = self.pack(stub=signed_stub)
        self.assertEqual(2, done.returncode)
        self.assertEqual(["zelto-pack: error: the stub %s is signed; sign after packing, never before" % signed_stub],
                         done.stderr.splitlines())
        self.assertFalse(os.path.exists(out))
        self.assertEqual([], [n for n in os.listdir(self.work) if n.startswith(".")])

    def test_pe_checksum_of_the_output(self):
        # Outputs of even and odd length: a last odd byte is a word of its own.
        for extra in (b"", b"x"):
            with self.subTest(extra=extra):
                with open(os.path.join(self.source, "odd.bin"), "wb") as f:
                    f.write(extra)
                exe, done = self.pack()
                self.assertEqual(0, done.returncode, done.stderr)
                stored, computed = pe_checksums(exe)
                self.assertNotEqual(0, stored)
                self.assertEqual(computed, stored)
        self.assertNotEqual(pe_checksums(zelto.STUB)[0], stored)


if __name__ == "__main__":
    unittest.main()
