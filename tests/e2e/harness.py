"""End-to-end harness: the real vivuradu binary on a private X server.

A Desktop is an Xvfb display with a window manager (openbox unless another one of
WINDOW_MANAGERS is named), a German keyboard layout (so that xdotool types umlauts and the euro
sign exactly) with the few foreign keys that tests send, a private D-Bus session and the
accessibility bus, so that tests can read widget state over AT-SPI the way a screen reader does.
A Program is one run of the editor on it, driven with xdotool and read back through xwininfo, AT-SPI and
xclip. Every wait is a bounded poll for a condition, never a bare sleep.

Every process the tests start carries RUN_MARK in its environment, and the processes of one
desktop or compositor DESKTOP_MARK as well; children inherit both, also those that leave their
parent's session. Ending a desktop ends every process of its mark, so that a set-up that fails
half-way or a daemon that forks away leaves nothing behind, and the run's last check
(nothing_left.py) finds any process of the run still there.
"""

import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = os.environ.get("VIVURADU", "vivuradu")
# The program file itself, as /proc/PID/exe names it.
PROGRAM = os.path.realpath(shutil.which(BINARY) or BINARY)
TIMEOUT = 15.0

# The run's mark: ctest gives the build tree, a run by hand gets one of its own.
RUN_MARK = "VIVURADU_E2E_RUN"
os.environ.setdefault(RUN_MARK, f"by-hand-{os.getpid()}")
# The mark of one desktop's (or compositor's) processes, its home folder.
DESKTOP_MARK = "VIVURADU_E2E_DESKTOP"

# Keysyms that tests send although the German layout lacks them. Each gets a spare key code of
# its own before anything else runs, and keeps it. For a key the keymap lacks, xdotool maps a
# spare key code, sends the key and maps the code back; a program that reads the keymap only
# after that (as a busy one does) sees a key without a symbol.
EXTRA_KEYSYMS = ("Cyrillic_zhe", "Greek_alpha")

# The editor's copy and cut keys, as Qt names them on X11 and on Wayland (QKeySequence::Copy and
# ::Cut), by what the user presses and as xdotool and wtype press them.
COPY_KEYS = {"Ctrl+C": "ctrl+c", "Ctrl+Insert": "ctrl+Insert", "Ctrl+X": "ctrl+x",
             "Shift+Delete": "shift+Delete"}


# The window managers of Linux desktops, as Debian packages them, each started in its X11 mode
# without session management or compositing.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "metacity": ["metacity", "--sm-disable", "--no-composite"],
    "mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
    "kwin": ["kwin_x11", "--replace"],
    # A tiling window manager; the program's windows of fixed size float.
    "i3": ["i3", "-c", os.path.join(os.path.dirname(os.path.abspath(__file__)), "i3-config")],
    "i3-pixel-border": ["i3", "-c", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                 "i3-pixel-border-config")],
}


def wait_until(condition, timeout=TIMEOUT, interval=0.05, what="condition"):
    """Polls until condition() returns a true value, and returns it. `what` may be a function
    that tells, when the wait fails, what was waited for and how things stand."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what() if callable(what) else what}")
        time.sleep(interval)


def wait_ended(process, timeout=TIMEOUT):
    """The exit code of `process` once it has ended. One that does not end within the timeout
    fails the test with the stacks of its threads, which show where it hangs."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the program did not end; its threads:\n{stacks(process.pid)}")


