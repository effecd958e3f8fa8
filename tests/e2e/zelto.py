"""Shared helpers of the end-to-end tests: where the built programs are, how
to run a win32 program under the project's wine prefix, temporary folders."""
import os
import subprocess
import tempfile

ROOT = os.environ.get("ZELTO_ROOT") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("ZELTO_BUILD") or os.path.join(ROOT, "build")
NATIVE = os.path.join(BUILD, "native")
WIN32 = os.path.join(BUILD, "win32")
STUB = os.path.join(WIN32, "zelto-stub.exe")
PACK = os.path.join(NATIVE, "zelto-pack")
UNPACK = os.path.join(NATIVE, "zelto-unpack")
UNPACK_EXE = os.path.join(WIN32, "zelto-unpack.exe")
PACK_EXE = os.path.join(BUILD, "win64", "zelto-pack.exe")  # the Windows builder, 64-bit
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")


def wine_env(extra=None):
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    env.pop("DISPLAY", None)  # without a display a message box returns at once
    if extra:
        env.update(extra)
    return env


def run_wine(args, timeout=120, env=None, **kwargs):
    """Runs a win32 program under wine; gives the CompletedProcess."""
    return subprocess.run([WINE_RUN] + list(args), env=env or wine_env(), timeout=timeout,
                          capture_output=True, **kwargs)


def windows_path(path):
    """The wine path (Z:\\...) of a host path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def temp_dir(test_case):
    """A temporary folder removed when the test ends."""
    d = tempfile.TemporaryDirectory(prefix="zelto-e2e-")
    test_case.addCleanup(d.cleanup)
    return d.name


def temp_dir_for_class(test_class):
    """A temporary folder removed when the class's tests have ended."""
    d = tempfile.TemporaryDirectory(prefix="zelto-e2e-")
    test_class.addClassCleanup(d.cleanup)
    return d.name


def run_on_terminal(args, respond, timeout=60):
    """Runs a program on a pseudo-terminal. After each chunk the terminal
    shows, respond(output so far, terminal fd) may type answers with
    os.write. Gives (exit code, output); the exit code is None when the
    program had not ended within timeout (it is then killed)."""
    import pty
    import select
    import time
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(args[0], list(args))
    output = b""
    ended = False
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 1.0)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                ended = True
                break
            if not chunk:
                ended = True
                break
            output += chunk
            respond(output, fd)
        if not ended:
            os.kill(pid, 9)
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    return (os.waitstatus_to_exitcode(status) if ended else None), output


def small_drive(test_case, folder, size="64k"):
    """Mounts a tmpfs of size at folder, unmounted when the test ends, so
    that a write fills the disk; skips the test where nothing can be mounted."""
    os.makedirs(folder, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        test_case.skipTest("no small drive can be mounted here: " + mounted.stderr.strip())
    test_case.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)
    return folder


def clone_prefix(prefix):
    """A wine prefix at prefix, cloned from the shared one (hard links, with
    the registry files copied, as wine rewrites them in place), for a test
    that needs a wineserver or settings of its own. Gives prefix, or None
    when there is no shared prefix."""
    import shutil
    shared = os.environ.get("WINEPREFIX") or os.path.join(ROOT, "build", "wineprefix")
    if not os.path.exists(os.path.join(shared, "system.reg")):
        return None
    if subprocess.run(["cp", "-al", shared, prefix]).returncode != 0:
        shutil.rmtree(prefix, ignore_errors=True)
        subprocess.run(["cp", "-a", shared, prefix], check=True)
    for registry in ("system.reg", "user.reg", "userdef.reg"):
        path = os.path.join(prefix, registry)
        if os.path.exists(path):
            os.remove(path)
            shutil.copyfile(os.path.join(shared, registry), path)
    return prefix


def files_below(folder):
    """{relative path with '/': bytes} of every file below folder."""
    found = {}
    for base, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(base, f)
            with open(path, "rb") as fh:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = fh.read()
    return found


def write_tree(root, files):
    """Writes {relative path with '/': bytes or text} below root, text as
    UTF-8; a path ending in '/' is a folder. Returns root."""
    for name, data in files.items():
        path = os.path.join(root, *name.split("/"))
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
    return root


def pack_unattended(test_case, archive, exe, *options):
    """zelto-pack of archive behind the stub as an unattended executable; the
    test fails with zelto-pack's message when it refuses."""
    done = subprocess.run([PACK, "--stub", STUB, "--unattended", *options, archive, "-o", exe],
                          capture_output=True, text=True)
    test_case.assertEqual(done.returncode, 0, done.stderr)
    return exe
