"""Helpers of the GUI tests: the stub and the driver under wine on the Xvfb
display that tests/gui/run started, packing archives, screenshots.

The GUI layer runs wine in a prefix of its own (a hard-linked clone of the
shared one, made by tests/gui/run), so that its wineserver and desktop are
started with the display: a wineserver started headless by the end-to-end
tests would give every later window of that server no display at all.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import zelto  # noqa: E402

DRIVER = os.path.join(zelto.WIN32, "zelto-gui-driver.exe")
SHOTS = os.environ.get("ZELTO_GUI_SHOTS") or os.path.join(zelto.BUILD, "gui-screenshots")
PREFIX = os.environ.get("ZELTO_GUI_PREFIX") or os.path.join(zelto.BUILD, "gui-wineprefix")
LANG_DIR = os.path.join(zelto.ROOT, "lang")
TEMP_ROOT = os.path.join(zelto.BUILD, "gui-tmp")

# Bounds of every wait, in milliseconds for the driver and seconds here.
WINDOW_WAIT_MS = 20000
EXIT_WAIT_S = 60

# Ids of the platform's message box (Wine and Windows alike).
MESSAGE_BOX_TEXT = 0xFFFF
MESSAGE_BOX_ICON = 0x0440
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7


def gui_env(extra=None):
    env = dict(os.environ)
    env["WINEPREFIX"] = PREFIX
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    if extra:
        env.update(extra)
    return env


def read_texts(lang):
    """The texts of lang/<lang>.ini by number, escapes rewritten as the stub does."""
    texts = {}
    section = None
    with open(os.path.join(LANG_DIR, lang + ".ini"), encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].lower()
                continue
            if section != "data" or "=" not in line or line.startswith(";"):
                continue
            key, value = line.split("=", 1)
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            texts[int(key.strip())] = rewrite_escapes(value)
    return texts


def rewrite_escapes(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in "nt":
            out.append("\r\n" if text[i + 1] == "n" else "\t")
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def pack(test_case, source, output, *options):
    """zelto-pack SOURCE -o OUTPUT with options; fails the test on an error."""
    result = subprocess.run([zelto.PACK, *options, source, "-o", output], capture_output=True, text=True)
    test_case.assertEqual(result.returncode, 0, result.stderr)
    return output


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class Item:
    def __init__(self, visible, enabled, checked, text):
        self.visible, self.enabled, self.checked, self.text = visible, enabled, checked, text

    def __repr__(self):
        return "Item(visible=%s, enabled=%s, checked=%s, text=%r)" % (
            self.visible, self.enabled, self.checked, self.text)


class Driver:
    """One driver process; each method sends a command and reads its answer."""

    def __init__(self, test_case):
        self.test = test_case
        self.proc = subprocess.Popen([zelto.WINE_RUN, DRIVER], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, env=gui_env())
        test_case.addCleanup(self.close)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b"quit\n")
                self.proc.stdin.flush()
                self.proc.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass

    def ask(self, line):
        self.proc.stdin.write(line.encode("utf-8") + b"\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().decode("utf-8").rstrip("\r\n")
        if not answer:
            self.test.fail("driver ended on: " + line)
        return answer

    def block(self, line):
        rows = []
        first = self.ask(line)
        while first != "end":
            rows.append(first)
            first = self.proc.stdout.readline().decode("utf-8").rstrip("\r\n")
        return rows

    def wait(self, caption, timeout_ms=WINDOW_WAIT_MS, prefix=False):
        answer = self.ask("%s %d %s" % ("waitprefix" if prefix else "wait", timeout_ms, caption))
        if not answer.startswith("ok "):
            self.test.fail("no window %r within %d ms; windows: %r" % (caption, timeout_ms, self.windows()))
        return int(answer.split()[1])

    def gone(self, window, timeout_ms=WINDOW_WAIT_MS):
        self.test.assertEqual(self.ask("gone %d %d" % (timeout_ms, window)), "ok")

    def windows(self):
        return [unescape(row.split(" ", 2)[2]) if row.count(" ") >= 2 else "" for row in self.block("windows")]

    def item(self, window, item_id):
        answer = self.ask("item %d %d" % (window, item_id))
        if answer == "missing":
            return None
        _, visible, enabled, checked, *text = answer.split(" ", 4)
        return Item(visible == "1", enabled == "1", checked == "1", unescape(text[0] if text else ""))

    def text(self, window, item_id):
        item = self.item(window, item_id)
        self.test.assertIsNotNone(item, "item %d" % item_id)
        return item.text

    def items(self, window):
        """{id: (class, Item)} of the window's direct children."""
        out = {}
        for row in self.block("items %d" % window):
            _, item_id, cls, visible, enabled, checked, *text = row.split(" ", 6)
            out[int(item_id)] = (cls, Item(visible == "1", enabled == "1", checked == "1",
                                           unescape(text[0] if text else "")))
        return out

    def caption(self, window):
        return unescape(self.ask("caption %d" % window)[3:])

    def owner(self, window):
        return int(self.ask("owner %d" % window).split()[1])

    def has_icon(self, window, item_id):
        return self.ask("icon %d %d" % (window, item_id)) == "ok 1"

    def style(self, window, item_id=0):
        """(style, extended style) of an item, or of the window itself for 0."""
        _, style, ex = self.ask("style %d %d" % (window, item_id)).split()
        return int(style, 16), int(ex, 16)

    def place(self, window, item_id):
        """(left, top, right, bottom) of an item in the client area; 0: the client area."""
        return tuple(int(v) for v in self.ask("place %d %d" % (window, item_id)).split()[1:])

    def rect(self, window):
        return tuple(int(v) for v in self.ask("rect %d" % window).split()[1:])

    def item_rect(self, window, item_id):
        return tuple(int(v) for v in self.ask("itemrect %d %d" % (window, item_id)).split()[1:])

    def click(self, window, item_id):
        self.test.assertEqual(self.ask("click %d %d" % (window, item_id)), "ok")

    def set_text(self, window, item_id, text):
        escaped = text.replace("\\", "\\\\").replace("\n", "\\n")
        self.test.assertEqual(self.ask("settext %d %d %s" % (window, item_id, escaped)), "ok")

    def progress(self, window, item_id, percent, text=None):
        line = "progress %d %d %d" % (window, item_id, percent)
        if text is not None:
            line += " " + text
        self.test.assertEqual(self.ask(line), "ok")

    def show(self, window, item_id):
        self.ask("show %d %d" % (window, item_id))

    def screenshot(self, window, name, rect=None):
        """Saves the window's part of the screen (or rect) as SHOTS/name.png; gives the path."""
        self.ask("settle %d" % window)
        left, top, right, bottom = rect or self.rect(window)
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name + ".png")
        subprocess.run(["import", "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage", path],
                       check=True, capture_output=True)
        return path


