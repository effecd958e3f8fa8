#!/usr/bin/env python3
"""Times packing the bench corpus (the one bench/extract_race.py extracts:
programs, text, noise, small files) in one run: zelto-pack at level 6
against `zip -r -6` and `7z a -tzip`, best of N rounds each, with the
output sizes. zelto-pack's output includes the stub; each output is
checked with `unzip -tq` before it counts.

Prints a table, then the ratios in the benchmarks' form (bench/README.md):

  RATIO<TAB>label<TAB>ratio<TAB>target

time ratio = the peer's time / ours (above 1: ours is faster); size ratio =
zip -6's size / ours (1 or above: ours is no larger).

usage: bench/pack_race.py [--build DIR] [--rounds N] [--size MiB]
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
sys.path.insert(0, HERE)

from extract_race import make_corpus  # noqa: E402


def best_time(command, cwd, output, rounds):
    best = None
    for _ in range(rounds):
        if os.path.exists(output):
            os.unlink(output)
        started = time.perf_counter()
        subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        took = time.perf_counter() - started
        best = took if best is None else min(best, took)
    subprocess.run(["unzip", "-tq", output], check=True, stdout=subprocess.DEVNULL)
    return best, os.path.getsize(output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="holds native/ and win32/")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", type=int, default=256, help="MiB of the corpus, about")
    args = parser.parse_args()
    pack = os.path.join(args.build, "native", "zelto-pack")
    stub = os.path.join(args.build, "win32", "zelto-stub.exe")
    work = tempfile.mkdtemp(prefix="zelto-pack-race-")
    try:
        corpus = make_corpus(os.path.join(work, "corpus"), args.size)
        total = sum(os.path.getsize(os.path.join(top, name))
                    for top, _, names in os.walk(corpus) for name in names)
        racers = [
            ("zelto-pack -6", [pack, "--stub", stub, "--level", "6", corpus, "-o", os.path.join(work, "z.exe")],
             os.path.join(work, "z.exe")),
            ("zip -r -6", ["zip", "-q", "-r", "-6", os.path.join(work, "i.zip"), "."], os.path.join(work, "i.zip")),
            ("7z a -tzip", ["7z", "a", "-tzip", os.path.join(work, "s.zip"), "."], os.path.join(work, "s.zip")),
        ]
        results = {}
        print("corpus: %.1f MiB in %s, %d cores" % (total / 2 ** 20, corpus, os.cpu_count()))
        print("%-14s %10s %14s" % ("packer", "seconds", "bytes"))
        for label, command, output in racers:
            seconds, size = best_time(command, corpus, output, args.rounds)
            results[label] = (seconds, size)
            print("%-14s %10.3f %14d" % (label, seconds, size))
        ours_time, ours_size = results["zelto-pack -6"]
        for peer in ("zip -r -6", "7z a -tzip"):
            print("RATIO\tpack time vs %s\t%.2f\t>1" % (peer, results[peer][0] / ours_time))
        print("RATIO\tpack size vs zip -r -6\t%.4f\t>=1" % (results["zip -r -6"][1] / ours_size))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
