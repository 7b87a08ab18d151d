#!/usr/bin/env python3
"""Start-up benchmark: wall time from exec to the MapNotify of the main window, as users get it
(under a window manager, openbox, with a session bus), and resident memory one second later, for
vivuradu and for two baselines, minimal Qt Widgets programs with the same kinds of widgets
(bench_baseline): one that draws in the design's four faces (Liberation Sans at 11 and 16 pixels,
regular and bold), the floor for any program that draws this design, and the bare one in Qt's
default font. They run interleaved, the order turned on by one each round, on a private Xvfb
display; the results are the medians of the per-round ratios (paired) against each baseline,
beside the medians of each.

    /usr/bin/python3 bench/startup.py BUILD_DIR [ROUNDS [BEFORE_DIR]]

BUILD_DIR is a configured and built tree: `cmake --preset bench && cmake --build --preset bench`
gives a Release build with the baseline (build/bench). ROUNDS defaults to 41. BEFORE_DIR, another
built tree (of the commit a change starts from), adds its vivuradu to the rounds as "before", so
that a change is measured against its start in one run.
"""

import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display, error

WINDOW_MANAGER = ["openbox", "--sm-disable"]
SETTLE_TIMEOUT = 15.0


def start_display():
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    return server, ":" + server.stdout.readline().decode().strip()


def start_session_bus():
    """A private session bus, as every desktop session has: without one, each program that asks
    for the bus (Qt's accessibility bridge does) would start a helper to look for one."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return bus, bus.stdout.readline().decode().strip()


def start_window_manager(env, connection):
    """Starts openbox and waits until it has announced itself on the root window."""
    manager = subprocess.Popen(WINDOW_MANAGER, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
    root = connection.screen().root
    deadline = time.monotonic() + SETTLE_TIMEOUT
    while root.get_full_property(check, X.AnyPropertyType) is None:
        if time.monotonic() > deadline or manager.poll() is not None:
            raise SystemExit("openbox did not start")
        time.sleep(0.05)
    return manager


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def measure(command, name, env, connection):
    """Seconds from exec to the MapNotify of the window called name, and KiB resident 1 s on.
    Under a reparenting window manager the window's own MapNotify reaches only those who
    listen on that window, so every new top-level window is listened on as it is created."""
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    begin = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = None
    while mapped is None:
        event = connection.next_event()
        # Windows that Qt makes and destroys at once are gone by the time they are asked about.
        try:
            if event.type == X.CreateNotify:
                window = event.window
                window.change_attributes(event_mask=X.StructureNotifyMask)
                connection.sync()
                # Mapped before the listening began: it counts from now, a little late.
                if (window.get_attributes().map_state != X.IsUnmapped
                        and window.get_wm_name() == name):
                    mapped = time.perf_counter() - begin
            elif event.type == X.MapNotify and event.window.get_wm_name() == name:
                mapped = time.perf_counter() - begin
        except error.XError:
            continue
    time.sleep(1)
    memory = resident_kib(process.pid)
    process.terminate()
    process.wait()
    root.change_attributes(event_mask=X.NoEventMask)
    connection.sync()
    while connection.pending_events():
        connection.next_event()
    return mapped, memory


def main():
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 41
    baseline = os.path.join(build, "bench", "bench_baseline")
    programs = {
        "vivuradu": ([os.path.join(build, "app", "vivuradu")], "Kesta-SMS"),
        "faces": ([baseline, "faces"], "Baseline"),
        "bare": ([baseline], "Baseline"),
    }
    if len(sys.argv) > 3:
        programs["before"] = ([os.path.join(sys.argv[3], "app", "vivuradu")], "Kesta-SMS")
    server, name = start_display()
    bus, address = start_session_bus()
    env = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS=address)
    env.pop("WAYLAND_DISPLAY", None)
    connection = display.Display(name)
    connection.set_error_handler(lambda *_: None)
    manager = None
    results = {key: ([], []) for key in programs}
    try:
        manager = start_window_manager(env, connection)
        for key in programs:  # warm the file cache
            measure(*programs[key], env, connection)
        order = list(programs)
        for _ in range(rounds):
            for key in order:
                seconds, kib = measure(*programs[key], env, connection)
                results[key][0].append(seconds)
                results[key][1].append(kib)
            order = order[1:] + order[:1]
    finally:
        if manager:
            manager.terminate()
            manager.wait()
        server.terminate()
        bus.terminate()
    times = {key: statistics.median(r[0]) * 1000 for key, r in results.items()}
    memory = {key: statistics.median(r[1]) / 1024 for key, r in results.items()}
    print(f"rounds: {rounds}, under openbox with a session bus, exec to MapNotify of the main "
          "window")
    for key in programs:
        print(f"{key:9} start-up {times[key]:7.1f} ms   resident {memory[key]:6.1f} MiB")
    pairs = [("vivuradu", "faces"), ("vivuradu", "bare"), ("faces", "bare")]
    if "before" in programs:
        pairs += [("before", "faces"), ("vivuradu", "before")]
    for ours, base in pairs:
        ratios = [one / other for one, other in zip(results[ours][0], results[base][0])]
        extra = [(one - other) / 1024 for one, other in zip(results[ours][1], results[base][1])]
        # How far one round differs from the next: the middle half of the per-round ratios.
        quartiles = statistics.quantiles(ratios, n=4)
        print(f"{ours} against {base}: start-up {statistics.median(ratios):.3f}x (middle half "
              f"of the rounds {quartiles[0]:.3f}x to {quartiles[2]:.3f}x), resident "
              f"{statistics.median(extra):+.1f} MiB (medians of the per-round figures)")


if __name__ == "__main__":
    main()
