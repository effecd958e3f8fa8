"""scripts/release: the release packages unpacked into an empty folder work
there without the build tree (a private mount namespace hides it and the
source's lang/): the Linux tools pack and list, a CMake project of the
test's own packs a folder with find_package(Zelto) and zelto_add_sfx and
the staged install tree with cpack -G External, and both executables
extract under wine; zelto-pack.exe from the Windows zip packs under wine
and its zelto-unpack.exe lists what it packed."""
import os
import shutil
import subprocess
import tarfile
import unittest
import zipfile

import zelto

UNSHARE = shutil.which("unshare")
WIN64_PACK = zelto.PACK_EXE

SAMPLE_CMAKE = """cmake_minimum_required(VERSION 3.20)
project(zelto_sample VERSION 2.0 LANGUAGES NONE)
find_package(Zelto 1 REQUIRED)
zelto_add_sfx(sample_setup NAME sample-setup.exe FOLDER payload PROJECT setup.ini ARGS --unattended)
install(DIRECTORY payload/ DESTINATION .)
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${ZELTO_CPACK_EXTERNAL_SCRIPT}")
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_ZELTO_PROJECT "${CMAKE_CURRENT_SOURCE_DIR}/cpack.ini")
set(CPACK_PACKAGE_FILE_NAME sample-cpack)
include(CPack)
"""


def can_hide_folders():
    if not UNSHARE or os.geteuid() != 0:
        return False
    done = subprocess.run([UNSHARE, "-m", "sh", "-c", "mount -t tmpfs none /mnt"], capture_output=True)
    return done.returncode == 0


def tool_version():
    done = subprocess.run([zelto.PACK, "--version"], capture_output=True, text=True, check=True)
    return done.stdout.split()[-1]


@unittest.skipUnless(os.path.exists(zelto.PACK) and os.path.exists(zelto.STUB) and shutil.which("cmake"),
                     "needs the built tools, the stub and cmake")