class Stub:
    """A packed executable running under wine on the display."""

    def __init__(self, test_case, exe, cwd=None, env=None):
        self.test = test_case
        self.proc = subprocess.Popen([zelto.WINE_RUN, exe], env=gui_env(env), cwd=cwd or os.path.dirname(exe),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test_case.addCleanup(self.kill)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def exit_code(self, timeout=EXIT_WAIT_S):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.test.fail("the stub did not end within %d s" % timeout)


def wait_for_file(path, timeout=EXIT_WAIT_S):
    """Polls for a file written by a started program; True when it appeared in time."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return True
        time.sleep(0.05)
    return False


def pixel(png, x, y):
    """(r, g, b) of one pixel of a screenshot."""
    out = subprocess.run(["convert", png, "-format", "%%[fx:int(255*p{%d,%d}.r)] "
                          "%%[fx:int(255*p{%d,%d}.g)] %%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y),
                          "info:"], check=True, capture_output=True, text=True).stdout.split()
    return tuple(int(v) for v in out)


def write_zip(path, files, compression=None, password=None):
    """A zip of {name: bytes or text}; with a password it is made by 7-Zip with
    traditional encryption and the sizes in the local headers, so that a
    wrong password fails the header's check byte; otherwise by Python's zipfile."""
    import zipfile
    if password is None:
        with zipfile.ZipFile(path, "w", compression or zipfile.ZIP_DEFLATED) as z:
            for name, data in files.items():
                z.writestr(name, data)
        return path
    with tempfile.TemporaryDirectory(prefix="zelto-gui-zip-") as tree:
        for name, data in files.items():
            full = os.path.join(tree, name)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data.encode() if isinstance(data, str) else data)
        subprocess.run(["7z", "a", "-tzip", "-p" + password, "-mem=ZipCrypto", os.path.abspath(path),
                        *files.keys()], cwd=tree, check=True, capture_output=True)
    return path


def link_cjk_font(test_case):
    """Links the dialog fonts to the CJK font again (tests/gui/link-fonts):
    a locale run of an earlier test may have made wine write its own links."""
    result = subprocess.run([os.path.join(zelto.ROOT, "tests", "gui", "link-fonts"), PREFIX],
                            capture_output=True, env=gui_env())
    test_case.assertEqual(result.returncode, 0, result.stderr)


class GuiTest:
    """Mixed into unittest.TestCase: a temporary folder, one driver, packing."""

    def setUp(self):
        # In the build folder rather than /tmp: wine's folder browser lists
        # every folder on its way to the start folder with its icons, which
        # for a shared /tmp of thousands of entries outlasts any wait.
        os.makedirs(TEMP_ROOT, exist_ok=True)
        folder = tempfile.TemporaryDirectory(prefix="zelto-gui-", dir=TEMP_ROOT)
        self.addCleanup(folder.cleanup)
        self.dir = folder.name
        self.driver = Driver(self)

    def make_exe(self, name, files, *options, password=None, compression=None):
        """Packs files ({name: data}) into DIR/name with zelto-pack options."""
        archive = write_zip(os.path.join(self.dir, name + ".src.zip"), files, compression, password)
        return pack(self, archive, os.path.join(self.dir, name), "--stub", zelto.STUB, *options)

    def map_drive(self, letter, folder):
        """Makes drive letter: of the GUI prefix lead to folder for this test."""
        link = os.path.join(PREFIX, "dosdevices", letter + ":")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(folder, link)
        self.addCleanup(os.remove, link)

    def prompt_exes(self, tag, language, entry="p.txt"):
        """Three unattended executables, each stopping at one prompt: the
        replace question (over DIR/out/a.txt), the password prompt (for
        entry) and the last-medium prompt. The medium prompt names the
        executable's folder, so its executable lies at the root of drive M:,
        which keeps that short. Gives ((path, caption text number), ...) in
        that order, the medium's path as wine names it."""
        out = os.path.join(self.dir, "out")
        drive = os.path.join(self.dir, "drive")
        if not os.path.isdir(drive):
            os.makedirs(out)
            with open(os.path.join(out, "a.txt"), "w") as f:
                f.write("old")
            os.makedirs(drive)
            self.map_drive("m", drive)
        dest = zelto.windows_path(out)
        replace = self.make_exe("replace-%s.exe" % tag, {"a.txt": "new"}, "--unattended", "--mode", "1",
                                "--dest", dest, "--lang", language)
        password = self.make_exe("password-%s.exe" % tag, {entry: "p"}, "--unattended", "--dest", dest,
                                 "--lang", language, password="pw")
        split_executable(self, drive, "medium-%s.exe" % tag, {"m.txt": "m"}, "--unattended", "--lang", language)
        return (replace, 16), (password, 23), ("M:\\medium-%s.exe" % tag, 27)

    def main_caption(self, exe):
        return "Zelto Self Extractor - " + os.path.basename(exe)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()


def password_rejected(archive, password):
    """True when the archive's first entry rejects password at its header's check byte."""
    import zipfile
    with zipfile.ZipFile(archive) as z:
        try:
            z.read(z.namelist()[0], pwd=password.encode())
        except RuntimeError:
            return True
        except Exception:  # passed the check byte, failed later
            return False
    return False


def split_executable(test_case, folder, name, files, *options):
    """An executable that holds stub and block but no archive, as the first
    part of a set whose last volume lies beside it. Gives the executable's
    path and the path of a whole archive of files (kept apart, under
    folder/archives/, for the test to put where the run should find it)."""
    archives = os.path.join(folder, "archives")
    os.makedirs(archives, exist_ok=True)
    archive = write_zip(os.path.join(archives, os.path.splitext(name)[0] + ".zip"), files)
    whole = os.path.join(archives, name)
    pack(test_case, archive, whole, "--stub", zelto.STUB, *options)
    with open(whole, "rb") as f:
        image = f.read()
    with open(archive, "rb") as f:
        tail = f.read()
    # The archive went in whole, its offsets moved to count from the image's start.
    test_case.assertEqual(image[-len(tail):][:4], b"PK\x03\x04")
    exe = os.path.join(folder, name)
    with open(exe, "wb") as f:
        f.write(image[:-len(tail)])
    return exe, archive
