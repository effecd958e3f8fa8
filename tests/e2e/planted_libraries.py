"""Shared by the end-to-end and GUI tests of the library search: the planted
library built with mingw, the names it is planted under, and what
WINEDEBUG=+loaddll shows a process load.

NAMES are the libraries the stub's process was seen to load under this wine
(+loaddll) in its runs: unattended with a placeholder destination and a
started program (shell32 and its dependencies), and a dialog run with the
replace question (user32, gdi32, the theme library, common controls 6, the
input method library, shell32 for the icons). Left out are the three that
wine maps when it starts the process, before any code of the stub runs:
ntdll, kernelbase and kernel32 (which Windows maps as known DLLs, from the
system folder only; wine, with a native-first override, takes a planted
kernel32 or kernelbase beside the program). The tests fail on any library
loaded that is not among these, so a new one is planted here too.

ON_DEMAND are those that system libraries load by name once a program runs
(the theme library with the first window, the drawing library that it
loads, common controls 6), the ones that matter for a program that imports
the rest, as zelto-unpack.exe does.
"""
import os
import re
import shutil
import subprocess

import zelto

HERE = os.path.dirname(os.path.abspath(__file__))
ON_DEMAND = ("uxtheme", "msimg32", "comctl32")
NAMES = ON_DEMAND + ("advapi32", "combase", "gdi32", "imm32", "msvcrt", "ole32", "rpcrt4", "sechost",
                     "shcore", "shell32", "shlwapi", "ucrtbase", "user32", "version", "win32u", "zlib1")
# Mapped by wine itself: the process's start, and the display driver that
# user32 loads from the system folder by its full path.
STARTED_BY_WINE = ("kernelbase", "kernel32", "winex11.drv")
LOADED = re.compile(r'^([0-9a-f]+):trace:loaddll:build_module Loaded L"(.*?)" at', re.M)


def overrides(names=NAMES):
    """WINEDLLOVERRIDES with every planted name native first."""
    return "mscoree,mshtml=;%s=n,b" % ",".join(names)


def build(work):
    """Builds the planted library and the plain loader into work; gives their paths."""
    dll = os.path.join(work, "planted.dll")
    loader = os.path.join(work, "load_by_name.exe")
    # Both import kernel32 alone, so that they run beside a planted copy of
    # the C runtime too.
    alone = ["i686-w64-mingw32-g++", "-O2", "-ffreestanding", "-nostartfiles", "-nodefaultlibs"]
    subprocess.run(alone + ["-shared", "-Wl,-e,_DllMain@12", "-o", dll,
                            os.path.join(HERE, "planted_library_win32.cpp"), "-lkernel32"], check=True, timeout=120)
    subprocess.run(alone + ["-Wl,-e,_LoadByNameStart@0", "-o", loader,
                            os.path.join(HERE, "load_by_name_win32.cpp"), "-lkernel32"], check=True, timeout=120)
    return dll, loader


def plant(dll, folder, names=NAMES):
    """Copies the library into folder under every name."""
    for name in names:
        shutil.copyfile(dll, os.path.join(folder, name + ".dll"))


def markers(folder):
    """The planted libraries that ran, by name."""
    return sorted(f[:-len(".dll.loaded")] for f in os.listdir(folder) if f.endswith(".dll.loaded"))


def loaded_by(trace, program):
    """The full paths, as wine writes them, of the modules loaded by the
    process that loaded the program of that file name, after the program."""
    process = None
    paths = []
    for pid, path in LOADED.findall(trace):
        path = path.replace("\\\\", "\\")
        if process is None and path.lower().endswith("\\" + program.lower()):
            process = pid
        elif pid == process:
            paths.append(path)
    return paths


def base_name(path):
    """kernel32 for C:\\windows\\system32\\KERNEL32.dll; a driver keeps its suffix."""
    name = path.rsplit("\\", 1)[-1].lower()
    return name[:-len(".dll")] if name.endswith(".dll") else name


def assert_from_the_system(test_case, modules, folder):
    """No planted library in folder ran, none of the modules came from it,
    and each is planted there or mapped by wine itself (a library not
    planted would have gone untested: plant it too)."""
    test_case.assertEqual(markers(folder), [])
    here = zelto.windows_path(folder).lower() + "\\"
    test_case.assertEqual([m for m in modules if m.lower().startswith(here)], [])
    test_case.assertEqual({base_name(m) for m in modules} - set(NAMES) - set(STARTED_BY_WINE), set())
