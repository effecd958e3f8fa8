"""Archives made by real ZIP tools, for the end-to-end tests.

Each maker writes one archive into a folder and gives its path; the content
is the same small tree every time (make_tree), so a test can compare what
the engine lists or extracts with what the tool put in. `expected_entries`
reads an archive with Python's zipfile as the reference listing, and
`pack_behind_stub` glues an archive behind the stub as a distributed
executable.

    import corpus
    path = corpus.MAKERS["7z"](folder)
    exe = corpus.pack_behind_stub(path, os.path.join(folder, "setup.exe"))
"""
import os
import random
import shutil
import subprocess
import zipfile
import zlib

import zelto

# Names of the tree made by make_tree (forward slashes, as in the archive).
TREE_FILES = {
    "readme.txt": b"Zelto SFX test tree.\r\n" * 40,
    "empty.dat": b"",
    "docs/guide.txt": b"".join(b"line %d of the guide\n" % i for i in range(2000)),
    "docs/deep/nested/leaf.bin": bytes(range(256)) * 16,
    "data/random.bin": None,  # filled from a seeded generator in make_tree
}
TREE_FOLDERS = ["docs/", "docs/deep/", "docs/deep/nested/", "data/", "emptydir/"]
RANDOM_SIZE = 150000  # above the 65,536-byte window, incompressible

# Non-ASCII names: the first two fit the Windows-1252 page, the third does not.
UNICODE_NAMES = ["caf\u00e9.txt", "na\u00efve/\u00fcber.txt", "\u03a9mega.txt"]


def _random_bytes(size, seed=1432):
    rng = random.Random(seed)
    return rng.getrandbits(8 * size).to_bytes(size, "little")


def file_content(name):
    """The bytes make_tree writes for a file name of TREE_FILES."""
    data = TREE_FILES[name]
    return _random_bytes(RANDOM_SIZE) if data is None else data


def make_tree(folder):
    """Writes the test tree below folder and gives folder."""
    os.makedirs(folder, exist_ok=True)
    for name in TREE_FOLDERS:
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    for name in TREE_FILES:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(file_content(name))
        os.utime(path, (1700000000, 1700000000))
    return folder


def _run(args, cwd=None, env=None):
    proc = subprocess.run(args, cwd=cwd, env=env, capture_output=True, timeout=300)
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (args[0], proc.returncode,
                                                   proc.stderr.decode(errors="replace")))
    return proc


def _fresh(folder, name):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if os.path.exists(path):
        os.remove(path)
    return path


def _utf8_env():
    env = dict(os.environ)
    env["LC_ALL"] = "C.UTF-8"
    return env


def _tree_with_unicode(folder):
    tree = make_tree(os.path.join(folder, "tree-unicode"))
    for name in UNICODE_NAMES:
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(name.encode("utf-8") * 3)
    return tree


# --- makers: each writes one archive into folder and gives its path ---------

def info_zip(folder, name="infozip.zip"):
    """Info-ZIP zip -r, deflate, with folder entries."""
    tree = make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    _run(["zip", "-q", "-r", "-X", out, "."], cwd=tree)
    return out


def info_zip_comment(folder, name="infozip-comment.zip",
                     comment="Zelto comment line one\nline two\n"):
    """Info-ZIP zip with an archive comment (zip -z reads it from stdin)."""
    tree = make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    subprocess.run(["zip", "-q", "-r", "-X", "-z", out, "."], cwd=tree, input=comment.encode(),
                   capture_output=True, timeout=300, check=True)
    return out


def info_zip_unicode(folder, name="infozip-unicode.zip"):
    """Info-ZIP zip with non-ASCII names. Debian's zip stores them as raw
    UTF-8 bytes with neither the UTF-8 flag nor a Unicode Path block, so a
    reader takes them as OEM text; builds that add the block are read by it."""
    tree = _tree_with_unicode(folder)
    out = _fresh(folder, name)
    _run(["zip", "-q", "-r", "-X", out, "."], cwd=tree, env=_utf8_env())
    return out


def info_zip_split(folder, name="split.zip", split_size="64k"):
    """Info-ZIP zip -s: split.z01, split.z02, ... and split.zip (stored, so it spans)."""
    tree = make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    base = out[:-4]
    for existing in os.listdir(folder):
        if existing.startswith(os.path.basename(base) + ".z"):
            os.remove(os.path.join(folder, existing))
    _run(["zip", "-q", "-r", "-X", "-0", "-s", split_size, out, "."], cwd=tree)
    return out


def seven_zip(folder, name="7z.zip"):
    """7-Zip, zip format, deflate."""
    tree = make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    _run(["7z", "a", "-tzip", "-bd", "-y", out, "."], cwd=tree)
    return out


