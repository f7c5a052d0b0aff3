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
The builds are monitored at the same time, each on a display and a broker of its own, beside
the empty window asking for a page a second, so that the load of the machine, which moves the
processor time far more than any change, weighs on all of them alike.
The empty window draws with the fonts Ombra draws with; for the start-up it is built with Qt
Widgets alone, as Ombra starts without its network stack, for the request with Qt Network.
Run it through bench/window-figures, which builds them in Release.
"""

import argparse
import concurrent.futures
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

# The Japanese fonts Ombra's windows and quote text are drawn with on Debian (fonts-ipafont,
# standing in for the Windows fonts its settings name); the empty window is given them too.
EMPTY_WINDOW_FONTS = ["--font", "IPAPGothic", "--text-font", "IPAGothic"]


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
    """Xvfb with openbox, on the given display or a free one, and a listener for its top-level
    map events."""

    def __init__(self, display=None):
        where = [] if display is None else [f":{display}"]
        self.server = subprocess.Popen(
            ["Xvfb", *where, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp"],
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
    """Processor time of the process's threads, to the nanosecond (/proc/PID/stat counts in
    hundredths of a second, too coarse for an idle window). A thread that ends in between drops
    out of the sum; only Qt's host lookups are that short-lived, and they cost next to nothing."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # the thread ended while it was read
    return total / 1e9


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


def on_own_desktop(build, measure, *args):
    """measure(desktop, broker, folder, *args) on a display and a demo broker of its own."""
    desktop = Desktop()
    try:
        with tempfile.TemporaryDirectory() as folder:
            broker = Broker(build, folder)
            try:
                return measure(desktop, broker, folder, *args)
            finally:
                broker.process.terminate()
                broker.process.wait()
    finally:
        desktop.close()


