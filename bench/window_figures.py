#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Ombra developers
"""Start-up and resident memory of Ombra beside an empty Qt Widgets window, in one run.

Both programs run on a virtual display of their own (Xvfb with openbox), in turn, round by
round. Start-up is the time from starting the process to the window manager mapping its first
window, read from the display's own map events. Resident memory is read from /proc: for Ombra
while it monitors a stock (logged in to the demo broker, auto refresh on, driven with xdotool
as a user would), for the empty window after one HTTPS request to the same broker. CPU per
refresh is Ombra's processor time over those refreshes divided by the refreshes the broker saw.
Run it through bench/window-figures, which builds both in Release.
"""

import argparse
import os
import queue
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path


def wait_for(condition, timeout, step=0.02):
    """Polls condition() until it returns something true, or None at the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


class Desktop:
    """Xvfb on a free display with openbox, and a listener for its top-level map events."""

    def __init__(self):
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        number = self.server.stdout.readline().decode().strip()
        if not number:
            sys.exit("window_figures: Xvfb took no display")
        self.env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "window id" in self.tool("xprop", "-root",
                                                         "_NET_SUPPORTING_WM_CHECK"), 20):
            sys.exit("window_figures: openbox does not manage the display")
        self.maps = queue.Queue()
        self.events = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=self.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
        threading.Thread(target=self._listen, daemon=True).start()

    def _listen(self):
        for line in self.events.stdout:
            if line.startswith("MapNotify event"):
                self.maps.put(time.monotonic())

    def first_map_after(self, start, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                moment = self.maps.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if moment >= start:
                return moment

    def tool(self, *command, timeout=10):
        try:
            done = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            return ""
        return done.stdout if done.returncode == 0 else ""

    def name(self, window):
        line = self.tool("xprop", "-id", window, "-notype", "_NET_WM_NAME").strip()
        return line.split('"', 1)[1][:-1] if '"' in line else ""

    def window(self, pid, title, timeout=30):
        # xdotool matches a window whose name it cannot convert against the last name it read,
        # so each one is checked again by its UTF-8 name.
        def shown():
            return [w for w in self.tool("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                         "--name", title).split()
                    if re.search(title, self.name(w))]
        found = wait_for(shown, timeout)
        return found[0] if found else None

    def close(self):
        for process in (self.events, self.wm, self.server):
            process.terminate()
            process.wait()


def end(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Broker:
    def __init__(self, build, folder):
        self.log = Path(folder) / "requests.log"
        self.process = subprocess.Popen(
            [str(build / "tools/broker-sim/broker-sim"), "--log", str(self.log)],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.match(r"broker-sim listening on (\S+)", line)
        if not match:
            sys.exit("window_figures: the demo broker does not start")
        self.address = match.group(1)
        self.ca = build / "tools/broker-sim/broker-sim-ca.pem"

    def requests(self):
        return self.log.read_text().splitlines() if self.log.exists() else []


def write_settings(folder, broker, extra=""):
    settings = Path(folder) / "config/Velkor/Ombra/Ombra.ini"
    settings.parent.mkdir(parents=True, exist_ok=True)
    text = f"[General]\r\nBrokerHost={broker.address}\r\nBrokerCA={broker.ca}\r\n{extra}"
    settings.write_bytes(text.encode("cp932"))


def startup_times(desktop, commands, rounds):
    """Median milliseconds from process start to its first mapped window, per command."""
    times = {name: [] for name in commands}
    for round_ in range(rounds + 1):
        for name, (command, env) in commands.items():
            start = time.monotonic()
            process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            shown = desktop.first_map_after(start)
            end(process)
            if shown is None:
                sys.exit(f"window_figures: {name} showed no window")
            if round_ > 0:  # the first round warms the caches
                times[name].append((shown - start) * 1000)
    return {name: statistics.median(values) for name, values in times.items()}


def resident_when_shown(desktop, command, env):
    """Resident KiB two seconds after the first window showed."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        if desktop.first_map_after(start) is None:
            sys.exit("window_figures: no window showed")
        time.sleep(2)
        return resident_kib(process.pid)
    finally:
        end(process)


