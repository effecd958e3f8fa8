"""Runs inside xvfb-run: starts a win32 program under wine with the display,
waits (bounded) for its message box, reads the box's text with the win32
reader, answers it with Return and prints a JSON line {"text", "exit"}.

    msgbox_session.py READER_EXE CAPTION PROGRAM [ARGS...]
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelto  # noqa: E402

WINDOW_TIMEOUT = 90   # seconds for the box to appear (a cold wine start is slow)
EXIT_TIMEOUT = 60


def main():
    reader, caption, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    env = zelto.wine_env()
    env["DISPLAY"] = os.environ["DISPLAY"]
    stub = subprocess.Popen([zelto.WINE_RUN] + program, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {"text": None, "exit": None}
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "^%s$" % caption],
                               env=env, capture_output=True, text=True, timeout=WINDOW_TIMEOUT)
        window = found.stdout.split()[0]
        read = zelto.run_wine([reader, caption, "20000"], env=env, timeout=WINDOW_TIMEOUT)
        hex_text = read.stdout.decode("ascii", "replace").strip()
        result["text"] = bytes.fromhex(hex_text).decode("cp1252") if read.returncode == 0 else None
        subprocess.run(["xdotool", "key", "--window", window, "Return"], env=env, timeout=30)
        result["exit"] = stub.wait(timeout=EXIT_TIMEOUT)
    finally:
        if stub.poll() is None:
            stub.kill()
            stub.wait()
    print(json.dumps(result))


if __name__ == "__main__":
    main()
