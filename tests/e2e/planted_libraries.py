"""Shared by the end-to-end and GUI tests of the library search: the planted
library built with mingw, and the names it is planted under.

The names are the libraries that system libraries load on demand once the
stub has started, as WINEDEBUG=+loaddll shows under wine for a dialog run
with the replace question: the theme library (when the first window opens),
the drawing library that the theme library loads on first use, and the
common controls of version 6 (side by side). Libraries the loader maps
while it resolves the stub's own imports, before any of its code runs, are
not among them: nothing the stub does can change how those are found.
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ("uxtheme", "msimg32", "comctl32")


def overrides():
    """WINEDLLOVERRIDES with every planted name native first."""
    return "mscoree,mshtml=;%s=n,b" % ",".join(NAMES)


def build(work):
    """Builds the planted library and the plain loader into work; gives their paths."""
    dll = os.path.join(work, "planted.dll")
    loader = os.path.join(work, "load_by_name.exe")
    subprocess.run(["i686-w64-mingw32-g++", "-O2", "-shared", "-static", "-o", dll,
                    os.path.join(HERE, "planted_library_win32.cpp")], check=True, timeout=120)
    subprocess.run(["i686-w64-mingw32-g++", "-O2", "-static", "-o", loader,
                    os.path.join(HERE, "load_by_name_win32.cpp")], check=True, timeout=120)
    return dll, loader


def plant(dll, folder):
    """Copies the library into folder under every name."""
    import shutil
    for name in NAMES:
        shutil.copyfile(dll, os.path.join(folder, name + ".dll"))


def markers(folder):
    """The planted libraries that ran, by name."""
    return sorted(f[:-len(".dll.loaded")] for f in os.listdir(folder) if f.endswith(".dll.loaded"))
