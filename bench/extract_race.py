#!/usr/bin/env python3
"""Times whole extractions: zelto-unpack extract against unzip, 7z and bsdtar
on the same archives, after checking that every engine produces the same
tree. Prints one line per archive with each engine's best time and that time
divided by zelto-unpack's (above 1: zelto-unpack is faster).

usage: bench/extract_race.py [--build DIR] [--rounds N] [--size MiB]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import extract_corpus  # noqa: E402

# name -> command to extract ARCHIVE into OUT
ENGINES = {
    "zelto": lambda unpack, archive, out: [unpack, "extract", "--overwrite", "-d", out, archive],
    "unzip": lambda unpack, archive, out: ["unzip", "-q", "-o", archive, "-d", out],
    "7z": lambda unpack, archive, out: ["7z", "x", "-bd", "-y", "-o" + out, archive],
    "bsdtar": lambda unpack, archive, out: ["bsdtar", "-x", "-f", archive, "-C", out],
}


def make_payload(folder, mebibytes):
    """Text-like and noisy files, a few of them large, some many small."""
    os.makedirs(folder, exist_ok=True)
    words = [b"zelto", b"archive", b"window", b"huffman", b"stored", b"volume", b"entry"]
    line = b" ".join(words) + b"\n"
    for i in range(4):
        with open(os.path.join(folder, "text-%d.txt" % i), "wb") as f:
            f.write((line * (mebibytes * 1024 * 1024 // 8 // len(line) + 1)))
    with open(os.path.join(folder, "noise.bin"), "wb") as f:
        f.write(os.urandom(mebibytes * 1024 * 1024 // 4))
    small = os.path.join(folder, "small")
    os.makedirs(small, exist_ok=True)
    for i in range(300):
        with open(os.path.join(small, "f%03d.txt" % i), "wb") as f:
            f.write(line * (i + 1))
    return folder


def archives(work, payload):
    made = {}
    for label, args in (("deflate-6", ["zip", "-q", "-r", "-6"]),
                        ("deflate-9", ["zip", "-q", "-r", "-9"]),
                        ("stored", ["zip", "-q", "-r", "-0"])):
        out = os.path.join(work, label + ".zip")
        subprocess.run(args + [out, "."], cwd=payload, check=True)
        made[label] = (out, {"zelto", "unzip", "7z", "bsdtar"})
    out = os.path.join(work, "deflate64.zip")
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mm=Deflate64", "-mx=5", out, "."], cwd=payload,
                   check=True, capture_output=True)
    made["deflate64"] = (out, {"zelto", "unzip", "7z"})  # bsdtar has no deflate64
    return made


def run_once(command, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.perf_counter()
    subprocess.run(command, check=True, capture_output=True, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "native"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size", type=int, default=32, help="MiB of payload, about")
    args = parser.parse_args()
    unpack = os.path.join(args.build, "zelto-unpack")
    if not os.path.exists(unpack):
        sys.exit("no zelto-unpack in " + args.build)

    work = tempfile.mkdtemp(prefix="zelto-race-")
    try:
        payload = make_payload(os.path.join(work, "payload"), args.size)
        for label, (archive, engines) in archives(work, payload).items():
            # Round trip first: every engine must give the payload back.
            expected = extract_corpus.tree_snapshot(payload)
            for name in sorted(engines):
                out = os.path.join(work, "out-" + name)
                run_once(ENGINES[name](unpack, archive, out), out)
                if extract_corpus.tree_snapshot(out) != expected:
                    sys.exit("%s: %s did not reproduce the payload" % (label, name))
            best = {}
            for name in sorted(engines):
                out = os.path.join(work, "out-" + name)
                best[name] = min(run_once(ENGINES[name](unpack, archive, out), out)
                                 for _ in range(args.rounds))
            line = "%-10s" % label + "".join(
                "  %s %.3fs (%.2fx)" % (name, best[name], best[name] / best["zelto"])
                for name in sorted(best))
            print(line, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
