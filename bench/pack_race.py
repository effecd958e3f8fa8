#!/usr/bin/env python3
"""Times packing the bench corpus (the one bench/extract_race.py extracts:
programs, text, noise, small files) in one run, best of N rounds each,
with the output sizes: zelto-pack at level 6 against `zip -r -6`, `7z a
-tzip` and (with --baseline-pack) an earlier zelto-pack, and zelto-pack.exe (build/win64) under wine at level
6 against native `zip -r -6`; zelto-pack with
--password (AES-256) against itself without; zelto-pack --method lzma
--level 9 against `7z a -tzip -mm=LZMA -mx=9`. zelto-pack's output
includes the stub; each output is checked (`unzip -tq`, or `7z t` for
LZMA, which unzip cannot read) before it counts.

Prints a table, then the ratios in the benchmarks' form (bench/README.md):

  RATIO<TAB>label<TAB>ratio<TAB>target

time ratio = the peer's time / ours (above 1: ours is faster; for the
password row ours with a password / ours without, at most 1.2); size ratio
= the peer's size / ours (1 or above: ours is no larger; 0.98 for LZMA:
within 2 %).

usage: bench/pack_race.py [--build DIR] [--rounds N] [--size MiB] [--baseline-pack FILE]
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

from extract_race import WINE_RUN, make_corpus, wine_env  # noqa: E402


def timed(command, cwd, output):
    if os.path.exists(output):
        os.unlink(output)
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="holds native/, win32/ and win64/")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", type=int, default=256, help="MiB of the corpus, about")
    parser.add_argument("--baseline-pack", help="an earlier zelto-pack to race (\"as fast as today's\")")
    args = parser.parse_args()
    pack = os.path.join(args.build, "native", "zelto-pack")
    stub = os.path.join(args.build, "win32", "zelto-stub.exe")
    pack_exe = os.path.join(args.build, "win64", "zelto-pack.exe")
    work = tempfile.mkdtemp(prefix="zelto-pack-race-")
    try:
        corpus = make_corpus(os.path.join(work, "corpus"), args.size)
        total = sum(os.path.getsize(os.path.join(top, name))
                    for top, _, names in os.walk(corpus) for name in names)
        out = lambda name: os.path.join(work, name)  # noqa: E731
        unzip_t, seven_t = ["unzip", "-tq"], ["7z", "t", "-ppw"]
        ours = [pack, "--stub", stub]
        racers = [
            ("zelto-pack -6", ours + ["--level", "6", corpus, "-o", out("z.exe")], out("z.exe"), unzip_t),
            ("zelto-pack -6 AES", ours + ["--level", "6", "--password", "pw", corpus, "-o", out("a.exe")],
             out("a.exe"), seven_t),
            ("zip -r -6", ["zip", "-q", "-r", "-6", out("i.zip"), "."], out("i.zip"), unzip_t),
            ("7z a -tzip", ["7z", "a", "-tzip", out("s.zip"), "."], out("s.zip"), unzip_t),
            ("zelto-pack lzma -9", ours + ["--method", "lzma", "--level", "9", "--no-checks", corpus, "-o",
                                           out("l.exe")], out("l.exe"), seven_t),
            ("7z LZMA -mx=9", ["7z", "a", "-tzip", "-mm=LZMA", "-mx=9", out("l.zip"), "."], out("l.zip"), seven_t),
        ]
        if args.baseline_pack:
            racers.append(("baseline -6", [args.baseline_pack, "--stub", stub, "--level", "6", corpus, "-o",
                                           out("b.exe")], out("b.exe"), unzip_t))
        if os.path.exists(pack_exe):
            # A wine server that stays up and wine's services started, as
            # bench/extract_race.py has them, so that no round pays for what
            # Windows has running already; wine's start of the program counts.
            subprocess.run(["wineserver", "-p", "60"], env=wine_env(), check=False)
            subprocess.run([WINE_RUN, "wineboot"], env=wine_env(), check=False, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            racers.append(("zelto-pack.exe wine", [WINE_RUN, pack_exe, "--stub", stub, "--level", "6", corpus,
                                                       "-o", out("w.exe")], out("w.exe"), unzip_t))
        results = {}
        print("corpus: %.1f MiB in %s, %d cores" % (total / 2 ** 20, corpus, os.cpu_count()))
        print("%-20s %10s %14s" % ("packer", "seconds", "bytes"))
        # Rounds interleaved, so that a busy moment of the machine does not
        # fall on one racer alone; the first round also warms the page cache.
        best = {}
        for _ in range(args.rounds):
            for label, command, output, _check in racers:
                took = timed(command, corpus, output)
                best[label] = min(best.get(label, took), took)
        for label, command, output, check in racers:
            subprocess.run(check + [output], check=True, stdout=subprocess.DEVNULL)
            results[label] = (best[label], os.path.getsize(output))
            print("%-20s %10.3f %14d" % (label, best[label], results[label][1]))
        ours_time, ours_size = results["zelto-pack -6"]
        if args.baseline_pack:
            print("RATIO\tpack time vs the baseline zelto-pack\t%.2f\t>=1" % (results["baseline -6"][0] / ours_time))
        print("RATIO\tpack time vs zip -r -6\t%.2f\t>=4" % (results["zip -r -6"][0] / ours_time))
        print("RATIO\tpack time vs 7z a -tzip\t%.2f\t>1" % (results["7z a -tzip"][0] / ours_time))
        print("RATIO\tpack size vs zip -r -6\t%.4f\t>=1" % (results["zip -r -6"][1] / ours_size))
        print("RATIO\tpack time with AES-256 / without\t%.2f\t<=1.2" % (results["zelto-pack -6 AES"][0] / ours_time))
        if "zelto-pack.exe wine" in results:
            print("RATIO\tzelto-pack.exe under wine: pack time vs zip -r -6\t%.2f\t>=2" %
                  (results["zip -r -6"][0] / results["zelto-pack.exe wine"][0]))
        lzma_time, lzma_size = results["zelto-pack lzma -9"]
        print("RATIO\tLZMA -9 pack time vs 7z -mm=LZMA -mx=9\t%.2f\t>=4" % (results["7z LZMA -mx=9"][0] / lzma_time))
        print("RATIO\tLZMA -9 pack size vs 7z -mm=LZMA -mx=9\t%.4f\t>=0.98" % (results["7z LZMA -mx=9"][1] / lzma_size))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
