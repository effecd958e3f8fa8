"""Archive makers the extraction tests need beyond corpus.py: every Info-ZIP
level, 7-Zip deflate and deflate64 at several levels, Python's zipfile
stored and deflated, zopfli streams (advzip -z -4), a tree of edge-case
sizes, and a Zip64 archive holding one file over 4 GiB.

Each maker writes one archive into a folder and gives its path. The
reference extraction is `reference_extract`: unzip, or 7z for deflate64.
"""
import os
import shutil
import subprocess
import zipfile

import corpus
import zelto

# Sizes around the 65,536-byte window and the 16,384-byte input buffer.
EDGE_FILES = {
    "empty.txt": 0,
    "one.bin": 1,
    "input-buffer.bin": 16384,
    "window-minus-one.bin": 65535,
    "window.bin": 65536,
    "window-plus-one.bin": 65537,
    "two-windows.bin": 131072,
    "deep/er/still/file.txt": 300,
}
EDGE_FOLDERS = ["deep/", "deep/er/", "deep/er/still/", "hollow/", "hollow/inner/"]

BIG_ZERO_SIZE = (4 << 30) + 12345  # over 4 GiB, so sizes need Zip64
BIG_CHUNK = 1 << 24


def _run(args, cwd=None):
    proc = subprocess.run(args, cwd=cwd, capture_output=True, timeout=600)
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (args[0], proc.returncode,
                                                   proc.stderr.decode(errors="replace")))
    return proc