def stacks(pid):
    """The call stacks of a running process's threads, as gdb reads them."""
    try:
        read = subprocess.run(["gdb", "--batch", "--nx", "-p", str(pid),
                               "-ex", "thread apply all backtrace"],
                              capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as trouble:
        return f"(not read: {trouble})"
    return "\n".join(line for line in read.stdout.splitlines()
                     if line.startswith(("Thread ", "#"))) or read.stderr


class Desktop:
    """An X display with a window manager, a keyboard layout and the accessibility bus."""

    def __init__(self, width=1280, height=1024, window_manager="openbox", environment=None):
        self.size = (width, height)
        self.window_manager = window_manager
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="vivuradu-e2e-")
        self.env = dict(os.environ, HOME=self.home, **{DESKTOP_MARK: self.home})
        try:
            self._start(environment)
        except BaseException:
            self.close()
            raise

    def _start(self, environment):
        width, height = self.size
        xvfb = self.spawn(
            ["Xvfb", "-displayfd", "1", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.PIPE)
        display = xvfb.stdout.readline().decode().strip()
        xvfb.stdout.close()
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update(DISPLAY=f":{display}", XDG_RUNTIME_DIR=runtime,
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                        LANG="C.UTF-8", LC_ALL="C.UTF-8", **(environment or {}))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.run("setxkbmap", "de", "-variant", "nodeadkeys")
        self._map_extra_keysyms()
        self._start_buses()
        self.window_manager_process = self.spawn(WINDOW_MANAGERS[self.window_manager])
        wait_until(self._window_manager_running,
                   what=lambda: f"the window manager {self.window_manager_state()}")
        self._wait_window_manager_settled()

    def _start_buses(self):
        """Starts the desktop's session bus and its accessibility bus, over which AT-SPI in this
        process then talks, on the desktop's DISPLAY."""
        # The bus forks away from its starter: the desktop's mark ends it.
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1"],
                             env=self.env, capture_output=True, text=True, check=True).stdout
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.strip()
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until(lambda: self.run("dbus-send", "--session", "--dest=org.a11y.Bus",
                                    "--print-reply", "/org/a11y/bus", "org.a11y.Bus.GetAddress",
                                    check=False).returncode == 0, what="the accessibility bus")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = self.env["DISPLAY"]

    def _map_extra_keysyms(self):
        """Gives every keysym of EXTRA_KEYSYMS one of the last spare key codes; the first spare
        ones stay free, since xdotool takes the first for a key it has to map."""
        spare = [line.split()[1] for line in self.run("xmodmap", "-pke").stdout.splitlines()
                 if len(line.split()) == 3]
        expressions = []
        for keysym, code in zip(EXTRA_KEYSYMS, reversed(spare)):
            expressions += ["-e", f"keycode {code} = {keysym}"]
        self.run("xmodmap", *expressions)

    def window_manager_state(self):
        """The window manager's name and whether it still runs, for failure messages."""
        code = self.window_manager_process.poll()
        return f"{self.window_manager} " + ("running" if code is None else f"ended with {code}")

    def _window_manager_running(self):
        """True once a window manager has announced itself and takes part in EWMH."""
        check = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
                         check=False).stdout
        return "window id" in check and "_NET_ACTIVE_WINDOW" in check

    def _wait_window_manager_settled(self):
        """Waits until the window manager has finished starting. It announces itself before, and
        a window it takes on while still starting (openbox, xfwm4) never becomes active: such a
        first window of the program's failed its tests. A window of the test's shows it: once
        the window manager activates one, it has started; one that stays inactive for a while
        is let go, and another one shown."""
        from Xlib import X, Xutil, display
        connection = display.Display(self.env["DISPLAY"])
        screen = connection.screen()
        deadline = time.monotonic() + TIMEOUT
        try:
            while True:
                probe = screen.root.create_window(0, 0, 120, 40, 0, screen.root_depth,
                                                  X.InputOutput, X.CopyFromParent,
                                                  background_pixel=screen.white_pixel)
                probe.set_wm_name("vivuradu-probe")
                probe.set_wm_hints(flags=Xutil.InputHint, input=1)
                probe.map()
                connection.flush()
                try:
                    self.wait_active(str(probe.id), "a first window", timeout=2)
                    activated = True
                except AssertionError:
                    if time.monotonic() > deadline:
                        raise
                    activated = False
                probe.destroy()
                connection.flush()
                wait_until(lambda: probe.id not in self.client_list(),
                           what="the window manager to let the first window go")
                if activated:
                    return
        finally:
            connection.close()

    def client_list(self):
        """The windows that the window manager manages (_NET_CLIENT_LIST)."""
        listed = self.run("xprop", "-root", "_NET_CLIENT_LIST", check=False).stdout
        return [int(word.strip(","), 16) for word in listed.split() if word.startswith("0x")]

    def spawn(self, command, **options):
        options = dict(dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env),
                       **options)
        process = subprocess.Popen(command, **options)
        self.processes.append(process)
        return process

    def run(self, *command, check=True, input=None):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, check=check,
                              input=input)

    def close(self):
        """Ends the desktop's processes, its own in reverse order of their start, then whatever
        else carries its mark."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        end_marked_processes(f"{DESKTOP_MARK}={self.home}")
        shutil.rmtree(self.home, ignore_errors=True)

    # Input, as a user gives it.
    def key(self, *keys):
        self._send_keys("key", "--delay", "30", *keys)

    def type(self, text):
        self._send_keys("type", "--delay", "30", text)

    def _send_keys(self, *arguments):
        """Runs xdotool with DEBUG set, in which it reports every key code it maps for a moment
        (see EXTRA_KEYSYMS): such a key fails the test every time, not only when it is busy."""
        sent = subprocess.run(["xdotool", *arguments], env=dict(self.env, DEBUG="1"),
                              capture_output=True, text=True, check=True)
        mapped = [line for line in sent.stderr.splitlines() if line.startswith("Mapping sym")]
        if mapped:
            raise AssertionError(f"xdotool {' '.join(arguments)} had to map a key the keymap "
                                 f"lacks ({mapped[0]}): add its keysym to EXTRA_KEYSYMS")

    def click(self, window, x, y, button=1):
        """Clicks at x, y of the window's client area."""
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", str(button))

    # What the user sees.
    def windows(self, name, pid=None):
        """The visible windows with this title that the window manager manages (of the process
        pid only, if given). mutter 48 draws the frames of X windows in a client of its own,
        whose windows bear the titles of the windows they frame."""
        owner = ["--all", "--pid", str(pid)] if pid is not None else []
        found = self.run("xdotool", "search", "--onlyvisible", *owner, "--name", f"^{name}$",
                         check=False)
        managed = self.client_list()
        return [window for window in found.stdout.split() if int(window) in managed]

    def wait_window(self, name):
        return wait_until(lambda: self.windows(name), what=f"window {name!r}")[0]

    def wait_no_window(self, name):
        def report():
            left = self.windows(name)
            return f"window {name!r} to go" + (f" ({self.focus_report(left[0])})" if left else "")
        wait_until(lambda: not self.windows(name), what=report)

    def client_geometry(self, window):
        """(left, top, width, height) of a window's client area on the screen."""
        info = self.run("xwininfo", "-id", window).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom) widths of the frame the window manager adds. i3 sets
        _NET_FRAME_EXTENTS only when asked, and then its guess: its frame is the window it put
        the window into."""
        if self.window_manager.startswith("i3"):
            parent = self.run("xwininfo", "-children", "-id", window).stdout
            frame = parent.split("Parent window id:")[1].split()[0]
            left, top, width, height = self.client_geometry(window)
            frame_left, frame_top, frame_width, frame_height = self.client_geometry(frame)
            return (left - frame_left, frame_left + frame_width - left - width,
                    top - frame_top, frame_top + frame_height - top - height)
        out = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS").stdout
        return tuple(int(v) for v in out.split("=")[1].split(","))

    def outer_geometry(self, window):
        """(left, top, width, height) of a window with its frame on the screen."""
        left, top, width, height = self.client_geometry(window)
        frame_left, frame_right, frame_top, frame_bottom = self.frame_extents(window)
        return (left - frame_left, top - frame_top, width + frame_left + frame_right,
                height + frame_top + frame_bottom)

    def centring_offset(self, window):
        """How far the window with its frame lies from the centre of the screen (x, y)."""
        left, top, width, height = self.outer_geometry(window)
        screen_width, screen_height = self.size
        return (left - (screen_width - width) // 2, top - (screen_height - height) // 2)

    def wait_centred(self, window, what):
        """Waits until the window with its frame lies centred on the screen, to a pixel: a window
        manager may settle a frame a moment after the window has appeared, and the program then
        places the window anew."""
        wait_until(lambda: all(abs(v) <= 1 for v in self.centring_offset(window)),
                   what=lambda: f"{what} centred under {self.window_manager} (it lies "
                                f"{self.centring_offset(window)} from the centre)")

    def wait_outer_size(self, window, size, what):
        """Waits until the window with its frame has the size (width, height); see
        wait_centred."""
        wait_until(lambda: self.outer_geometry(window)[2:] == tuple(size),
                   what=lambda: f"{what} {size[0]} x {size[1]} with its frame under "
                                f"{self.window_manager} (it is "
                                f"{self.outer_geometry(window)[2:]})")

    def active_window(self):
        return self.run("xdotool", "getactivewindow", check=False).stdout.strip()

    def focused_window(self):
        """The window that has the X keyboard focus."""
        return self.run("xdotool", "getwindowfocus", check=False).stdout.strip()

    def focus_report(self, window):
        """Where the window manager and the X server put the focus, and what the window says
        of its state and last user time, for failure messages."""
        properties = self.run("xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_USER_TIME",
                              "WM_HINTS", check=False).stdout.split("\n")
        return (f"{self.window_manager_state()}, active: {self.active_window() or 'none'}, "
                f"focused: {self.focused_window() or 'none'}; {window}: "
                + "; ".join(line.strip() for line in properties if line.strip()))

    def wait_active(self, window, what, timeout=TIMEOUT):
        """Waits until the window manager has made the window the active one and the X server
        gives it the keyboard focus: only then is a key sent next sure to reach it."""
        wait_until(lambda: self.active_window() == window and self.focused_window() == window,
                   timeout=timeout,
                   what=lambda: f"{what} active ({self.focus_report(window)})")

    def open_from_help_menu(self, letter, title):
        """Opens a window from the Hilfe menu with the keyboard and waits until it has the focus."""
        self.key("alt+h")
        self.key(letter)
        window = self.wait_window(title)
        self.wait_active(window, title)
        return window

    def clipboard(self, selection="clipboard"):
        try:
            out = subprocess.run(["xclip", "-selection", selection, "-o"], env=self.env,
                                 capture_output=True, text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            # xclip waits for ever when the owner goes away while answering.
            return None
        return out.stdout if out.returncode == 0 else None

    def start_clipboard_manager(self, test):
        """Runs the tests' clipboard manager (clipboard_manager.py) until `test` ends."""
        manager = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), "clipboard_manager.py")],
            env=self.env, stdout=subprocess.PIPE, text=True)
        test.addCleanup(manager.stdout.close)
        test.addCleanup(manager.wait)
        test.addCleanup(manager.terminate)
        test.assertEqual(manager.stdout.readline().strip(), "ready")

    def set_clipboard(self, text, selection="clipboard"):
        """Puts text on the clipboard (or the primary selection) from another program (xclip
        stays as its owner)."""
        process = subprocess.Popen(["xclip", "-selection", selection, "-i", "-quiet"],
                                   env=self.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        before = self.selection_owner(selection)
        process.stdin.write(text.encode())
        process.stdin.close()
        self.processes.append(process)
        # Read only once xclip owns it: a request that reaches the old owner as it hands over
        # may never be answered.
        wait_until(lambda: self.selection_owner(selection) not in (0, before),
                   what=lambda: f"xclip to take the {selection} selection (xclip "
                                f"{'runs' if process.poll() is None else 'ended'}, owner "
                                f"{self.selection_owner(selection):#x}, before {before:#x})")
        wait_until(lambda: self.clipboard(selection) == text,
                   what=lambda: f"the {selection} selection to hold {text!r} "
                                f"(it holds {self.clipboard(selection)!r})")

    def selection_owner(self, selection="clipboard"):
        """The window that owns the selection, 0 for none."""
        from Xlib import display
        connection = display.Display(self.env["DISPLAY"])
        try:
            owner = connection.get_selection_owner(connection.intern_atom(selection.upper()))
            return owner if isinstance(owner, int) else owner.id
        finally:
            connection.close()

    def screenshot(self, path, window=None):
        self.run("import", "-window", window or "root", path)

    def shoot_outer(self, window, path):
        """Saves a picture of the window with its frame."""
        left, top, width, height = self.outer_geometry(window)
        whole = os.path.join(self.home, "screen.png")
        self.screenshot(whole)
        self.run("convert", whole, "-crop", f"{width}x{height}+{left}+{top}", "+repage", path)


class Program:
    """One run of the editor on a desktop."""

    def __init__(self, desktop, cwd=None, accessible=True, arguments=(), environment=None):
        """Starts the program with the command line's arguments and the desktop's environment
        changed by environment; with accessible=False it is not looked for over AT-SPI, which
        only the first desktop of a test process can do."""
        self.desktop = desktop
        self.process = desktop.spawn([BINARY, *arguments], cwd=cwd or desktop.home,
                                     env=dict(desktop.env, **(environment or {})))
        try:
            # Only this run's window: one of a run that has just ended may still be on the
            # screen.
            self.window = wait_until(lambda: desktop.windows("Kesta-SMS", pid=self.process.pid),
                                     what="the main window")[0]
            desktop.wait_active(self.window, "the main window")
            if accessible:
                self.accessible = wait_until(self._find_application,
                                             what="the program on the AT-SPI bus")
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise

    def _find_application(self):
        import pyatspi
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == self.process.pid:
                return application
        return None

    def find(self, name, role=None):
        """The first accessible object with this name (and role), searched depth first. The role
        is compared as a screen reader knows it, by its number (named here as pyatspi names
        it): the name a program reports for it may change, as Qt 6.8's "button" for a push
        button."""
        import pyatspi
        def walk(node):
            for child in node:
                if child is None:
                    continue
                if child.name == name and (
                        role is None or pyatspi.role.ROLE_NAMES.get(child.getRole()) == role):
                    return child
                found = walk(child)
                if found is not None:
                    return found
            return None
        return walk(self.accessible)

    def screen_box(self, name, role):
        """A control's box on the screen (x, y, width, height), found by its accessible name,
        once the program places its main window where the X server has it: until the program
        has read where the window manager put the window, it reports boxes elsewhere. Without
        scaling only, where the program's pixels are the screen's."""
        def located():
            window = self.find("Kesta-SMS", "frame").queryComponent().getExtents(0)
            return (window.x, window.y, window.width, window.height)
        wait_until(lambda: located() == self.desktop.client_geometry(self.window),
                   what=lambda: f"the program to know where its window lies (it says "
                                f"{located()}, the X server "
                                f"{self.desktop.client_geometry(self.window)})")
        box = self.find(name, role).queryComponent().getExtents(0)
        return (box.x, box.y, box.width, box.height)

    def click(self, name, role="push button"):
        """Clicks the middle of a control with the mouse, found by its accessible name."""
        x, y, width, height = self.screen_box(name, role)
        self.desktop.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                         "click", "1")

    def text_of(self, name):
        text = self.find(name, "text").queryText()
        return text.getText(0, text.characterCount)

    def counter(self):
        return self.text_of("Zeichanzahl")

    def editor_text(self):
        """The editor's text as a screen reader reads it (line breaks as LF)."""
        return self.text_of("Textfeld")

    def wait_counter(self, expected):
        wait_until(lambda: self.counter() == expected,
                   what=f"the counter to show {expected!r} (it shows {self.counter()!r})")

    def wait_exit(self, timeout=TIMEOUT):
        code = wait_ended(self.process, timeout)
        self._wait_windows_gone()
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(TIMEOUT)
        self._wait_windows_gone()

    def _wait_windows_gone(self):
        """The X server removes an ended program's windows once it notices the connection
        closed; until then the window manager may still give them the focus."""
        wait_until(lambda: not self.desktop.run("xdotool", "search", "--all", "--onlyvisible",
                                                "--pid", str(self.process.pid),
                                                check=False).stdout.split(),
                   what="the ended program's windows to go")


