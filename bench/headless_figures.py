#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Ombra developers
"""Start-up and resident memory of Ombra beside an empty Qt Widgets window, headless.

Both programs run on Qt's offscreen platform, in turn, round by round. Without a display server
there is no map event to wait for; start-up is the time from starting the process to its main
thread first waiting in the event loop (blocked in poll), which it reaches once its first window
has been shown and painted. Resident memory is read from /proc two seconds after that.
Usage: bench/headless_figures.py --build BUILD_DIR [--before OTHER_BUILD_DIR] [--rounds N]
(Release builds of the targets ombra and empty_window, as bench/window-figures makes); --before
also runs another build's Ombra in the same rounds.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

POLL_CALLS = {"7", "271"}  # poll, ppoll on x86-64


def waiting_in_poll(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        call = Path(f"/proc/{pid}/syscall").read_text().split()[0]
    except (OSError, IndexError):
        return False
    return state == "S" and call in POLL_CALLS


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def run_once(command, env, timeout=30):
    """(milliseconds to the first wait in the event loop, resident KiB two seconds later)."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while not waiting_in_poll(process.pid):
            if process.poll() is not None or time.monotonic() - start > timeout:
                sys.exit(f"headless_figures: {command[0]} never waited for events")
            time.sleep(0.0005)
        shown = (time.monotonic() - start) * 1000
        time.sleep(2)
        return shown, resident_kib(process.pid)
    finally:
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True, help="the build folder")
    parser.add_argument("--before", type=Path, help="another build, measured in the same rounds")
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    build = args.build.resolve()

    with tempfile.TemporaryDirectory() as folder:
        # Ombra's settings of its own, so that it writes none beside the build's program.
        settings = Path(folder) / "Velkor/Ombra/Ombra.ini"
        settings.parent.mkdir(parents=True)
        settings.write_bytes(b"[General]\r\n")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=folder)
        commands = {"ombra": [str(build / "src/ombra")],
                    "empty window": [str(build / "bench/empty_window")]}
        if args.before:
            commands["ombra before"] = [str(args.before.resolve() / "src/ombra")]
        figures = {name: [] for name in commands}
        for round_ in range(args.rounds + 1):
            for name, command in commands.items():
                figure = run_once(command, env)
                if round_ > 0:  # the first round warms the caches
                    figures[name].append(figure)
    start = {name: statistics.median(f[0] for f in values) for name, values in figures.items()}
    resident = {name: statistics.median(f[1] for f in values) for name, values in figures.items()}
    empty_start, empty_resident = start["empty window"], resident["empty window"]
    print(f"headless, median of {args.rounds} rounds: empty Qt window start-up to the first wait "
          f"for events {empty_start:.0f} ms, resident {empty_resident / 1024:.1f} MiB")
    for name in [other for other in commands if other != "empty window"]:
        print(f"{name}: start-up {start[name]:.0f} ms, ratio {start[name] / empty_start:.2f}; "
              f"resident {resident[name] / 1024:.1f} MiB, ratio "
              f"{resident[name] / empty_resident:.2f}")


if __name__ == "__main__":
    main()