def monitor(desktop, broker, folder, program, seconds, idle_seconds):
    """Ombra logged in and refreshing a stock every second: (resident KiB, CPU ms per refresh,
    refreshes), then with auto refresh off again: CPU ms per second of the idle program."""
    write_settings(folder, broker, "RefTime=1000\r\n")
    env = dict(desktop.env, XDG_CONFIG_HOME=str(Path(folder) / "config"))
    process = subprocess.Popen([str(program)], env=env, stdout=subprocess.DEVNULL,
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
        logins = lambda: sum("loginUserCheck" in r for r in broker.requests())
        logged = logins()
        if not wait_for(lambda: logins() > logged, 20):
            return None
        geometry = dict(re.findall(r"(\w+)=(\d+)", x("xdotool", "getwindowgeometry", "--shell",
                                                     main)))
        width = int(geometry["WIDTH"])
        # The code box sits 1900 twips from the right edge, the auto refresh box 400.
        x("xdotool", "windowactivate", "--sync", main, "mousemove", "--window", main,
          str(width - 1900 // 15 + 20), "10", "click", "1", "type", "7203")
        x("xdotool", "key", "F5")
        auto_refresh = ("xdotool", "mousemove", "--window", main, str(width - 400 // 15 + 6), "10",
                        "click", "1")
        x(*auto_refresh)
        searches = lambda: sum("searchStock.do" in r for r in broker.requests())
        searched = searches()
        if not wait_for(lambda: searches() >= searched + 3, 20):
            return None
        first, cpu = searches(), cpu_seconds(process.pid)
        time.sleep(seconds)
        refreshes = searches() - first
        per_refresh = (cpu_seconds(process.pid) - cpu) * 1000 / max(1, refreshes)
        resident = resident_kib(process.pid)
        # The same window, idle: what the timers, the caret and the window system cost anyway.
        x(*auto_refresh)
        time.sleep(2)
        cpu = cpu_seconds(process.pid)
        time.sleep(idle_seconds)
        idle = (cpu_seconds(process.pid) - cpu) * 1000 / idle_seconds
        return resident, per_refresh, refreshes, idle
    finally:
        end(process)


def refreshing_empty_window(desktop, broker, folder, build, seconds):
    """The empty window asking for the broker's top page again a second after each answer:
    (CPU ms per request, requests)."""
    process = subprocess.Popen(
        [str(build / "bench/empty_window_https"), *EMPTY_WINDOW_FONTS, "--fetch",
         f"https://{broker.address}/bsite/visitor/top.do", "--ca", str(broker.ca), "--every",
         "1000"],
        env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        requests = lambda: sum("top.do" in r for r in broker.requests())
        if not wait_for(lambda: requests() >= 3, 20):
            sys.exit("window_figures: the empty window's requests failed")
        first, cpu = requests(), cpu_seconds(process.pid)
        time.sleep(seconds)
        count = requests() - first
        return (cpu_seconds(process.pid) - cpu) * 1000 / max(1, count), count
    finally:
        end(process)


def empty_after_request(build, broker, env):
    process = subprocess.Popen(
        [str(build / "bench/empty_window_https"), *EMPTY_WINDOW_FONTS, "--fetch",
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
    parser.add_argument("--before", type=Path, help="another build's Ombra, measured in the same "
                        "run beside this one")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--monitor-seconds", type=float, default=30)
    parser.add_argument("--idle-seconds", type=float, default=20)
    parser.add_argument("--display", type=int, help="the display of the start-up and memory "
                        "figures (default: a free one); the monitoring takes free ones")
    args = parser.parse_args()
    build = args.build.resolve()
    empty_window = [str(build / "bench/empty_window"), *EMPTY_WINDOW_FONTS]
    programs = {"Ombra": build / "src/ombra"}
    if args.before:
        programs["Ombra before"] = args.before.resolve() / "src/ombra"

    desktop = Desktop(args.display)
    with tempfile.TemporaryDirectory() as folder:
        broker = Broker(build, folder)
        try:
            write_settings(folder, broker, "RefTime=1000\r\n")
            ombra_env = dict(desktop.env, XDG_CONFIG_HOME=str(Path(folder) / "config"))
            commands = {name: ([str(program)], ombra_env) for name, program in programs.items()}
            commands["empty window"] = (empty_window, desktop.env)

            starts = startup_times(desktop, commands, args.rounds)
            print(f"start-up to the first shown window, median of {args.rounds}: empty Qt window "
                  f"{starts['empty window']:.0f} ms")
            for name in programs:
                print(f"  {name} {starts[name]:.0f} ms, ratio "
                      f"{starts[name] / starts['empty window']:.2f}")

            shown = {name: resident_when_shown(desktop, command, env)
                     for name, (command, env) in commands.items()}
            print(f"resident memory at start-up: empty Qt window "
                  f"{shown['empty window'] / 1024:.1f} MiB")
            for name in programs:
                print(f"  {name} {shown[name] / 1024:.1f} MiB, ratio "
                      f"{shown[name] / shown['empty window']:.2f}")

            empty = empty_after_request(build, broker, desktop.env)
        finally:
            broker.process.terminate()
            broker.process.wait()
            desktop.close()

    print(f"resident memory while monitoring: empty Qt window after one HTTPS request "
          f"{empty / 1024:.1f} MiB")
    # All at once, each on a display and a demo broker of its own, so that the machine's load
    # weighs on each alike.
    with concurrent.futures.ThreadPoolExecutor(len(programs) + 1) as pool:
        watches = {name: pool.submit(on_own_desktop, build, monitor, program,
                                     args.monitor_seconds, args.idle_seconds)
                   for name, program in programs.items()}
        yardstick = pool.submit(on_own_desktop, build, refreshing_empty_window, build,
                                args.monitor_seconds)
        for name, watch in watches.items():
            watched = watch.result()
            if watched is None:
                print(f"  {name}: not measured (the login or the stock search did not go "
                      "through)")
                continue
            resident, per_refresh, refreshes, idle = watched
            print(f"  {name} {resident / 1024:.1f} MiB, ratio {resident / empty:.2f}; CPU "
                  f"per refresh {per_refresh:.2f} ms over {refreshes} refreshes; idle with "
                  f"auto refresh off {idle:.2f} ms a second")
        per_request, requests = yardstick.result()
        print(f"  empty Qt window asking for a page a second over HTTPS and showing its size: "
              f"CPU per request {per_request:.2f} ms over {requests} requests")


if __name__ == "__main__":
    main()