def _edge_content(name, size):
    # Half compressible text, half seeded noise, so that deflate makes both
    # literal runs and long matches.
    text = (name.encode() + b" repeats itself. ") * (size // 40 + 1)
    noise = corpus._random_bytes(size, seed=size)
    return (text[: size // 2] + noise[: size - size // 2])[:size]


def make_edge_tree(folder):
    os.makedirs(folder, exist_ok=True)
    for name in EDGE_FOLDERS:
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    for name, size in EDGE_FILES.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(_edge_content(name, size))
    return folder


def _fresh(folder, name):
    return corpus._fresh(folder, name)


def _tree(folder):
    return corpus.make_tree(os.path.join(folder, "tree"))


def info_zip_level(level):
    def make(folder, name="infozip-%d.zip" % level):
        out = _fresh(folder, name)
        _run(["zip", "-q", "-r", "-X", "-%d" % level, out, "."], cwd=_tree(folder))
        return out
    return make


def seven_zip_method(method, level):
    def make(folder, name="7z-%s-%d.zip" % (method.lower(), level)):
        out = _fresh(folder, name)
        _run(["7z", "a", "-tzip", "-bd", "-y", "-mm=%s" % method, "-mx=%d" % level, out, "."],
             cwd=_tree(folder))
        return out
    return make


def python_zip(compression, level=None):
    label = "stored" if compression == zipfile.ZIP_STORED else "deflated-%s" % level

    def make(folder, name="python-%s.zip" % label):
        tree = _tree(folder)
        out = _fresh(folder, name)
        with zipfile.ZipFile(out, "w", compression, compresslevel=level) as z:
            for rel in corpus.TREE_FOLDERS:
                z.write(os.path.join(tree, rel), rel)
            for rel in sorted(corpus.TREE_FILES):
                z.write(os.path.join(tree, rel), rel)
        return out
    return make


def zopfli(folder, name="zopfli.zip"):
    """Info-ZIP's archive recompressed by advzip with zopfli."""
    out = _fresh(folder, name)
    _run(["zip", "-q", "-r", "-X", out, "."], cwd=_tree(folder))
    _run(["advzip", "-q", "-z", "-4", out])
    return out


def edge_sizes(method_flag):
    def make(folder, name="edge%s.zip" % method_flag):
        tree = make_edge_tree(os.path.join(folder, "edge-tree"))
        out = _fresh(folder, name)
        _run(["zip", "-q", "-r", "-X", method_flag, out, "."], cwd=tree)
        return out
    return make


def edge_deflate64(folder, name="edge-deflate64.zip"):
    tree = make_edge_tree(os.path.join(folder, "edge-tree"))
    out = _fresh(folder, name)
    _run(["7z", "a", "-tzip", "-bd", "-y", "-mm=Deflate64", "-mx=9", out, "."], cwd=tree)
    return out


# name -> (maker, uses deflate64)
MAKERS = {}
for _level in range(10):
    MAKERS["infozip-%d" % _level] = (info_zip_level(_level), False)
for _level in (1, 5, 9):
    MAKERS["7z-deflate-%d" % _level] = (seven_zip_method("Deflate", _level), False)
    MAKERS["7z-deflate64-%d" % _level] = (seven_zip_method("Deflate64", _level), True)
MAKERS["python-stored"] = (python_zip(zipfile.ZIP_STORED), False)
MAKERS["python-deflated-1"] = (python_zip(zipfile.ZIP_DEFLATED, 1), False)
MAKERS["python-deflated-9"] = (python_zip(zipfile.ZIP_DEFLATED, 9), False)
MAKERS["zopfli"] = (zopfli, False)
MAKERS["edge-stored"] = (edge_sizes("-0"), False)
MAKERS["edge-deflated"] = (edge_sizes("-9"), False)
MAKERS["edge-deflate64"] = (edge_deflate64, True)
# From corpus.py: the other tools with the common tree.
for _name in ("infozip", "7z", "python-zip64", "bsdtar", "empty"):
    MAKERS[_name] = (corpus.MAKERS[_name], False)


def reference_extract(archive, folder, deflate64=False):
    """Extracts with the peer tool into folder (created)."""
    os.makedirs(folder, exist_ok=True)
    if deflate64:
        _run(["7z", "x", "-bd", "-y", "-o" + folder, archive])
    else:
        proc = subprocess.run(["unzip", "-q", "-o", archive, "-d", folder],
                              capture_output=True, timeout=600)
        # 1 is unzip's "warning" (an empty archive); anything else is a failure.
        if proc.returncode not in (0, 1):
            raise RuntimeError("unzip failed: %s" % proc.stderr.decode(errors="replace"))
    return folder


def tree_snapshot(folder):
    """{relative path: bytes, or None for a folder} of everything below folder."""
    snapshot = {}
    for base, dirs, files in os.walk(folder):
        for d in dirs:
            snapshot[os.path.relpath(os.path.join(base, d), folder).replace(os.sep, "/") + "/"] = None
        for f in files:
            path = os.path.join(base, f)
            with open(path, "rb") as fh:
                snapshot[os.path.relpath(path, folder).replace(os.sep, "/")] = fh.read()
    return snapshot


def big_zero_zip(cache_folder):
    """A Zip64 archive holding 'zeros.bin' of BIG_ZERO_SIZE zero bytes, made
    once per build folder (streaming, so it never sits in memory) and reused."""
    os.makedirs(cache_folder, exist_ok=True)
    out = os.path.join(cache_folder, "big-zeros.zip")
    if os.path.exists(out):
        return out
    tmp = out + ".%d" % os.getpid()
    chunk = bytes(BIG_CHUNK)
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, allowZip64=True, compresslevel=1) as z:
        info = zipfile.ZipInfo("zeros.bin", date_time=(2024, 1, 2, 3, 4, 6))
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w", force_zip64=True) as w:
            left = BIG_ZERO_SIZE
            while left:
                n = min(left, BIG_CHUNK)
                w.write(chunk[:n])
                left -= n
    os.replace(tmp, out)
    return out


def with_wrong_crc(archive, out):
    """A copy of a one-entry archive whose central and local CRC-32 fields
    are both off by one bit, so that only decoding can tell."""
    shutil.copyfile(archive, out)
    with zipfile.ZipFile(archive) as z:
        info = z.infolist()[0]
        local_offset = info.header_offset
    with open(out, "r+b") as f:
        data = bytearray(f.read())
        central = data.rfind(b"PK\x01\x02")
        for pos in (local_offset + 14, central + 16):
            data[pos] ^= 0x01
        f.seek(0)
        f.write(data)
    return out


def build_cache():
    return os.path.join(zelto.BUILD, "e2e-fixtures")
