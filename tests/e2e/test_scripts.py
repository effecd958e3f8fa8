"""Names and paths in every script, under wine in the default locale and in a
Russian and a Japanese one (ANSI and OEM pages 1252/437, 1251/866, 932/932,
checked at the start): archives with UTF-8 names in Cyrillic, Greek, CJK and
emoji from Python's zipfile and from 7z, and archives whose names Info-ZIP zip
stored in the OEM page, extract with every name as the peers give it,
natively, with zelto-unpack.exe and behind the stub, and names the ANSI page
would have merged stay apart; a packed executable started from a folder the
ANSI page cannot name, extracting below %AppData% of a user whose profile
folder it cannot name either, starts its program there; a path of 300
characters below the destination extracts on win32."""
import os
import shutil
import subprocess
import time
import unittest
import zipfile

import zelto

HERE = os.path.dirname(os.path.abspath(__file__))

# Per locale: the environment wine starts in, and the pages it then reports.
# Each is a UTF-8 locale on the Linux side, so wine reads the command line's
# arguments as UTF-8.
LOCALES = {
    "default": ({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}, (1252, 437)),
    "ru": ({"LANG": "ru_RU.UTF-8", "LC_ALL": "ru_RU.UTF-8"}, (1251, 866)),
    "ja": ({"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}, (932, 932)),
}

# Flagged UTF-8 names; "世界" and "日本" both became "__" in the ANSI page.
UTF8_NAMES = [
    "plain.txt",
    "Привет/файл.txt",
    "Привет/другой файл.txt",
    "ελληνικά/Ωμέγα.txt",
    "世界.txt",
    "日本.txt",
    "中文/漢字テスト.txt",
    "😀.txt",
    "emoji 🎉/🚀 launch.txt",
]

# Names Info-ZIP stores as the bytes it is given, without a flag, in each
# locale's own OEM page. "表" and "ソ" end in 0x5C, a backslash on its own.
OEM_NAMES = {
    "default": ("cp437", ["café.txt", "naïve/über.txt", "Ωmega.txt"]),
    "ru": ("cp866", ["Привет.txt", "папка/Файл.txt"]),
    "ja": ("cp932", ["日本語.txt", "表/ソフト.txt"]),
}

REG_SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
PROFILE = "Łukasz Пётр"  # neither page 1252 nor 932 holds it
PROGRAM_WAIT_S = 60


def content(name):
    return name.encode("utf-8") * 2


tree_of = zelto.files_below


def python_zip(path, names):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n in names:
            z.writestr(n, content(n))
    return path


def seven_zip(path, names, work):
    tree = os.path.join(work, "7z-tree")
    for n in names:
        os.makedirs(os.path.dirname(os.path.join(tree, n)), exist_ok=True)
        with open(os.path.join(tree, n), "wb") as f:
            f.write(content(n))
    subprocess.run(["7z", "a", "-tzip", "-bd", "-y", path, "."], cwd=tree, capture_output=True, check=True,
                   env=dict(os.environ, LC_ALL="C.UTF-8"))
    return path


def info_zip_oem(path, page, names, work):
    """Info-ZIP zip over files named by their bytes in the OEM page."""
    tree = os.path.join(work.encode(), b"oem-tree-" + page.encode())
    for n in names:
        target = os.path.join(tree, n.encode(page))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(content(n))
    subprocess.run(["zip", "-q", "-r", "-X", path, "."], cwd=tree, capture_output=True, check=True,
                   env=dict(os.environ, LC_ALL="C"))
    return path


@unittest.skipUnless(os.path.exists(zelto.UNPACK_EXE) and os.path.exists(zelto.STUB), "win32 tree not built")
class Scripts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = zelto.temp_dir_for_class(cls)
        cls.report_exe = os.path.join(cls.work, "report.exe")
        subprocess.run(["i686-w64-mingw32-g++", "-O2", "-static", "-municode", "-mwindows", "-o", cls.report_exe,
                        os.path.join(HERE, "start_report_win32.cpp")], check=True, timeout=120)
        probe = os.path.join(cls.work, "pages.exe")
        subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-x", "c", "-o", probe, "-"], check=True, timeout=120,
                       input=b'#include <windows.h>\n#include <stdio.h>\n'
                             b'int main(void){printf("%u %u", GetACP(), GetOEMCP());return 0;}\n')
        cls.pages = {}
        for key, (env, _) in LOCALES.items():
            done = zelto.run_wine([probe], env=zelto.wine_env(env))
            cls.pages[key] = tuple(int(v) for v in done.stdout.split())

    def env(self, locale):
        return zelto.wine_env(LOCALES[locale][0])

    made_archives = {}

    def archives(self, locale):
        """(what, path, {name: bytes} the peers give) for the locale's archives, made once."""
        if locale in self.made_archives:
            return self.made_archives[locale]
        folder = os.path.join(self.work, locale)
        os.makedirs(folder, exist_ok=True)
        page, oem = OEM_NAMES[locale]
        expected_utf8 = {n: content(n) for n in UTF8_NAMES}
        made = [
            ("zipfile", python_zip(os.path.join(folder, "python.zip"), UTF8_NAMES), expected_utf8),
            ("7z", seven_zip(os.path.join(folder, "7z.zip"), UTF8_NAMES, folder), expected_utf8),
            ("zip " + page, info_zip_oem(os.path.join(folder, "oem.zip"), page, oem, folder),
             {n: content(n) for n in oem}),
        ]
        self.made_archives[locale] = made
        return made

    maxDiff = None

    def fresh(self, *parts):
        path = os.path.join(self.work, *parts)
        shutil.rmtree(path, ignore_errors=True)
        return path

    def test_wine_reports_the_locales_pages(self):
        for key, (_, pages) in LOCALES.items():
            self.assertEqual(self.pages[key], pages, key)

    def test_peers_agree_on_the_names(self):
        # The references: zipfile reads the UTF-8 names and the OEM names in
        # page 437; 7z extracts the UTF-8 names alike. (Natively 7z and unzip
        # leave the OEM bytes of an archive made on Unix as they are.)
        for what, path, expected in self.archives("default"):
            with self.subTest(what):
                with zipfile.ZipFile(path) as z:
                    self.assertEqual(sorted(i.filename for i in z.infolist() if not i.is_dir()), sorted(expected))
                if what.startswith("zip "):
                    continue
                out = self.fresh("peer-" + what)
                subprocess.run(["7z", "x", "-y", "-o" + out, path], capture_output=True, check=True,
                               env=dict(os.environ, LC_ALL="C.UTF-8"))
                self.assertEqual(tree_of(out), expected)

    def test_names_natively(self):
        # Natively the OEM page is 437 whatever the locale.
        for locale in ("default", "ru", "ja"):
            page, names = OEM_NAMES[locale]
            for what, path, expected in self.archives(locale):
                if what == "zip " + page:
                    # A 0x5C byte is a backslash there, which separates folders.
                    expected = {n.encode(page).decode("cp437").replace("\\", "/").replace("//", "/"): content(n)
                                for n in names}
                with self.subTest(locale=locale, archive=what):
                    out = self.fresh("native-" + locale + "-" + what)
                    done = subprocess.run([zelto.UNPACK, "extract", "-d", out, path], capture_output=True)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(tree_of(out), expected)

    def test_names_under_wine_in_each_locale(self):
        for locale in LOCALES:
            for what, path, expected in self.archives(locale):
                with self.subTest(locale=locale, archive=what, way="zelto-unpack.exe"):
                    # Arguments beyond the ANSI page reach it whole, and it lists in UTF-8.
                    out = self.fresh("unpack-" + locale + "-" + what, "вывод 出力 😀")
                    listing = zelto.run_wine([zelto.UNPACK_EXE, "list", zelto.windows_path(path)], env=self.env(locale))
                    self.assertEqual(listing.returncode, 0, listing.stderr)
                    for name in expected:
                        self.assertIn(" " + name.replace("/", "\\") + "\r\n", listing.stdout.decode("utf-8"))
                    done = zelto.run_wine([zelto.UNPACK_EXE, "extract", "-d", zelto.windows_path(out),
                                           zelto.windows_path(path)], env=self.env(locale))
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(tree_of(out), expected)
                with self.subTest(locale=locale, archive=what, way="stub"):
                    out = self.fresh("stub-" + locale + "-" + what)
                    exe = os.path.join(self.work, locale + "-" + what.replace(" ", "-") + ".exe")
                    subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", "--dest",
                                    zelto.windows_path(out), path, "-o", exe], check=True, capture_output=True)
                    done = zelto.run_wine([exe], env=self.env(locale), cwd=self.work)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(tree_of(out), expected)

    def test_a_path_of_300_characters_below_the_destination(self):
        folders = "/".join("d%02d" % i + "x" * 56 for i in range(5)) + "/"
        name = folders + "f" * (300 - len(folders) - 4) + ".txt"
        archive = python_zip(os.path.join(self.work, "long.zip"), [name])
        exe = os.path.join(self.work, "long.exe")
        out_stub = self.fresh("long-stub")
        subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", "--dest", zelto.windows_path(out_stub),
                        archive, "-o", exe], check=True, capture_output=True)
        self.assertEqual(zelto.run_wine([exe], cwd=self.work).returncode, 0)
        self.assertEqual(tree_of(out_stub), {name: content(name)})
        out_unpack = self.fresh("long-unpack")
        done = zelto.run_wine([zelto.UNPACK_EXE, "extract", "-d", zelto.windows_path(out_unpack),
                               zelto.windows_path(archive)])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(tree_of(out_unpack), {name: content(name)})

    def set_app_data(self, windows_folder):
        subprocess.run([zelto.WINE_RUN, "reg", "add", REG_SHELL_FOLDERS, "/v", "AppData", "/t", "REG_EXPAND_SZ",
                        "/d", windows_folder, "/f"], env=zelto.wine_env({"LC_ALL": "C.UTF-8"}),
                       capture_output=True, check=True, timeout=120)

    def test_started_from_a_folder_and_into_app_data_beyond_the_ansi_page(self):
        prefix = zelto.wine_env()["WINEPREFIX"]
        profile = os.path.join(prefix, "drive_c", "users", PROFILE)
        os.makedirs(os.path.join(profile, "AppData", "Roaming"), exist_ok=True)
        self.addCleanup(shutil.rmtree, profile, True)
        self.addCleanup(self.set_app_data, "%USERPROFILE%\\AppData\\Roaming")
        self.set_app_data("C:\\users\\" + PROFILE + "\\AppData\\Roaming")

        folder = self.fresh("app")
        os.makedirs(os.path.join(folder, "bin"))
        shutil.copyfile(self.report_exe, os.path.join(folder, "bin", "report.exe"))
        downloads = os.path.join(self.work, PROFILE, "Загрузки 下载")
        os.makedirs(downloads, exist_ok=True)
        exe = os.path.join(downloads, "setup.exe")
        subprocess.run([zelto.PACK, "--stub", zelto.STUB, "--unattended", "--wait", "--dest",
                        "%AppData%\\Zelto Ωmega", "--run", "bin\\report.exe|alpha \"two words\" Привет",
                        folder, "-o", exe], check=True, capture_output=True)
        target = os.path.join(profile, "AppData", "Roaming", "Zelto Ωmega")
        for locale in ("default", "ja"):
            with self.subTest(locale=locale):
                shutil.rmtree(target, ignore_errors=True)
                done = zelto.run_wine([exe], env=self.env(locale), cwd=downloads)
                self.assertEqual(done.returncode, 0)
                report = os.path.join(target, "bin", "started.txt")
                deadline = time.monotonic() + PROGRAM_WAIT_S
                while not os.path.exists(report) and time.monotonic() < deadline:
                    time.sleep(0.05)
                with open(report, "rb") as f:
                    folder_line, command_line = f.read().decode("utf-8").splitlines()
                windows_target = "C:\\users\\" + PROFILE + "\\AppData\\Roaming\\Zelto Ωmega"
                self.assertEqual(folder_line.lower(), windows_target.lower())  # the destination
                self.assertTrue(command_line.endswith(" alpha \"two words\" Привет"), command_line)
                self.assertIn("report.exe", command_line)


if __name__ == "__main__":
    unittest.main()
