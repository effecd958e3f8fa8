"""Runs unittest modules in parallel processes and sums their results.

Usage: run_modules.py DIR [PATTERN]. Prints each module's outcome, the log of
failing modules, and a last line "N passed, N failed".
"""
import concurrent.futures
import os
import re
import subprocess
import sys


def run_module(directory, module):
    proc = subprocess.run(
        [sys.executable, "-m", "unittest", "-v", module],
        cwd=directory, capture_output=True, text=True, timeout=1800)
    out = proc.stderr + proc.stdout
    ran = re.search(r"^Ran (\d+) test", out, re.M)
    total = int(ran.group(1)) if ran else 0
    bad = re.search(r"^FAILED \((.*)\)", out, re.M)
    failed = 0
    if bad:
        for part in bad.group(1).split(","):
            key, _, value = part.strip().partition("=")
            if key in ("failures", "errors"):
                failed += int(value)
    if proc.returncode != 0 and failed == 0:
        failed = 1
    skipped = len(re.findall(r" \.\.\. skipped", out))
    return module, total - failed - skipped, failed, out


def main():
    directory = sys.argv[1]
    pattern = sys.argv[2] if len(sys.argv) > 2 else "test_"
    modules = sorted(f[:-3] for f in os.listdir(directory)
                     if f.startswith(pattern) and f.endswith(".py"))
    passed = failed = 0
    workers = int(os.environ.get("ZELTO_TEST_JOBS", "4"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for module, ok, bad, out in pool.map(lambda m: run_module(directory, m), modules):
            print(f"{module}: {ok} passed, {bad} failed")
            if bad:
                print(out)
            passed += ok
            failed += bad
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
