#!/usr/bin/env python3
"""Times whole extractions, each after checking that every engine gives the
same tree (or, for a test run, succeeds):

  corpus     the bench corpus (programs, text, noise, small files) as deflate -6,
             deflate -9, stored and deflate64: the stub under wine and
             zelto-unpack natively against unzip, 7z and bsdtar, against
             themselves on one thread (ZELTO_THREADS=1; the stub on one
             processor), and the stub against the wine floor: a program that
             creates and writes the same files with the same calls from
             memory, on one thread and on as many as the stub uses
  small      10,000 small files, 100 a folder and all in one folder: the stub
             against zelto-unpack.exe under the same wine, and against the
             stub of the baseline commit (--baseline, see bench/run-all)
  large      one large entry: the stub against zelto-unpack.exe under wine
  aes        many small AES-256 entries: zelto-unpack test against 7z t
  start      an unattended run of one small file, the stub's own start: the
             stub against a win32 program that does nothing and imports
             kernel32 alone (idle_program_win32.cpp, wine's floor) and
             against the baseline stub, each the best of ten times the rounds
  lzma       the bench corpus as 7-Zip's LZMA (-mm=LZMA -mx=5): the stub
             against zelto-unpack.exe under the same wine, and zelto-unpack
             natively against 7z

Prints each engine's best time, then one line per ratio in the form the
benchmarks use (bench/README.md):

  RATIO<TAB>label<TAB>ratio<TAB>target

ratio = the peer's time / ours (above 1: ours is faster).

usage: bench/extract_race.py [--build DIR] [--rounds N] [--size MiB]
                             [--baseline DIR] [--only corpus,small,large,aes,start,lzma]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import extract_corpus  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
AES_PASSWORD = "bench-password"
SMALL_FILES = 10000


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    env.pop("DISPLAY", None)
    return env


class Tools:
    def __init__(self, build, baseline):
        native, win32 = os.path.join(build, "native"), os.path.join(build, "win32")
        self.unpack = os.path.join(native, "zelto-unpack")
        self.pack = os.path.join(native, "zelto-pack")
        self.stub = os.path.join(win32, "zelto-stub.exe")
        self.unpack_exe = os.path.join(win32, "zelto-unpack.exe")
        self.floor = os.path.join(win32, "bench", "zelto_wine_floor.exe")
        for path in (self.unpack, self.pack, self.stub, self.unpack_exe):
            if not os.path.exists(path):
                sys.exit("missing " + path + " (scripts/build makes it)")
        self.baseline = baseline  # folder with the baseline's zelto-pack and zelto-stub.exe, or None
        # A wine server that stays up between runs, so that no run pays for
        # starting one; it ends by itself a minute after the last.
        subprocess.run(["wineserver", "-p", "60"], env=wine_env(), check=False)
        # Wine's own services start with the prefix's first program and keep
        # its output open: started here, they hold no timed run's pipes (the
        # run would never end) and no timed run pays for them.
        subprocess.run([WINE_RUN, "wineboot"], env=wine_env(), check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def packed(self, archive, out, exe, pack=None, stub=None):
        """archive behind the stub, extracting unattended into out."""
        subprocess.run([pack or self.pack, "--stub", stub or self.stub, "--unattended",
                        "--dest", windows_path(out), archive, "-o", exe],
                       check=True, capture_output=True)
        return exe


def run_once(command, out, env=None):
    """Seconds one extraction takes into a fresh out (None: no folder)."""
    if out is not None:
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
    # The previous run's files and their removal are written back first, so
    # that no engine pays for another's.
    os.sync()
    start = time.perf_counter()
    proc = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL, env=env)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("%s ended with %d: %s" % (" ".join(command[:3]), proc.returncode,
                                           proc.stderr.decode(errors="replace")[-400:]))
    return seconds


class Race:
    """Engines on one archive: each is checked against the payload, then
    timed rounds times; the best time counts."""

    def __init__(self, label, payload, rounds):
        self.label, self.payload, self.rounds = label, payload, rounds
        self.best = {}

    def run(self, name, command, out, env=None, rounds=None):
        expected = extract_corpus.tree_snapshot(self.payload) if self.payload else None
        first = run_once(command, out, env)
        # An engine without an output folder writes nothing to check.
        if expected is not None and out is not None and extract_corpus.tree_snapshot(out) != expected:
            sys.exit("%s: %s did not reproduce the payload" % (self.label, name))
        times = [first] + [run_once(command, out, env) for _ in range((rounds or self.rounds) - 1)]
        self.best[name] = min(times)

    def report(self):
        print("%-18s" % self.label + "".join("  %s %.3fs" % (n, t) for n, t in sorted(self.best.items())),
              flush=True)

    def ratio(self, label, ours, peer, target):
        if ours in self.best and peer in self.best:
            print("RATIO\t%s\t%.2f\t%s" % (label, self.best[peer] / self.best[ours], target), flush=True)


CORPUS_PART = 4 << 20


def gather(sources, folder, budget):
    """The regular files below the sources (sorted, so every run takes the
    same ones) end to end, cut into CORPUS_PART-byte files in folder, until
    budget bytes are written."""
    os.makedirs(folder)
    out, written = None, 0
    for source in sources:
        for top, dirs, files in os.walk(source):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(top, name)
                if os.path.islink(path) or not os.path.isfile(path) or name.endswith(".gz"):
                    continue
                with open(path, "rb") as f:
                    data = f.read(budget - written)
                while data:
                    if out is None or out.tell() >= CORPUS_PART:
                        if out:
                            out.close()
                        out = open(os.path.join(folder, "part%03d.dat" % (written // CORPUS_PART)), "wb")
                    take = data[:CORPUS_PART - out.tell()]
                    out.write(take)
                    written += len(take)
                    data = data[len(take):]
                if written >= budget:
                    out.close()
                    return
    if out:
        out.close()


def make_corpus(folder, mebibytes):
    """What an installer holds: program code (this machine's executables and
    libraries, two fifths), documentation text (two fifths), already
    compressed data (a tenth, noise), in files of a few MiB, and 300 small
    files."""
    size = mebibytes * 1024 * 1024
    gather(["/usr/bin", "/usr/lib/x86_64-linux-gnu"], os.path.join(folder, "bin"), size * 2 // 5)
    gather(["/usr/share/doc", "/usr/share/common-licenses"], os.path.join(folder, "doc"), size * 2 // 5)
    with open(os.path.join(folder, "noise.bin"), "wb") as f:
        f.write(os.urandom(size // 10))
    small = os.path.join(folder, "small")
    os.makedirs(small)
    line = b"zelto archive window huffman stored volume entry\n"
    for i in range(300):
        with open(os.path.join(small, "f%03d.txt" % i), "wb") as f:
            f.write(line * (i + 1))
    return folder


def make_small_files(folder, per_folder):
    """SMALL_FILES files of a few hundred bytes, per_folder in each folder."""
    for i in range(SMALL_FILES):
        sub = os.path.join(folder, "d%03d" % (i // per_folder)) if per_folder < SMALL_FILES else folder
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "f%05d.txt" % i), "wb") as f:
            f.write(b"small file %d\n" % i * (i % 40 + 1))
    return folder


def zip_folder(folder, archive, *options):
    subprocess.run(["zip", "-q", "-r", *options, archive, "."], cwd=folder, check=True)
    return archive


def floor_seconds(tools, threads, payload, out):
    """The wine floor's time to write payload's tree into out: the whole
    run less its reading of the tree (which the stub does not do)."""
    shutil.rmtree(out, ignore_errors=True)
    os.sync()
    start = time.perf_counter()
    proc = subprocess.run([WINE_RUN, tools.floor, str(threads), windows_path(payload), windows_path(out)],
                          capture_output=True, env=wine_env(), stdin=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("wine floor ended with %d" % proc.returncode)
    load = float(proc.stdout.decode().split()[1])
    return seconds - load


def race_floor(race, tools, payload, out, rounds):
    if not os.path.exists(tools.floor):
        return
    for threads in (1, min(os.cpu_count() or 1, 16)):
        race.best["floor %d" % threads] = min(floor_seconds(tools, threads, payload, out) for _ in range(rounds))


def race_corpus(tools, work, args):
    payload = make_corpus(os.path.join(work, "corpus"), args.size)
    made = {}
    for label, level in (("deflate-6", "-6"), ("deflate-9", "-9"), ("stored", "-0")):
        made[label] = (zip_folder(payload, os.path.join(work, label + ".zip"), level), ("unzip", "7z", "bsdtar"))
    for label, method in (("deflate64", "Deflate64"), ("lzma", "LZMA")):
        archive = os.path.join(work, label + ".zip")
        subprocess.run(["7z", "a", "-tzip", "-bd", "-mm=" + method, "-mx=5", archive, "."], cwd=payload,
                       check=True, capture_output=True)
        # bsdtar has no deflate64, this unzip no LZMA
        made[label] = (archive, ("unzip", "7z") if label == "deflate64" else ("7z", "bsdtar"))
    out = os.path.join(work, "out")
    for label, (archive, peers) in made.items():
        race = Race("corpus " + label, payload, args.rounds)
        exe = tools.packed(archive, out, os.path.join(work, label + ".exe"))
        race.run("stub", [WINE_RUN, exe], out, wine_env())
        # On one processor the stub takes its one-thread walk; the wine
        # server, started before, is not held to it.
        race.run("stub 1 core", ["taskset", "-c", "0", WINE_RUN, exe], out, wine_env())
        race.run("zelto-unpack", [tools.unpack, "extract", "--overwrite", "-d", out, archive], out)
        one_thread = dict(os.environ, ZELTO_THREADS="1")
        race.run("zelto-unpack 1 thread", [tools.unpack, "extract", "--overwrite", "-d", out, archive], out,
                 one_thread)
        race_floor(race, tools, payload, out, args.rounds)
        if "unzip" in peers:
            race.run("unzip", ["unzip", "-q", "-o", archive, "-d", out], out)
        race.run("7z", ["7z", "x", "-bd", "-y", "-o" + out, archive], out)
        if "bsdtar" in peers:
            race.run("bsdtar", ["bsdtar", "-x", "-f", archive, "-C", out], out)
        race.report()
        for peer in ("unzip", "7z", "bsdtar"):
            race.ratio("stub under wine vs %s (%s)" % (peer, label), "stub", peer, "1.00")
        race.ratio("zelto-unpack vs unzip (%s)" % label, "zelto-unpack", "unzip", "8.00")
        race.ratio("zelto-unpack vs ZELTO_THREADS=1 (%s)" % label, "zelto-unpack", "zelto-unpack 1 thread",
                   "6.00" if label == "lzma" else "3.00")
        race.ratio("stub under wine vs one processor (%s)" % label, "stub", "stub 1 core",
                   "4.00" if label == "lzma" else "-")
        for floor in sorted(n for n in race.best if n.startswith("floor")):
            race.ratio("stub under wine vs the wine floor, %s threads (%s)" % (floor.split()[1], label), "stub",
                       floor, "-")


def race_small(tools, work, args):
    for label, per_folder in (("100 a folder", 100), ("one folder", SMALL_FILES)):
        payload = make_small_files(os.path.join(work, "small-%d" % per_folder), per_folder)
        archive = zip_folder(payload, os.path.join(work, "small-%d.zip" % per_folder), "-6")
        out = os.path.join(work, "out")
        # All in one folder takes long: the two close engines twice, the
        # baseline, far behind, once.
        one_folder = per_folder == SMALL_FILES
        race = Race("10,000 files, " + label, payload, min(args.rounds, 2) if one_folder else args.rounds)
        exe = tools.packed(archive, out, os.path.join(work, "small-%d.exe" % per_folder))
        race.run("stub", [WINE_RUN, exe], out, wine_env())
        # Without --overwrite zelto-unpack.exe, like the stub, checks every
        # target for an existing file: the same work.
        race.run("zelto-unpack.exe", [WINE_RUN, tools.unpack_exe, "extract", "-d",
                                      windows_path(out), windows_path(exe)], out, wine_env())
        if tools.baseline:
            old = tools.packed(archive, out, os.path.join(work, "small-%d-baseline.exe" % per_folder),
                               os.path.join(tools.baseline, "zelto-pack"),
                               os.path.join(tools.baseline, "zelto-stub.exe"))
            race.run("baseline stub", [WINE_RUN, old], out, wine_env(), 1 if one_folder else None)
        race.report()
        race.ratio("stub vs zelto-unpack.exe, 10,000 files, %s (wine)" % label, "stub", "zelto-unpack.exe",
                   "0.91")
        race.ratio("stub vs baseline stub, 10,000 files, %s (wine)" % label, "stub", "baseline stub", "2.00")


def race_large(tools, work, args):
    # The corpus's files end to end: one entry of programs, text and noise.
    parts = make_corpus(os.path.join(work, "large-parts"), args.size)
    payload = os.path.join(work, "large")
    os.makedirs(payload)
    with open(os.path.join(payload, "large.bin"), "wb") as f:
        for top, dirs, files in os.walk(parts):
            dirs.sort()
            for name in sorted(files):
                with open(os.path.join(top, name), "rb") as part:
                    shutil.copyfileobj(part, f)
    shutil.rmtree(parts)
    archive = zip_folder(payload, os.path.join(work, "large.zip"), "-6")
    out = os.path.join(work, "out")
    race = Race("one large entry", payload, args.rounds)
    exe = tools.packed(archive, out, os.path.join(work, "large.exe"))
    race.run("stub", [WINE_RUN, exe], out, wine_env())
    race.run("zelto-unpack.exe", [WINE_RUN, tools.unpack_exe, "extract", "-d",
                                  windows_path(out), windows_path(exe)], out, wine_env())
    race.report()
    race.ratio("stub vs zelto-unpack.exe, one large entry (wine)", "stub", "zelto-unpack.exe", "0.91")


def race_aes(tools, work, args):
    payload = make_small_files(os.path.join(work, "aes"), 100)
    archive = os.path.join(work, "aes.zip")
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mem=AES256", "-p" + AES_PASSWORD, archive, "."],
                   cwd=payload, check=True, capture_output=True)
    race = Race("AES-256 small files", None, args.rounds)
    race.run("zelto-unpack test", [tools.unpack, "test", "--password", AES_PASSWORD, archive], None)
    race.run("7z t", ["7z", "t", "-bd", "-p" + AES_PASSWORD, archive], None)
    race.report()
    race.ratio("zelto-unpack test vs 7z t, 10,000 AES-256 entries", "zelto-unpack test", "7z t", "0.67")


def race_start(tools, work, args):
    payload = os.path.join(work, "start")
    os.makedirs(payload)
    with open(os.path.join(payload, "readme.txt"), "wb") as f:
        f.write(b"hello\r\n")
    archive = zip_folder(payload, os.path.join(work, "start.zip"), "-6")
    idle = os.path.join(work, "idle.exe")
    subprocess.run(["i686-w64-mingw32-g++", "-O2", "-nostartfiles", "-nodefaultlibs", "-Wl,-e,_IdleStart@0",
                    "-o", idle, os.path.join(HERE, "idle_program_win32.cpp"), "-lkernel32"],
                   check=True, capture_output=True)
    out = os.path.join(work, "out")
    # A start takes tens of milliseconds: many rounds, the best counts.
    rounds = 10 * args.rounds
    race = Race("start, one small file", payload, rounds)
    race.run("stub", [WINE_RUN, tools.packed(archive, out, os.path.join(work, "start.exe"))], out, wine_env())
    race.run("program doing nothing", [WINE_RUN, idle], None, wine_env())
    if tools.baseline:
        old = tools.packed(archive, out, os.path.join(work, "start-baseline.exe"),
                           os.path.join(tools.baseline, "zelto-pack"), os.path.join(tools.baseline, "zelto-stub.exe"))
        race.run("baseline stub", [WINE_RUN, old], out, wine_env())
    race.report()
    race.ratio("stub start vs a program doing nothing (wine)", "stub", "program doing nothing", "-")
    race.ratio("stub start vs baseline stub (wine)", "stub", "baseline stub", "-")


def race_lzma(tools, work, args):
    payload = make_corpus(os.path.join(work, "lzma-corpus"), args.size)
    archive = os.path.join(work, "lzma.zip")
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mm=LZMA", "-mx=5", archive, "."], cwd=payload, check=True,
                   capture_output=True)
    out = os.path.join(work, "out")
    race = Race("corpus LZMA", payload, args.rounds)
    exe = tools.packed(archive, out, os.path.join(work, "lzma.exe"))
    race.run("stub", [WINE_RUN, exe], out, wine_env())
    race.run("zelto-unpack.exe", [WINE_RUN, tools.unpack_exe, "extract", "-d", windows_path(out),
                                  windows_path(exe)], out, wine_env())
    race.run("zelto-unpack", [tools.unpack, "extract", "--overwrite", "-d", out, archive], out)
    race.run("7z", ["7z", "x", "-bd", "-y", "-o" + out, archive], out)
    race.report()
    race.ratio("stub vs zelto-unpack.exe, LZMA corpus (wine)", "stub", "zelto-unpack.exe", "0.91")
    race.ratio("zelto-unpack vs 7z, LZMA corpus", "zelto-unpack", "7z", "-")


RACES = {"corpus": race_corpus, "small": race_small, "large": race_large, "aes": race_aes, "start": race_start,
         "lzma": race_lzma}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="holds native/ and win32/")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", type=int, default=64, help="MiB of the corpus, about")
    parser.add_argument("--baseline", help="folder with the baseline's zelto-pack and zelto-stub.exe")
    parser.add_argument("--only", default=",".join(RACES))
    args = parser.parse_args()
    tools = Tools(args.build, args.baseline)
    work = tempfile.mkdtemp(prefix="zelto-race-")
    try:
        for name in args.only.split(","):
            RACES[name](tools, work, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
