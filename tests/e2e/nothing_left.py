"""The end-to-end run's last check: no process that the run's tests started is still running.

Every process of the run carries the run's mark in its environment (harness.RUN_MARK), which its
children inherit. Each one still found after a moment's grace is named, ended, and fails the
check: a set-up or a test that leaves a desktop, a compositor or a helper running behind it.

Usage: nothing_left.py RUN  (the mark's value, the build tree under ctest)
"""

import os
import sys
import time

from harness import RUN_MARK, end_marked_processes, marked_processes

GRACE = 5.0


def describe(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        user = os.stat(f"/proc/{pid}").st_uid
    except OSError:
        return f"{pid} (ended meanwhile)"
    return f"{pid} (user {user}): {command}"


def main():
    entry = f"{RUN_MARK}={sys.argv[1]}"
    # A process on its way out (a keeper whose display has just gone) is no leftover.
    deadline = time.monotonic() + GRACE
    while marked_processes(entry) and time.monotonic() < deadline:
        time.sleep(0.1)
    left = [describe(pid) for pid in marked_processes(entry)]
    if not left:
        print("no process of the run is left")
        return 0
    print(f"{len(left)} processes of the run were left running, now ended:")
    for line in left:
        print(f"  {line}")
    end_marked_processes(entry)
    return 1


if __name__ == "__main__":
    sys.exit(main())