def python_zip64(folder, name="python-zip64.zip"):
    """Python's zipfile with force_zip64 on every entry (Zip64 local headers)
    and the Zip64 end record and locator."""
    tree = make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    # zipfile writes the Zip64 end record and locator only past 65,535
    # entries; a lower limit gets them for this small archive, with the
    # classic end record holding the 0xFFFF markers, as a huge one would.
    saved = zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP_FILECOUNT_LIMIT = 1
    try:
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, allowZip64=True) as z:
            for rel in sorted(TREE_FILES):
                info = zipfile.ZipInfo(rel, date_time=(2024, 5, 17, 12, 30, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                with z.open(info, "w", force_zip64=True) as w:
                    with open(os.path.join(tree, rel), "rb") as f:
                        w.write(f.read())
    finally:
        zipfile.ZIP_FILECOUNT_LIMIT = saved
    return out


def python_unicode(folder, name="python-unicode.zip"):
    """Python's zipfile with non-ASCII names, which it flags as UTF-8 (bit 11)."""
    out = _fresh(folder, name)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("plain.txt", b"ascii name\n")
        for n in UNICODE_NAMES:
            z.writestr(n, n.encode("utf-8") * 3)
    return out


def bsdtar_zip(folder, name="bsdtar.zip"):
    """libarchive's bsdtar --format zip (streams with data descriptors)."""
    tree = make_tree(os.path.join(folder, "tree"))
    out = _fresh(folder, name)
    _run(["bsdtar", "-c", "--format", "zip", "-f", out, "."], cwd=tree)
    return out


def seven_zip_unicode(folder, name="7z-unicode.zip"):
    """7-Zip with non-ASCII names, which it flags as UTF-8 (bit 11)."""
    tree = _tree_with_unicode(folder)
    out = _fresh(folder, name)
    _run(["7z", "a", "-tzip", "-bd", "-y", out, "."], cwd=tree, env=_utf8_env())
    return out


def bsdtar_unicode(folder, name="bsdtar-unicode.zip"):
    """bsdtar under a UTF-8 locale: non-ASCII names flagged as UTF-8."""
    tree = _tree_with_unicode(folder)
    out = _fresh(folder, name)
    _run(["bsdtar", "-c", "--format", "zip", "-f", out, "."], cwd=tree, env=_utf8_env())
    return out


def empty_zip(folder, name="empty.zip"):
    """An archive without entries: the 22-byte end record alone."""
    out = _fresh(folder, name)
    with zipfile.ZipFile(out, "w"):
        pass
    return out


# Every maker by a short name; the split set's last file is its .zip.
MAKERS = {
    "infozip": info_zip,
    "infozip-comment": info_zip_comment,
    "infozip-unicode": info_zip_unicode,
    "infozip-split": info_zip_split,
    "7z": seven_zip,
    "python-zip64": python_zip64,
    "python-unicode": python_unicode,
    "bsdtar": bsdtar_zip,
    "empty": empty_zip,
}


# Makers of archives with non-ASCII names besides those in MAKERS.
UNICODE_MAKERS = {
    "7z-unicode": seven_zip_unicode,
    "bsdtar-unicode": bsdtar_unicode,
}


def split_volumes(last_volume_path):
    """The files of a split set in volume order, the .zip last."""
    base = last_volume_path[:-4]
    folder = os.path.dirname(last_volume_path) or "."
    prefix = os.path.basename(base) + ".z"
    parts = sorted(f for f in os.listdir(folder)
                   if f.startswith(prefix) and f[len(prefix):].isdigit())
    return [os.path.join(folder, f) for f in parts] + [last_volume_path]


def joined_copy(path, folder):
    """A single-file copy of a split set (zip -s 0), for readers that take no splits."""
    out = os.path.join(folder, "joined-" + os.path.basename(path))
    if os.path.exists(out):
        os.remove(out)
    _run(["zip", "-q", "-s", "0", path, "--out", out])
    return out


UNICODE_PATH_EXTRA_ID = 0x7075  # Info-ZIP Unicode Path extra field


def unicode_path_name(info):
    """The UTF-8 name of an Info-ZIP Unicode Path block (version 1) whose CRC
    matches the stored name, or None."""
    extra = info.extra
    stored = info.orig_filename.encode("cp437") if not info.flag_bits & 0x800 else None
    pos = 0
    while stored is not None and pos + 4 <= len(extra):
        block_id = int.from_bytes(extra[pos:pos + 2], "little")
        size = int.from_bytes(extra[pos + 2:pos + 4], "little")
        data = extra[pos + 4:pos + 4 + size]
        if block_id == UNICODE_PATH_EXTRA_ID and size >= 5 and data[0] == 1 \
                and int.from_bytes(data[1:5], "little") == zlib.crc32(stored):
            return data[5:].decode("utf-8")
        pos += 4 + size
    return None


def expected_entries(path):
    """Reference listing by Python's zipfile: [(name, size, packed, crc)] in
    directory order; the name as the tool meant it (UTF-8 flag or Unicode
    Path block, else the OEM page as zipfile decodes it)."""
    with zipfile.ZipFile(path) as z:
        return [(unicode_path_name(i) or i.filename, i.file_size, i.compress_size, i.CRC)
                for i in z.infolist()]


def stub_path():
    """The stub to glue archives behind: ours if built, else the canonical one."""
    for candidate in (zelto.STUB, os.path.join(zelto.ROOT, "build", "win32", "zelto-stub.exe")):
        if os.path.exists(candidate):
            return candidate
    return None


STAND_IN_STUB_SIZE = 60000


def pack_behind_stub(zip_path, out_path):
    """Writes a distributed executable: zelto-pack when it is built, else the
    stub (or a 60,000-byte stand-in) with the archive glued behind it."""
    stub = stub_path()
    if os.path.exists(zelto.PACK) and stub:
        _run([zelto.PACK, "--stub", stub, zip_path, "-o", out_path])
        return out_path
    with open(out_path, "wb") as out:
        if stub:
            with open(stub, "rb") as f:
                shutil.copyfileobj(f, out)
        else:
            out.write(b"MZ" + bytes(STAND_IN_STUB_SIZE - 2))
        with open(zip_path, "rb") as f:
            shutil.copyfileobj(f, out)
    return out_path