_shared_desktop = None


def shared_desktop():
    """The one desktop of this test process (AT-SPI connects to one session bus per process)."""
    global _shared_desktop
    if _shared_desktop is None:
        _shared_desktop = Desktop()
        atexit.register(_shared_desktop.close)
    return _shared_desktop


class DesktopTestCase(unittest.TestCase):
    """The process's desktop, and a fresh program for every test."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = shared_desktop()

    def setUp(self):
        self.program = Program(self.desktop)
        self.addCleanup(self.program.close)


# Compositors refuse to run as root: when the tests do, they run as nobody.
NOBODY = 65534


def compositor_prefix(*folders):
    """The start of a compositor's command line: as nobody when the tests run as root, after
    handing nobody the folders (and all below them) that the compositor writes in; nothing
    otherwise. The clients, as root, may still connect to its socket."""
    if os.geteuid() != 0:
        return []
    for top in folders:
        for folder, _, files in os.walk(top):
            for name in [folder, *(os.path.join(folder, file) for file in files)]:
                os.chown(name, NOBODY, NOBODY)
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


def wait_wayland_keyboard(protocol_log, arrivals=1):
    """Waits until a program started with WAYLAND_DEBUG=client, its protocol written to the file
    `protocol_log`, has taken in the keyboard's arrival on its surfaces `arrivals` times in all
    (once more for each window that has got the focus since): only then do keys sent to the
    window that has it count. libwayland names an object "wl_keyboard@7" before 1.23 (Debian 12),
    "wl_keyboard#7" since."""
    def entered():
        with open(protocol_log, encoding="utf-8", errors="replace") as log:
            return len(re.findall(r"wl_keyboard[@#]\d+\.enter\(", log.read())) >= arrivals
    wait_until(entered, what="the program to have the keyboard")


def start_sway(test, home):
    """A headless sway compositor for one test, with its own runtime folder in home, and a
    virtual keyboard (wtype) that stays for the whole test. sway refuses to run as root: it then
    runs as nobody, and the clients, as root, may still connect to its socket. Returns the
    clients' environment and the compositor's IPC socket."""
    compositor_runtime = os.path.join(home, "sway")
    client_runtime = os.path.join(home, "runtime")
    os.mkdir(compositor_runtime, 0o700)
    os.mkdir(client_runtime, 0o700)
    config = os.path.join(home, "sway.config")
    open(config, "w").close()
    os.chmod(home, 0o755)
    os.chmod(config, 0o644)
    command = [*compositor_prefix(compositor_runtime), "sway", "-c", config]
    base = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                           "QT_QPA_PLATFORM")}
    base[DESKTOP_MARK] = home
    test.addCleanup(end_marked_processes, f"{DESKTOP_MARK}={home}")
    sway = subprocess.Popen(command, env=dict(
        base, HOME=compositor_runtime, XDG_RUNTIME_DIR=compositor_runtime,
        WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1"),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(sway.wait)
    test.addCleanup(sway.terminate)
    socket = wait_until(lambda: [path for path in os.listdir(compositor_runtime)
                                 if path.startswith("wayland-") and not path.endswith(".lock")],
                        what="the compositor's socket")[0]
    ipc = wait_until(lambda: [os.path.join(compositor_runtime, path)
                              for path in os.listdir(compositor_runtime)
                              if path.startswith("sway-ipc.")],
                     what="the compositor's IPC socket")[0]
    env = dict(base, HOME=home, XDG_RUNTIME_DIR=client_runtime,
               WAYLAND_DISPLAY=os.path.join(compositor_runtime, socket), LANG="C.UTF-8",
               LC_ALL="C.UTF-8")
    keyboard = subprocess.Popen(["wtype", "-s", "3600000"], env=env)
    test.addCleanup(keyboard.wait)
    test.addCleanup(keyboard.terminate)
    return env, ipc



class SwayTestCase(unittest.TestCase):
    """A headless sway of the test's own, with its virtual keyboard, in a fresh home folder."""

    def setUp(self):
        if not shutil.which("sway"):
            raise AssertionError("sway is not installed (tools/setup.sh installs it)")
        self.home = tempfile.mkdtemp(prefix="vivuradu-e2e-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.env, self.ipc = start_sway(self, self.home)
        wait_until(lambda: any(device["type"] == "keyboard" for device in self.sway("get_inputs")),
                   what="the virtual keyboard")

    def sway(self, request, *arguments):
        """sway's answer to an IPC request, empty where it gives none."""
        answer = subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", request, *arguments],
                                env=self.env, capture_output=True, text=True, timeout=15)
        return json.loads(answer.stdout) if answer.returncode == 0 else []


