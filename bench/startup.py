#!/usr/bin/env python3
"""Start-up benchmark: wall time from exec to the main window being mapped, and resident memory
one second later, for vivuradu and for a minimal Qt Widgets program with the same kinds of
widgets (bench_baseline), run alternately on a private Xvfb display. Prints medians and ratios.

    /usr/bin/python3 bench/startup.py BUILD_DIR [ROUNDS]

BUILD_DIR is a configured and built tree (a Release build measures what users get).
"""

import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display


def start_display():
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    return server, ":" + server.stdout.readline().decode().strip()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def measure(program, name, env, connection):
    """Seconds from exec to the MapNotify of the window called name, and KiB resident 1 s on."""
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    begin = time.perf_counter()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = None
    while mapped is None:
        event = connection.next_event()
        if event.type == X.MapNotify and event.window.get_wm_name() == name:
            mapped = time.perf_counter() - begin
    time.sleep(1)
    memory = resident_kib(process.pid)
    process.terminate()
    process.wait()
    return mapped, memory


def main():
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    programs = {
        "vivuradu": (os.path.join(build, "app", "vivuradu"), "Kesta-SMS"),
        "baseline": (os.path.join(build, "bench", "bench_baseline"), "Baseline"),
    }
    server, name = start_display()
    env = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    connection = display.Display(name)
    results = {key: ([], []) for key in programs}
    try:
        measure(*programs["vivuradu"], env, connection)  # warm the file cache
        for _ in range(rounds):
            for key, (program, title) in programs.items():
                seconds, kib = measure(program, title, env, connection)
                results[key][0].append(seconds)
                results[key][1].append(kib)
    finally:
        server.terminate()
    times = {key: statistics.median(r[0]) * 1000 for key, r in results.items()}
    memory = {key: statistics.median(r[1]) / 1024 for key, r in results.items()}
    print(f"rounds: {rounds}")
    for key in programs:
        print(f"{key:9} start-up {times[key]:7.1f} ms   resident {memory[key]:6.1f} MiB")
    print(f"ratio    start-up {times['vivuradu'] / times['baseline']:.2f}x   "
          f"resident +{memory['vivuradu'] - memory['baseline']:.1f} MiB")


if __name__ == "__main__":
    main()