def monitor(desktop, build, broker, env, seconds):
    """Ombra logged in and refreshing a stock every second: (resident KiB, CPU ms per refresh)."""
    process = subprocess.Popen([str(build / "src/ombra")], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        main = desktop.window(process.pid, "^無題$")
        if not main:
            sys.exit("window_figures: Ombra showed no main window")
        x = desktop.tool
        x("xdotool", "windowactivate", "--sync", main, "key", "F1")
        login = desktop.window(process.pid, "^Login$", timeout=10)
        if not login:
            return None
        x("xdotool", "windowactivate", "--sync", login, "type", "--delay", "30", "demo")
        x("xdotool", "key", "Tab")
        x("xdotool", "type", "--delay", "30", "demo")
        # The login button, at 180,1200 twips in the dialog, 15 twips to a pixel.
        x("xdotool", "mousemove", "--window", login, "52", "92", "click", "1")
        if not wait_for(lambda: any("loginUserCheck" in r for r in broker.requests()), 20):
            return None
        geometry = dict(re.findall(r"(\w+)=(\d+)", x("xdotool", "getwindowgeometry", "--shell",
                                                     main)))
        width = int(geometry["WIDTH"])
        # The code box sits 1900 twips from the right edge, the auto refresh box 400.
        x("xdotool", "windowactivate", "--sync", main, "mousemove", "--window", main,
          str(width - 1900 // 15 + 20), "10", "click", "1", "type", "7203")
        x("xdotool", "key", "F5")
        x("xdotool", "mousemove", "--window", main, str(width - 400 // 15 + 6), "10", "click",
          "1")
        searches = lambda: sum("searchStock.do" in r for r in broker.requests())
        if not wait_for(lambda: searches() >= 3, 20):
            return None
        first, cpu = searches(), cpu_seconds(process.pid)
        time.sleep(seconds)
        refreshes = searches() - first
        per_refresh = (cpu_seconds(process.pid) - cpu) * 1000 / max(1, refreshes)
        return resident_kib(process.pid), per_refresh, refreshes
    finally:
        end(process)


def empty_after_request(build, broker, env):
    process = subprocess.Popen(
        [str(build / "bench/empty_window"), "--fetch",
         f"https://{broker.address}/bsite/visitor/top.do", "--ca", str(broker.ca)],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if not process.stdout.readline().startswith("fetched"):
            sys.exit("window_figures: the empty window's request failed")
        time.sleep(2)
        return resident_kib(process.pid)
    finally:
        end(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True, help="the build folder")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--monitor-seconds", type=float, default=30)
    args = parser.parse_args()
    build = args.build.resolve()

    desktop = Desktop()
    with tempfile.TemporaryDirectory() as folder:
        broker = Broker(build, folder)
        try:
            write_settings(folder, broker, "RefTime=1000\r\n")
            ombra_env = dict(desktop.env, XDG_CONFIG_HOME=str(Path(folder) / "config"))
            starts = startup_times(desktop, {
                "ombra": ([str(build / "src/ombra")], ombra_env),
                "empty window": ([str(build / "bench/empty_window")], desktop.env),
            }, args.rounds)
            ratio = starts["ombra"] / starts["empty window"]
            print(f"start-up to the first shown window, median of {args.rounds}: "
                  f"Ombra {starts['ombra']:.0f} ms, empty Qt window "
                  f"{starts['empty window']:.0f} ms, ratio {ratio:.2f}")

            shown = {name: resident_when_shown(desktop, command, env)
                     for name, (command, env) in {
                         "ombra": ([str(build / "src/ombra")], ombra_env),
                         "empty window": ([str(build / "bench/empty_window")], desktop.env),
                     }.items()}
            print(f"resident memory at start-up: Ombra {shown['ombra'] / 1024:.1f} MiB, empty "
                  f"Qt window {shown['empty window'] / 1024:.1f} MiB, ratio "
                  f"{shown['ombra'] / shown['empty window']:.2f}")

            empty = empty_after_request(build, broker, desktop.env)
            watched = monitor(desktop, build, broker, ombra_env, args.monitor_seconds)
            if watched is None:
                print("resident memory while monitoring: not measured (the login or the stock "
                      f"search did not go through); empty Qt window after one HTTPS request "
                      f"{empty / 1024:.1f} MiB")
            else:
                resident, per_refresh, refreshes = watched
                print(f"resident memory while monitoring: Ombra {resident / 1024:.1f} MiB, "
                      f"empty Qt window after one HTTPS request {empty / 1024:.1f} MiB, "
                      f"ratio {resident / empty:.2f}")
                print(f"CPU per refresh: {per_refresh:.2f} ms over {refreshes} refreshes")
        finally:
            broker.process.terminate()
            broker.process.wait()
            desktop.close()


if __name__ == "__main__":
    main()