def processes_of(executable, environment_entry):
    """The pids of the running processes of an executable whose environment holds the entry
    (such as "DISPLAY=:5" or "WAYLAND_DISPLAY=/run/x/wayland-1"); processes that have ended but
    are not yet reaped do not count."""
    found = []
    for pid in marked_processes(environment_entry):
        try:
            if os.readlink(f"/proc/{pid}/exe") == executable:
                found.append(pid)
        except OSError:
            continue
    return found


# The folder of the clipboard keepers that the program starts: the build tree's, which the test
# run names, else the libexec folder beside the program's installed `bin`.
KEEPERS = os.path.realpath(os.environ.get("VIVURADU_KEEPERS") or os.path.join(
    os.path.dirname(PROGRAM), os.pardir, "libexec", "vivuradu"))


def start_xfsettingsd(test, desktop):
    """Runs Xfce's settings daemon, the clipboard manager of Xfce, on the desktop until `test`
    ends; returns once it owns CLIPBOARD_MANAGER."""
    from Xlib import display as xdisplay
    daemon = subprocess.Popen(["xfsettingsd", "--no-daemon", "--disable-wm-check"],
                              env=desktop.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    test.addCleanup(daemon.wait)
    test.addCleanup(daemon.terminate)
    connection = xdisplay.Display(desktop.env["DISPLAY"])
    try:
        manager = connection.intern_atom("CLIPBOARD_MANAGER")
        wait_until(lambda: connection.get_selection_owner(manager) != 0,
                   what="xfsettingsd to own CLIPBOARD_MANAGER")
    finally:
        connection.close()


def of_another_run(pid):
    """True for a process of another end-to-end run (another build tree's tests on the same
    machine, which type the same texts); False for one of this run, or one without a mark."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as environment:
            entries = environment.read().split(b"\0")
    except OSError:
        return False
    prefix = f"{RUN_MARK}=".encode()
    marks = [entry[len(prefix):] for entry in entries if entry.startswith(prefix)]
    return bool(marks) and marks[0] != os.environ[RUN_MARK].encode()


def marked_processes(entry):
    """The pids of the running processes, this one aside, whose environment holds the entry
    (such as RUN_MARK=value); processes that have ended but are not yet reaped do not count."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if entry.encode() in environ.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue
    return found


def end_marked_processes(entry, timeout=5):
    """Ends every process whose environment holds the entry: SIGTERM first, SIGKILL for those
    still running after the timeout. Gives the pids that were running."""
    found = marked_processes(entry)
    for pid in found:
        try:
            os.kill(pid, 15)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + timeout
    while marked_processes(entry) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in marked_processes(entry):
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
    return found


def plant_program_folder(test):
    """A folder of someone else's, as it may lie first on the PATH: `bin/vivuradu` and the two
    keepers in `libexec/vivuradu/`, stand-ins that write how they were started and what they
    read into the file `started` beside them. Returns the folder and that file."""
    folder = tempfile.mkdtemp(prefix="vivuradu-planted-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    started = os.path.join(folder, "started")
    for place in ("bin/vivuradu", "libexec/vivuradu/clipboard-keeper",
                  "libexec/vivuradu/clipboard-keeper-wayland"):
        path = os.path.join(folder, place)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as stand_in:
            stand_in.write(f'#!/bin/sh\necho "$0 $*" >> {started}\ncat >> {started}\n')
        os.chmod(path, 0o755)
    return folder, started


# A sanitizer build (the asan preset) cannot end normally where /proc is hidden: its end needs
# /proc and exits with 1 without it. On Wayland the program ends without that end (app/main.cpp).
SANITIZED = os.environ.get("VIVURADU_E2E_SANITIZED") == "1"


def without_proc(command, argv0):
    """`command` run in a mount namespace of its own in which an empty tmpfs hides /proc, with
    `argv0` as its argv[0]; a user who is not root gets a user namespace for it as well. A
    sanitizer build then ends with 1 (SANITIZED)."""
    namespace = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        namespace[1:1] = ["--user", "--map-root-user"]
    return [*namespace, "bash", "-c",
            'mount -t tmpfs -o size=4k tmpfs /proc && ! [ -e /proc/self ] && exec -a "$0" "$@"',
            argv0, *command]


def files_holding(text, *folders):
    """The files below the folders whose contents hold the text."""
    needle = text.encode()
    found = []
    for folder in folders:
        for parent, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(parent, name)
                try:
                    with open(path, "rb") as contents:
                        if needle in contents.read():
                            found.append(path)
                except OSError:
                    continue
    return found