class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = zelto.temp_dir_for_class(cls)
        cls.packages = os.path.join(cls.work, "packages")
        cls.made = subprocess.run([os.path.join(zelto.ROOT, "scripts", "release"), "--no-build", cls.packages],
                                  capture_output=True, text=True, timeout=300)
        cls.version = tool_version()

    def package(self, system, suffix):
        return os.path.join(self.packages, f"zelto-{self.version}-{system}-x86_64.{suffix}")

    def unpacked(self, system, suffix, opener):
        """Unpacks a package into an empty folder of its own: (that folder,
        the package's top folder in it)."""
        root = os.path.join(self.work, system)
        os.makedirs(root)
        with opener(self.package(system, suffix)) as archive:
            archive.extractall(root)
        return root, os.path.join(root, f"zelto-{self.version}-{system}-x86_64")

    def run_hidden(self, script):
        """script in sh, with the build tree and the source's lang/ hidden
        when this machine allows it."""
        hidden = [zelto.BUILD, os.path.join(zelto.ROOT, "lang")] if can_hide_folders() else []
        prefix = "".join(f"mount -t tmpfs none '{path}' && " for path in hidden)
        command = [UNSHARE, "-m", "sh", "-ec", prefix + script] if hidden else ["sh", "-ec", script]
        done = subprocess.run(command, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout

    def payload(self, folder):
        os.makedirs(os.path.join(folder, "sub"))
        with open(os.path.join(folder, "sub", "hello.txt"), "wb") as f:
            f.write(b"hello from the release\r\n")
        with open(os.path.join(folder, "empty.txt"), "wb"):
            pass

    def extracts_under_wine(self, exe, dest):
        done = zelto.run_wine([exe])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(zelto.files_below(dest), {"sub/hello.txt": b"hello from the release\r\n", "empty.txt": b""})

    def test_packages_hold_the_tools_data_and_documents(self):
        self.assertTrue(os.path.exists(self.package("linux", "tar.gz")), self.made.stderr)
        common = {"README.md", "LICENSE", "share/zelto/zelto-stub.exe", "share/zelto/lang/en.ini",
                  "share/zelto/lang/de.ini", "lib/cmake/Zelto/ZeltoConfig.cmake",
                  "lib/cmake/Zelto/ZeltoConfigVersion.cmake", "lib/cmake/Zelto/ZeltoCPackExternal.cmake"}
        with tarfile.open(self.package("linux", "tar.gz")) as tar:
            top = f"zelto-{self.version}-linux-x86_64/"
            names = {m.name[len(top):] for m in tar.getmembers() if m.isfile()}
        self.assertEqual(names, common | {"bin/zelto-pack", "bin/zelto-unpack"})
        if not os.path.exists(WIN64_PACK):
            self.assertEqual(self.made.returncode, 1)
            self.assertIn("the Windows package is not made", self.made.stderr)
            return
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        with zipfile.ZipFile(self.package("windows", "zip")) as z:
            top = f"zelto-{self.version}-windows-x86_64/"
            names = {n[len(top):] for n in z.namelist() if not n.endswith("/")}
            self.assertIsNone(z.testzip())
        self.assertEqual(names, common | {"bin/zelto-pack.exe", "bin/zelto-unpack.exe"})

    def test_linux_package_packs_lists_and_builds_with_cmake(self):
        root, prefix = self.unpacked("linux", "tar.gz", tarfile.open)
        source = os.path.join(root, "project")
        self.payload(os.path.join(source, "payload"))
        dest_tool, dest_cmake, dest_cpack = (os.path.join(root, name) for name in ("out-tool", "out-cmake", "out-cpack"))
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(SAMPLE_CMAKE)
        for name, dest, extra in (("setup.ini", dest_cmake, ""), ("cpack.ini", dest_cpack, "unattended = yes\n")):
            with open(os.path.join(source, name), "w") as f:
                f.write(f"[zelto-pack]\ndest = {zelto.windows_path(dest)}\n{extra}")
        build = os.path.join(root, "build")
        listing = self.run_hidden(f"""
            '{prefix}/bin/zelto-pack' --lang de --unattended --dest '{zelto.windows_path(dest_tool)}' \\
                '{source}/payload' -o '{root}/tool.exe'
            '{prefix}/bin/zelto-unpack' list '{root}/tool.exe'
            cmake -S '{source}' -B '{build}' -DCMAKE_PREFIX_PATH='{prefix}' >/dev/null
            cmake --build '{build}' >/dev/null
            cd '{build}' && cpack -G External >/dev/null
            """)
        self.assertIn("sub\\hello.txt", listing)
        self.extracts_under_wine(os.path.join(root, "tool.exe"), dest_tool)
        self.extracts_under_wine(os.path.join(build, "sample-setup.exe"), dest_cmake)
        self.extracts_under_wine(os.path.join(build, "sample-cpack.exe"), dest_cpack)

    @unittest.skipUnless(os.path.exists(WIN64_PACK), "zelto-pack.exe not built (build/win64)")
    def test_windows_package_packs_under_wine(self):
        root, prefix = self.unpacked("windows", "zip", zipfile.ZipFile)
        self.payload(os.path.join(root, "payload"))
        dest = os.path.join(root, "out")
        exe = os.path.join(root, "setup.exe")
        done = zelto.run_wine([os.path.join(prefix, "bin", "zelto-pack.exe"), "--unattended", "--dest",
                               zelto.windows_path(dest), zelto.windows_path(os.path.join(root, "payload")),
                               "-o", zelto.windows_path(exe)])
        self.assertEqual(done.returncode, 0, done.stderr)
        done = zelto.run_wine([os.path.join(prefix, "bin", "zelto-unpack.exe"), "list", zelto.windows_path(exe)])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"sub\\hello.txt", done.stdout)
        self.extracts_under_wine(exe, dest)


if __name__ == "__main__":
    unittest.main()
