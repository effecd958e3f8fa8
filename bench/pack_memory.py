#!/usr/bin/env python3
"""Peak memory of zelto-pack (`/usr/bin/time -v`, maximum resident set
size) packing large files and the bench corpus, for every method and
encryption, on every core and on one: packing streams each file through
the compressor in pieces, so the peak does not grow with the file.

Inputs, made in a temporary folder (--work; 2 x --size GiB of disk, and as
much again for the largest output):
  sparse   a sparse file of --size GiB: zeros, which every method shrinks
  text     --size GiB of text: 16 MiB of /usr/share/doc repeated (deflate
           makes a third of it)
  noise    --size GiB that nothing shrinks: 16 MiB of random bytes
           repeated, farther apart than any window used here
  huge     a sparse file of --huge GiB (5), past 4 GiB
  corpus   the bench corpus of bench/pack_race.py (--corpus MiB)
LZMA and bzip2 on text compress one stream on one core, which takes
minutes per GiB: their text file has --stream-size MiB (the peak is the
same for any size, as the other rows show).

Each row is one run, its output's size shown and the output removed;
--baseline-pack runs an earlier zelto-pack after each row, to compare. The
"one core" rows run under `taskset -c 0` (the writer counts the processors
it may run on); from a pair, per core = (all - one) / (cores - 1) and
fixed = one - per core. Prints a table in RESULTS.md's form, then

  PEAK<TAB>label<TAB>MiB<TAB>cores

usage: bench/pack_memory.py [--build DIR] [--size GiB] [--huge GiB] [--corpus MiB]
                            [--stream-size MiB] [--baseline-pack FILE] [--work DIR]
                            [--only LABEL]... [--quick]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from extract_race import WINE_RUN, make_corpus, windows_path, wine_env  # noqa: E402

BLOCK = 16 << 20
GIB = 1 << 30
PASSWORD = "bench-password"

# (label, input, zelto-pack options, one core too); the input names a key of
# the inputs made below.
CASES = [
    ("deflate -6, sparse", "sparse", ["--level", "6"], False),
    ("deflate -6, text", "text", ["--level", "6"], True),
    ("deflate -6, noise", "noise", ["--level", "6"], True),
    ("deflate -1, text", "text", ["--level", "1"], False),
    ("deflate -9, text", "text", ["--level", "9"], False),
    ("deflate -12, text", "text", ["--level", "12"], False),
    ("store, noise", "noise", ["--method", "store"], True),
    ("store, sparse", "sparse", ["--method", "store"], False),
    ("AES-256, text", "text", ["--password", PASSWORD], False),
    ("AES-256, noise", "noise", ["--password", PASSWORD], False),
    ("traditional, text", "text", ["--encryption", "zipcrypto", "--password", PASSWORD], False),
    ("lzma -6, sparse", "sparse", ["--method", "lzma"], False),
    ("lzma -6, noise", "noise", ["--method", "lzma"], False),
    ("lzma -6, text", "stream-text", ["--method", "lzma"], False),
    ("lzma -9, text", "stream-text", ["--method", "lzma", "--level", "9"], False),
    ("bzip2 -9, sparse", "sparse", ["--method", "bzip2"], False),
    ("bzip2 -9, text", "stream-text", ["--method", "bzip2"], False),
    ("deflate -6, huge", "huge", ["--level", "6"], False),
    ("deflate -6, corpus", "corpus", ["--level", "6"], True),
    ("deflate -12, corpus", "corpus", ["--level", "12"], True),
    ("store, corpus", "corpus", ["--method", "store"], False),
    ("AES-256, corpus", "corpus", ["--password", PASSWORD], False),
    ("lzma -6, corpus", "corpus", ["--method", "lzma"], False),
    ("bzip2 -9, corpus", "corpus", ["--method", "bzip2"], False),
]
# The Windows builder under wine (wine's own memory counted in its figure).
WINDOWS_CASES = [
    ("zelto-pack.exe deflate -6, text", "text", ["--level", "6"]),
    ("zelto-pack.exe deflate -6, noise", "noise", ["--level", "6"]),
]


def text_block():
    block = bytearray()
    for top, dirs, names in os.walk("/usr/share/doc"):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(top, name)
            if name.endswith(".gz") or os.path.islink(path):
                continue
            try:
                with open(path, "rb") as f:
                    block += f.read(BLOCK)
            except OSError:
                continue
            if len(block) >= BLOCK:
                return bytes(block[:BLOCK])
    while len(block) < BLOCK:
        block += b"the archive is extracted into a folder chosen by the user.\n"
    return bytes(block[:BLOCK])


def repeated(path, block, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        for _ in range(size // len(block)):
            f.write(block)
        f.write(block[:size % len(block)])


def sparse(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(size)


def make_inputs(work, args, wanted):
    """Folder per input; each holds one file, or the corpus."""
    inputs = {}
    text = None
    for key in sorted(wanted):
        folder = os.path.join(work, key)
        if key == "sparse":
            sparse(os.path.join(folder, "zeros.bin"), args.size * GIB)
        elif key == "huge":
            sparse(os.path.join(folder, "huge.bin"), args.huge * GIB)
        elif key in ("text", "stream-text"):
            text = text or text_block()
            size = args.size * GIB if key == "text" else args.stream_size << 20
            repeated(os.path.join(folder, "text.txt"), text, size)
        elif key == "noise":
            repeated(os.path.join(folder, "noise.bin"), os.urandom(BLOCK), args.size * GIB)
        elif key == "corpus":
            make_corpus(folder, args.corpus)
        inputs[key] = folder
    return inputs


def tree_size(folder):
    return sum(os.path.getsize(os.path.join(top, name)) for top, _, names in os.walk(folder) for name in names)


def peak_run(command, env=None):
    """(peak resident MiB, seconds) of a run under /usr/bin/time -v."""
    started = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-v"] + command, capture_output=True, text=True, env=env)
    seconds = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (done.returncode, " ".join(command), done.stderr[-2000:]))
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    return int(found.group(1)) / 1024, seconds


def high_water_kib(program):
    """The largest VmHWM of the running processes whose command line holds program."""
    most = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if program.encode() not in f.read():
                    continue
            with open("/proc/%s/status" % pid) as f:
                found = re.search(r"VmHWM:\s+(\d+) kB", f.read())
        except OSError:
            continue
        if found:
            most = max(most, int(found.group(1)))
    return most


def wine_peak_run(command, program, env):
    """(peak MiB, seconds) of a program under wine. wine starts a 64-bit
    program as a process of its own, which no rusage reaches and whose
    command line names it by its Windows path, so its high-water mark is
    read from /proc while it runs (every 20 ms; the mark only grows, so the
    last reading is within 20 ms of the end)."""
    started = time.perf_counter()
    run = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    most = 0
    while run.poll() is None:
        most = max(most, high_water_kib(windows_path(program)))
        time.sleep(0.02)
    seconds = time.perf_counter() - started
    if run.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (run.returncode, " ".join(command), run.stderr.read()[-2000:]))
    return most / 1024, seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="holds native/, win32/ and win64/")
    parser.add_argument("--size", type=int, default=3, help="GiB of the large files")
    parser.add_argument("--huge", type=int, default=5, help="GiB of the sparse file past 4 GiB")
    parser.add_argument("--corpus", type=int, default=256, help="MiB of the bench corpus, about")
    parser.add_argument("--stream-size", type=int, default=256, help="MiB of the text LZMA and bzip2 compress")
    parser.add_argument("--baseline-pack", help="an earlier zelto-pack, run on every core after each row")
    parser.add_argument("--work", help="where the inputs and outputs go (default: a temporary folder)")
    parser.add_argument("--only", action="append", help="a row's label or part of it (repeatable)")
    parser.add_argument("--quick", action="store_true", help="1 GiB files, 64 MiB corpus and stream text")
    args = parser.parse_args()
    if args.quick:
        args.size, args.corpus, args.stream_size = 1, 64, 64
    if not shutil.which("/usr/bin/time"):
        sys.exit("needs /usr/bin/time (Debian package time)")
    pack = os.path.join(args.build, "native", "zelto-pack")
    pack_exe = os.path.join(args.build, "win64", "zelto-pack.exe")
    stub = os.path.join(args.build, "win32", "zelto-stub.exe")
    cores = len(os.sched_getaffinity(0))
    keep = args.only
    cases = [c for c in CASES if keep is None or any(k in c[0] for k in keep)]
    windows = [c for c in WINDOWS_CASES if os.path.exists(pack_exe) and (keep is None or any(k in c[0] for k in keep))]
    work = tempfile.mkdtemp(prefix="zelto-pack-memory-", dir=args.work)
    try:
        inputs = make_inputs(work, args, {c[1] for c in cases} | {c[1] for c in windows})
        output = os.path.join(work, "out.exe")
        rows = []

        def measure(label, key, command, env=None):
            mib, seconds = wine_peak_run(command, pack_exe, env) if env else peak_run(command)
            packed = os.path.getsize(output)
            os.unlink(output)
            rows.append((label, tree_size(inputs[key]), mib, seconds, packed))
            print("%-40s %9.0f MiB in %7.1f MiB peak %7.1f s  %d bytes out" %
                  (label, rows[-1][1] / 2 ** 20, mib, seconds, packed), flush=True)
            return mib

        for label, key, options, one_core in cases:
            command = [pack, "--stub", stub] + options + [inputs[key], "-o", output]
            all_cores = measure(label, key, command)
            if args.baseline_pack:
                measure(label + ", baseline", key, [args.baseline_pack] + command[1:])
            if one_core and cores > 1:
                one = measure(label + ", one core", key, ["taskset", "-c", "0"] + command)
                per_core = (all_cores - one) / (cores - 1)
                print("    fixed %.1f MiB + %.1f MiB per core" % (one - per_core, per_core), flush=True)
        if windows:
            subprocess.run(["wineserver", "-p", "60"], env=wine_env(), check=False)
            for label, key, options in windows:
                measure(label, key, [WINE_RUN, pack_exe, "--stub", stub] + options + [inputs[key], "-o", output],
                        wine_env())

        print()
        print("| Packed | Input | Peak resident | Seconds |")
        print("|---|---:|---:|---:|")
        for label, size, mib, seconds, _ in rows:
            shown = "%.1f GiB" % (size / GIB) if size >= GIB else "%.0f MiB" % (size / 2 ** 20)
            print("| %s | %s | %.0f MiB | %.1f |" % (label, shown, mib, seconds))
        print()
        for label, _, mib, _, _ in rows:
            print("PEAK\t%s\t%.1f\t%d" % (label, mib, 1 if label.endswith("one core") else cores))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
