"""The copied message outlives the program on Wayland desktops, and nobody else can read it.

Each compositor runs headless as an unprivileged user, with a runtime folder and a D-Bus session
of its own; the program and the test's tools connect to its socket. The program copies with
Kopieren from the keyboard menu (Alt+B, K), or a selection with the editor's copy and cut keys,
and ends with B&eenden (Alt+D, E); afterwards another program must paste the exact text under
every type that was offered while the program ran, no process may show the text in its command
line or environment, and whatever keeps the text must end once another program copies. sway
and KWin keep nothing by themselves: the program's Wayland keeper does, also for a program that
runs as an X client on Xwayland. mutter keeps the clipboard itself and offers no data-control:
the Wayland keeper must end at once there.
On sway and KWin the program also pastes another program's copy natively, whose source the test
scripts (wayland_source.py), without waiting for it and reading only what fits.
"""

import glob
import json
import os
import pwd
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

from harness import (COPY_KEYS, DESKTOP_MARK, KEEPERS, NOBODY, PROGRAM, compositor_prefix,
                     end_marked_processes, files_holding, of_another_run, plant_program_folder,
                     processes_of, wait_ended, wait_until, without_proc)
import gtk_paster
from wayland_paster import StalledPaster, VirtualPointer

WAYLAND_KEEPER = os.path.join(KEEPERS, "clipboard-keeper-wayland")
X11_KEEPER = os.path.join(KEEPERS, "clipboard-keeper")
OWN_TYPE = "application/x-vivuradu-own"


def processes_showing(text):
    """The pids whose command line or environment holds the text, as any local user reads
    them (the environment only of a user's own processes, but a keeper runs as that user),
    those of another test run aside."""
    needle = text.encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid() or of_another_run(pid):
            continue
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{pid}/{part}", "rb") as shown:
                    if needle in shown.read():
                        found.append((int(pid), part))
            except OSError:
                continue
    return found


class ScriptedSource:
    """Another program's copy whose source serves the pastes as the test tells it
    (wayland_source.py): its report lines are gathered as they come."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_source.py")

    def __init__(self, test, env, behaviour, text, selection="clipboard", repeat=1):
        self.process = subprocess.Popen(
            [sys.executable, self.SCRIPT, selection, behaviour, text, str(repeat)], env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._gather, daemon=True)
        self.reader.start()
        test.addCleanup(self.stop)
        wait_until(lambda: "ready" in self.lines or self.process.poll() is not None,
                   what="the other program's selection")
        if "no primary selection" in self.lines:
            raise unittest.SkipTest("the compositor's data-control tells no primary selection")
        if "ready" not in self.lines:
            raise AssertionError(f"the source did not start: {self.lines}")

    def stop(self):
        """Ends the source as its input ends."""
        self.process.stdin.close()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.reader.join()
        self.process.stdout.close()

    def _gather(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def asks(self):
        return [line for line in self.lines if line.startswith("asked ")]

    def ends(self):
        """How each paste ended so far: `written N` or `closed N`."""
        return [line for line in self.lines if line.split()[0] in ("written", "closed")]

    def write(self):
        self.process.stdin.write("write\n")
        self.process.stdin.flush()


class Compositor:
    """A headless compositor run as nobody (when the tests run as root) in a dbus-run-session of
    its own, and the environment for its clients."""

    name = None
    # Whether a menu's popup takes the keyboard from its window while it is open (KWin): the
    # keys after a menu command must then wait until the window has it back.
    popups_take_the_keyboard = False
    # What the last paste said on its way to no text, for a failure to show.
    paste_trouble = ""

    def __init__(self, test):
        if not shutil.which(self.name):
            raise AssertionError(f"{self.name} is not installed (tools/setup.sh installs it)")
        self.test = test
        self.home = tempfile.mkdtemp(prefix="vivuradu-e2e-")
        test.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        os.chmod(self.home, 0o755)
        self.runtime = os.path.join(self.home, "compositor")
        client_runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.mkdir(client_runtime, 0o700)
        # The test speaks for a user who is not the compositor's.
        self.prefix = compositor_prefix(self.runtime)
        self.base = {key: value for key, value in os.environ.items()
                     if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                    "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XAUTHORITY")}
        self.base.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", **{DESKTOP_MARK: self.home})
        self.log = os.path.join(self.home, "compositor.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [*self.prefix, "dbus-run-session", "--", *self.command()],
                env=dict(self.base, HOME=self.runtime, XDG_RUNTIME_DIR=self.runtime,
                         **self.environment()),
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        test.addCleanup(self.stop)
        try:
            socket = wait_until(self.socket, what=f"the socket of {self.name}")
        except AssertionError:
            raise AssertionError(f"{self.name} did not start: {self.log_tail()}") from None
        self.env = dict(self.base, HOME=self.home, XDG_RUNTIME_DIR=client_runtime,
                        WAYLAND_DISPLAY=socket)

    def log_tail(self):
        with open(self.log, errors="replace") as log:
            return " | ".join(log.read().strip().splitlines()[-3:])

    def socket(self):
        if self.process.poll() is not None:
            raise AssertionError(f"{self.name} ended with {self.process.returncode}: "
                                 f"{self.log_tail()}")
        return next(iter(glob.glob(os.path.join(self.runtime, "wayland-[0-9]"))), None)

    def stop(self):
        """Ends the whole session: the compositor, its bus and its Xwayland, and the processes
        that left its session (the client KWin starts)."""
        self.end_session()
        end_marked_processes(f"{DESKTOP_MARK}={self.home}")

    def end_session(self):
        """Ends the compositor with its bus and its Xwayland, and leaves its clients to notice.
        A compositor that hangs on its way out (sway waiting for Xwayland) is killed."""
        def group_alive():
            self.process.poll()
            try:
                os.killpg(self.process.pid, 0)
                return True
            except ProcessLookupError:
                return False
        if group_alive():
            os.killpg(self.process.pid, 15)
            try:
                wait_until(lambda: not group_alive(), timeout=5, what="the compositor to end")
            except AssertionError:
                os.killpg(self.process.pid, 9)
        self.process.wait()

    def environment(self):
        return {}

    def run(self, *command, env=None, timeout=15):
        return subprocess.run(command, env=env or self.env, capture_output=True, timeout=timeout)

    def paste(self, mime_type=None):
        """The clipboard's contents as bytes, or None when nobody offers them. A request that
        reaches a program in the moment it ends may never be answered: such a paste gives up."""
        try:
            out = self.run("wl-paste", "--no-newline",
                           *(["--type", mime_type] if mime_type else []), timeout=3)
        except subprocess.TimeoutExpired:
            self.paste_trouble = "wl-paste had no answer within 3 s"
            return None
        self.paste_trouble = out.stderr.decode(errors="replace").strip()
        return out.stdout if out.returncode == 0 else None

    def types(self):
        try:
            out = self.run("wl-paste", "--list-types", timeout=3)
        except subprocess.TimeoutExpired:
            return []
        return out.stdout.decode().split() if out.returncode == 0 else []

    def copy_elsewhere(self, text):
        """Another Wayland program sets the clipboard and stays as its owner."""
        other = subprocess.Popen(["wl-copy", "--foreground", "--", text], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.test.addCleanup(other.wait)
        self.test.addCleanup(other.terminate)
        wait_until(lambda: self.paste() == text.encode(), what="the other program's text")


class Sway(Compositor):
    name = "sway"

    def command(self):
        config = os.path.join(self.home, "sway.config")
        with open(config, "w") as file:
            # The display name of Xwayland is written down for the test, once the display lets
            # the test's user (root) in as well.
            file.write("xwayland enable\n"
                       "exec sh -c 'xhost +si:localuser:root >/dev/null; "
                       f"echo $DISPLAY > {self.runtime}/display'\n")
        os.chmod(config, 0o644)
        return ["sway", "-c", config]

    def environment(self):
        return dict(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")

    def start_keyboard(self):
        # A virtual keyboard that stays for the whole test: the program has its keyboard from
        # the start, and the keys that each later wtype sends reach it in order.
        keyboard = subprocess.Popen(["wtype", "-s", "3600000"], env=self.env)
        self.test.addCleanup(keyboard.wait)
        self.test.addCleanup(keyboard.terminate)
        wait_until(lambda: any(device["type"] == "keyboard"
                               for device in self.message("get_inputs")),
                   what="the virtual keyboard")

    def message(self, request):
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*"))
        if not ipc:
            return []
        answer = self.run("swaymsg", "-s", ipc[0], "-r", "-t", request)
        return json.loads(answer.stdout) if answer.returncode == 0 else []

    def x_display(self):
        def written():
            try:
                with open(os.path.join(self.runtime, "display")) as display:
                    return display.read().strip()
            except FileNotFoundError:
                return None
        return wait_until(written, what="sway's Xwayland display")

    def focused(self, title="Kesta-SMS"):
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        tree = self.message("get_tree")
        return tree and any(node.get("name") == title and node["focused"]
                            for node in nodes(tree))

    def keys(self, *keys):
        """Presses each key (with its modifiers, as in "alt+b") in turn, all from one virtual
        keyboard: each new virtual keyboard makes sway send the program its keymap and move the
        keyboard focus away and back, and a chord such as Alt+B that follows at once was
        sometimes lost (4 of 10 runs under load)."""
        command = ["wtype"]
        for key in keys:
            *modifiers, name = key.split("+")
            for modifier in modifiers:
                command += ["-M", modifier]
            command += ["-k", name]
            for modifier in modifiers:
                command += ["-m", modifier]
        self.run(*command)

    def type(self, text):
        self.run("wtype", text)

    def start_pointer(self):
        """A pointer for the clicks, made before the program starts so that its window has it
        from the start: headless sway has none."""
        self.pointer = VirtualPointer(self.env["WAYLAND_DISPLAY"])
        self.test.addCleanup(self.pointer.close)

    def middle_click_editor(self):
        """Clicks the message editor's lower right corner with the middle button, below its
        text."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        tree = self.message("get_tree")
        window = next(node for node in nodes(tree) if node.get("name") == "Kesta-SMS")
        content = window["window_rect"]
        # The editor lies 16 pixels from the left, 441 wide, and ends 56 above the window's end.
        x = window["rect"]["x"] + content["x"] + 16 + 400
        y = window["rect"]["y"] + content["y"] + content["height"] - 80
        self.pointer.click(x, y, (tree["rect"]["width"], tree["rect"]["height"]))


class KWin(Compositor):
    """kwin_wayland in a window of an Xvfb of its own, which gives it a keyboard that xdotool
    drives. Its Xwayland and session bus are the ones it starts for its clients."""

    name = "kwin_wayland"
    popups_take_the_keyboard = True

    def command(self):
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"],
                                env=self.base, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.test.addCleanup(xvfb.stdout.close)
        self.test.addCleanup(xvfb.wait)
        self.test.addCleanup(xvfb.terminate)
        self.outer = dict(self.base, DISPLAY=":" + xvfb.stdout.readline().decode().strip())
        # KWin's user may draw on it.
        user = pwd.getpwuid(NOBODY if self.prefix else os.geteuid()).pw_name
        subprocess.run(["xhost", f"+si:localuser:{user}"], env=self.outer, capture_output=True,
                       check=True)
        # The binary carries a file capability that a container may refuse to execute; a copy
        # has none.
        binary = os.path.join(self.home, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        os.chmod(binary, 0o755)
        # The client that KWin starts tells the test its X display and its session bus, once the
        # display lets the test's user (root) in as well.
        started = os.path.join(self.home, "started.sh")
        with open(started, "w") as script:
            script.write(f"#!/bin/sh\ncd {self.runtime}\n"
                         "xhost +si:localuser:root >/dev/null\n"
                         "echo $DISPLAY > display\n"
                         "echo $DBUS_SESSION_BUS_ADDRESS > bus\n"
                         "exec sleep infinity\n")
        os.chmod(started, 0o755)
        return [binary, "--x11-display", self.outer["DISPLAY"], "--socket", "wayland-1",
                "--width", "1024", "--height", "768", "--xwayland", started]

    def environment(self):
        return dict(DISPLAY=self.outer["DISPLAY"], QT_QPA_PLATFORM="xcb",
                    QT_LOGGING_RULES="kwin_scripting.debug=true;js.debug=true")

    def written(self, name):
        try:
            with open(os.path.join(self.runtime, name)) as file:
                return file.read().strip()
        except FileNotFoundError:
            return None

    def x_display(self):
        return wait_until(lambda: self.written("display"), what="KWin's Xwayland display")

    def start_keyboard(self):
        # The nested compositor's window takes the keyboard focus while the pointer is over it.
        wait_until(lambda: self.written("bus"), what="KWin's session")
        subprocess.run(["xdotool", "mousemove", "512", "384"], env=self.outer, check=True)

    # The windows and the active one in KWin 6's scripting (windowList, activeWindow) and in
    # KWin 5's (clientList, activeClient).
    SCRIPT_PRELUDE = (
        'var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();\n'
        'function activeWindow() {\n'
        '    return workspace.activeWindow !== undefined ? workspace.activeWindow\n'
        '                                                : workspace.activeClient;\n'
        '}\n'
        'function activate(window) {\n'
        '    if (workspace.activeWindow !== undefined) workspace.activeWindow = window;\n'
        '    else workspace.activeClient = window;\n'
        '}\n')

    def script(self, source):
        """Runs a script in KWin's scripting; gives what it printed into KWin's log."""
        path = os.path.join(self.home, "probe.js")
        with open(path, "w") as probe:
            probe.write(self.SCRIPT_PRELUDE + source)
        os.chmod(path, 0o644)
        bus = dict(self.base, DBUS_SESSION_BUS_ADDRESS=self.written("bus"))
        def call(*arguments):
            return subprocess.run([*self.prefix, "dbus-send", "--session", "--print-reply",
                                   "--dest=org.kde.KWin", *arguments],
                                  env=bus, capture_output=True, text=True, timeout=15).stdout
        before = os.path.getsize(self.log)
        loaded = call("/Scripting", "org.kde.kwin.Scripting.loadScript",
                      f"string:{path}", "string:probe").split()
        # KWin 6 keeps a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
        if loaded and loaded[-1].isdigit() and not call(
                f"/Scripting/Script{loaded[-1]}", "org.kde.kwin.Script.run"):
            call(f"/{loaded[-1]}", "org.kde.kwin.Script.run")
        call("/Scripting", "org.kde.kwin.Scripting.unloadScript", "string:probe")
        with open(self.log, errors="replace") as log:
            log.seek(before)
            return log.read()

    def focused(self, title="Kesta-SMS"):
        """Asks KWin's scripting for the active window's caption."""
        return f"active: {title}" in self.script(
            'print("active: " + (activeWindow() ? activeWindow().caption : ""));')

    def activate(self, caption):
        """Gives a window the focus, as Alt+Tab does, and waits until KWin tells it active."""
        self.script('windows.forEach(function (c) { if (c.caption == "'
                    + caption + '") activate(c); });')
        wait_until(lambda: self.focused(caption), what=f"the window {caption} active")

    def main_window_frame(self):
        """The main window's frame as KWin tells it: left, top, width and height."""
        found = wait_until(lambda: re.search(r"frame: (\d+) (\d+) (\d+) (\d+)", self.script(
            'windows.forEach(function (c) { if (c.caption == "Kesta-SMS") '
            'print("frame: " + c.frameGeometry.x + " " + c.frameGeometry.y + " " + '
            'c.frameGeometry.width + " " + c.frameGeometry.height); });')),
            what="the main window's frame, as KWin tells it")
        return tuple(map(int, found.groups()))

    def click_main_window(self):
        """Clicks the main window where it shows only its background, below the character
        count, as a user clicks a window whose keys have gone astray."""
        # Breeze draws a title bar above the window and no border below it.
        left, top, width, height = self.main_window_frame()
        subprocess.run(["xdotool", "mousemove", str(left + width * 2 // 3),
                        str(top + height - 6), "click", "1"], env=self.outer, check=True)

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "50", *keys], env=self.outer, timeout=30)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "50", text], env=self.outer, timeout=30)

    def start_pointer(self):
        """The nested compositor's pointer is the Xvfb's, which xdotool moves."""

    def middle_click_editor(self):
        """Clicks the message editor's lower right corner with the middle button, below its
        text."""
        left, top, width, height = self.main_window_frame()
        subprocess.run(["xdotool", "mousemove", str(left + 16 + 400), str(top + height - 80),
                        "click", "2"], env=self.outer, check=True)


class Mutter(Compositor):
    """GNOME's compositor, which keeps the clipboard of an ended client itself and offers no
    data-control."""

    name = "mutter"

    def command(self):
        # The client that mutter starts tells the test the display of its Xwayland, once the
        # display lets the test's user (root) in as well.
        started = os.path.join(self.home, "started.sh")
        with open(started, "w") as script:
            script.write(f"#!/bin/sh\ncd {self.runtime}\n"
                         "xhost +si:localuser:root >/dev/null\n"
                         "echo $DISPLAY > display\n"
                         "exec sleep infinity\n")
        os.chmod(started, 0o755)
        return ["mutter", "--headless", "--wayland", "--virtual-monitor", "1024x768", "--",
                started]

    def x_display(self):
        def written():
            try:
                with open(os.path.join(self.runtime, "display")) as display:
                    return display.read().strip()
            except FileNotFoundError:
                return None
        return wait_until(written, what="mutter's Xwayland display")

    # Headless mutter has no keyboard, without which wl-clipboard reaches no clipboard where
    # data-control is missing: the clipboard is read and set through Xwayland, as an X program
    # does.
    def x_clipboard(self, *arguments, **options):
        try:
            out = subprocess.run(["xclip", "-selection", "clipboard", *arguments],
                                 env=dict(self.env, DISPLAY=self.x_display()),
                                 capture_output=True, timeout=3, **options)
        except subprocess.TimeoutExpired:
            return None
        return out.stdout if out.returncode == 0 else None

    def paste(self, mime_type=None):
        return self.x_clipboard("-o", "-t", mime_type or "UTF8_STRING")

    def types(self):
        return (self.x_clipboard("-o", "-t", "TARGETS") or b"").decode().split()

    def copy_elsewhere(self, text):
        other = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                 env=dict(self.env, DISPLAY=self.x_display()),
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        other.stdin.write(text.encode())
        other.stdin.close()
        self.test.addCleanup(other.wait)
        self.test.addCleanup(other.terminate)
        wait_until(lambda: self.paste() == text.encode(), what="the other program's text")

    def focused(self, title="Kesta-SMS"):
        """Only X programs are looked at here: the X input focus tells."""
        focus = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"],
                               env=dict(self.env, DISPLAY=self.x_display()),
                               capture_output=True, text=True)
        return focus.stdout.strip() == title


class KeyboardFocus:
    """Where a Wayland program's keys go, read from its protocol log (WAYLAND_DEBUG): the
    keyboard's enter and leave events, and the menu popups the program opens and the compositor
    lets go. The main window's surface is the first one entered.

    Qt hands every key to an open menu, whichever of the program's surfaces the compositor sends
    it to; the compositor moves the focus between surfaces in one step. A key is lost only when
    it reaches the program before the menu is open, or reaches no surface at all: KWin gives the
    keys back to the main window some time after a popup that had them has gone."""

    # libwayland names an object "wl_keyboard@7" before 1.23 (Debian 12), "wl_keyboard#7" since.
    LINE = re.compile(r"(?P<enter>wl_keyboard[@#]\d+\.(?:enter|leave)"
                      r"\(\d+, (?:wl_surface[@#]\d+|nil))"
                      r"|-> xdg_surface[@#]\d+\.get_popup\(new id xdg_popup[@#](?P<opened>\d+)"
                      r"|wl_display[@#]1\.delete_id\((?P<deleted>\d+)\)")
    EVENT = re.compile(r"\.(enter|leave)\(\d+, (?:wl_surface[@#](\d+)|nil)")

    class State:
        def __init__(self):
            self.events = []          # keyboard (enter or leave, surface id)
            self.main = None          # the main window's surface
            self.main_entered = 0     # how often the keyboard focus has come to the main window
            self.popups = 0           # how many popups the program has opened
            self.popup = None         # the newest popup's id while the compositor holds it
            self.popup_had_keys = False

        @property
        def on_main_window(self):
            return bool(self.events) and self.events[-1] == ("enter", self.main)

    def __init__(self, log):
        self.log = log

    def state(self):
        state = self.State()
        with open(self.log, errors="replace") as log:
            for line in log:
                found = self.LINE.search(line)
                if not found:
                    continue
                if found["enter"]:
                    event = self.EVENT.search(found["enter"]).groups()
                    state.events.append(event)
                    if state.main is None:
                        state.main = event[1]
                    if event == ("enter", state.main):
                        state.main_entered += 1
                    elif event[0] == "enter" and state.popup:
                        state.popup_had_keys = True
                elif found["opened"]:
                    state.popups += 1
                    state.popup, state.popup_had_keys = found["opened"], False
                elif found["deleted"] == state.popup:
                    state.popup = None
        return state

    def describe(self):
        state = self.state()
        return (f"keyboard events {state.events[-4:]}, {state.popups} popups opened, "
                f"popup {state.popup or 'none'} held, the last one had the keyboard focus: "
                f"{state.popup_had_keys}")

    def length(self):
        """How far the log goes now, as a mark for the checks below."""
        return os.path.getsize(self.log)

    def _since(self, mark):
        with open(self.log, errors="replace") as log:
            log.seek(mark)
            return log.read()

    def wait_announced_after(self, mark):
        """Waits until the compositor has announced to the program a selection of another
        program's (wl-copy offers TEXT, which the program does not) since the mark."""
        wait_until(lambda: re.search(r"wl_data_offer[@#]\d+\.offer\(\"TEXT\"\)[\s\S]*"
                                     r"wl_data_device[@#]\d+\.selection\(wl_data_offer",
                                     self._since(mark)),
                   what="the other program's selection announced to the program")

    def wait_key_handled(self, mark):
        """Waits until the program has drawn its main window anew after the last key that
        reached it since the mark: it has handled that key, and everything before it."""
        main = self.state().main
        def handled():
            since = self._since(mark)
            key = since.rfind(".key(")
            return key >= 0 and re.search(rf"-> wl_surface[@#]{main}\.commit\(\)", since[key:])
        wait_until(handled, what="the program to handle the key")

    def selections_set_after(self, mark):
        return self._since(mark).count(".set_selection(")

    def wait_on_main_window(self):
        """Waits until the compositor has given the main window the keyboard focus."""
        wait_until(lambda: self.state().on_main_window,
                   what=lambda: f"the keyboard focus on the main window ({self.describe()})")

    def wait_menu_open(self, before):
        """Waits until the program has opened a menu's popup after the state `before`: from
        then on its keys go to the menu."""
        wait_until(lambda: self.state().popups > before.popups,
                   what=lambda: f"the menu open ({self.describe()})")

    def wait_back_on_main_window(self, before, click_window):
        """Waits until the focus goes to the main window again after a menu opened after `before`
        has closed: the compositor has let the popup go, and if the popup had had the focus,
        it has come back since. Busy KWin sometimes leaves the focus with nobody instead, when
        the program's request to activate its window (Qt makes one as the menu closes) crosses
        the closing popup; a user then clicks the window, and again if the click went unheeded.
        So does `click_window`, each time the focus has not come back within five seconds."""
        def back():
            state = self.state()
            return (state.popups > before.popups and state.popup is None
                    and state.on_main_window
                    and (not state.popup_had_keys or state.main_entered > before.main_entered))
        clicks = 0
        what = lambda: f"the focus back on the main window ({self.describe()}; {clicks} clicks)"
        while True:
            try:
                wait_until(back, timeout=5, what=what)
                return
            except AssertionError:
                if clicks == 3:
                    raise
            click_window()
            clicks += 1


class WaylandClipboardTestCase(unittest.TestCase):
    compositor_class = None

    def setUp(self):
        self.compositor = self.compositor_class(self)
        # The keys for a program on Xwayland come through the X server (xdotool): a virtual
        # Wayland keyboard reaches X clients with a keymap of its own that Xwayland mixes up.
        self.x_env = None
        # Where a native program has the keyboard focus (see start_program).
        self.keyboard_focus = None

    def type(self, text):
        if self.x_env:
            subprocess.run(["xdotool", "type", "--delay", "30", text], env=self.x_env, timeout=30)
        else:
            self.compositor.type(text)

    def keys(self, *keys):
        if self.x_env:
            subprocess.run(["xdotool", "key", "--delay", "30", *keys], env=self.x_env, timeout=30)
        else:
            self.compositor.keys(*keys)

    def start_program(self, env, command=(PROGRAM,)):
        # Qt's Wayland plug-in (Qt 6.4) leaves its protocol objects, and the clipboard data they
        # hold, to the end of the process: a sanitizer build checks memory errors here, and
        # leaks in the widget tests and on X11.
        env = dict(env, ASAN_OPTIONS=":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                             "detect_leaks=0"])))
        log = subprocess.DEVNULL
        native = (env.get("QT_QPA_PLATFORM") == "wayland"
                  and self.compositor.popups_take_the_keyboard)
        if native:
            log_path = os.path.join(self.compositor.home, "protocol.log")
            log = open(log_path, "wb")
            self.addCleanup(log.close)
            env["WAYLAND_DEBUG"] = "client"
        program = subprocess.Popen(list(command), env=env, cwd=self.compositor.home,
                                   stdout=subprocess.DEVNULL, stderr=log)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        wait_until(self.compositor.focused, what="the main window with the focus")
        if native:
            self.keyboard_focus = KeyboardFocus(log_path)
            self.keyboard_focus.wait_on_main_window()
        if self.x_env:
            wait_until(lambda: subprocess.run(
                ["xdotool", "getwindowfocus", "getwindowname"], env=self.x_env,
                capture_output=True, text=True).stdout.strip() == "Kesta-SMS",
                what="the main window with the X input focus")
        return program

    def menu_command(self, menu, item, back=True, busy=None):
        """Opens a menu with its key (such as "alt+b") and chooses the item with its key. On a
        compositor whose popups take the keyboard, the item's key waits until the menu is open,
        and with `back` the command returns once the main window has the focus again. With the
        process `busy`, the menu's key reaches the program while it is stopped, as keys reach a
        busy program: pressed and released at once."""
        focus = self.keyboard_focus
        if not focus:
            self.keys(menu, item)
            return
        before = focus.state()
        if busy:
            busy.send_signal(signal.SIGSTOP)
        try:
            self.keys(menu)
        finally:
            if busy:
                busy.send_signal(signal.SIGCONT)
        focus.wait_menu_open(before)
        self.keys(item)
        if back:
            focus.wait_back_on_main_window(before, self.compositor.click_main_window)

    def copy_with_the_menu_and_end(self, program, text, busy=False, end=None):
        """Types the text, copies it from the keyboard menu (opened while the program is busy
        with `busy`), notes the types the clipboard offers and ends the program with B&eenden,
        or with the signal `end`. Returns those types."""
        self.type(text)
        self.menu_command("alt+b", "k", busy=program if busy else None)
        wait_until(lambda: self.compositor.paste() == text.encode(),
                   what=lambda: f"the copied text (the clipboard holds "
                                f"{self.compositor.paste()!r}: "
                                f"{self.compositor.paste_trouble!r})")
        offered = self.compositor.types()
        if end:
            self.kill(program, end)
            return offered
        self.menu_command("alt+d", "e", back=False)
        self.assertEqual(wait_ended(program), 0)
        return offered

    def assert_pastes_as_before(self, text, offered):
        """Every type offered while the program ran gives the same text now."""
        wait_until(lambda: self.compositor.paste() == text.encode(),
                   what=lambda: f"the text after the program ended (the clipboard holds "
                                f"{self.compositor.paste()!r}: "
                                f"{self.compositor.paste_trouble!r}, "
                                f"as {self.compositor.types()})")
        # KWin passes an X program's meta targets on as if they were types; they carry no text.
        # The program marks its own offers with a type of its own, which carries nothing.
        offered = set(offered) - {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", OWN_TYPE}
        self.assertEqual(sorted(offered - set(self.compositor.types())), [],
                         "types offered while the program ran but no longer")
        for mime_type in offered:
            expected = text.encode("latin-1" if mime_type == "STRING" else "utf-8")
            self.assertEqual(self.compositor.paste(mime_type), expected, mime_type)
        self.assertEqual(processes_showing(text), [], "processes that show the text")

    def check_xwayland(self, text, wayland_keeper=True, end=None, session=None):
        """The program as an X client on the compositor's Xwayland: afterwards Wayland and X
        programs paste the text, and once another program copies, no keeper is left. Without
        the Wayland keeper (no data-control), what keeps the text then (mutter or the X11
        keeper, each with formats of its own; mutter answers no STRING) is checked in UTF-8.
        The program is told to run on Xwayland (QT_QPA_PLATFORM), or, with `session`, started
        in a session that these variables describe, where it chooses Xwayland itself."""
        x_display = self.compositor.x_display()
        x_env = self.x_env = dict(self.compositor.env, DISPLAY=x_display)
        # A German layout holds the umlauts, which xdotool would otherwise map onto spare keys.
        subprocess.run(["setxkbmap", "de", "-variant", "nodeadkeys"], env=x_env, check=True)
        program = self.start_program(dict(x_env, **(session or {"QT_QPA_PLATFORM": "xcb"})))
        offered = self.copy_with_the_menu_and_end(program, text, end=end)
        x11_keepers = lambda: processes_of(X11_KEEPER, f"DISPLAY={x_display}")
        if wayland_keeper:
            self.assert_pastes_as_before(text, offered)
            # The X11 keeper has handed the text on: one keeper holds it for both.
            wait_until(lambda: not x11_keepers(), what="the X11 keeper to hand the text on")
            self.assert_one_detached_keeper()
        else:
            wait_until(lambda: self.compositor.paste() == text.encode(),
                       what="the text after the program ended")
            wait_until(lambda: not self.wayland_keepers(),
                       what="the Wayland keeper to end without data-control")
            self.assertEqual(processes_showing(text), [], "processes that show the text")
        # The compositors' X bridges answer X programs only while one of their windows has
        # the focus, as the window that the user pastes into has.
        target_window = subprocess.Popen(["xmessage", "-title", "Ziel", "Ziel"], env=x_env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(target_window.wait)
        self.addCleanup(target_window.terminate)
        wait_until(lambda: self.compositor.focused("Ziel"), what="the X window to paste into")
        def x_paste(target):
            try:
                return subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target],
                                      env=x_env, capture_output=True, timeout=15).stdout
            except subprocess.TimeoutExpired:
                return None
        for target in ("UTF8_STRING", "text/plain;charset=utf-8"):
            self.assertEqual(x_paste(target), text.encode(), target)
        kept_string = x_paste("STRING") if wayland_keeper else None

        self.compositor.copy_elsewhere("von woanders")
        wait_until(lambda: not self.wayland_keepers() and not x11_keepers(),
                   what="the keepers to end")
        # STRING is the keeper's where the compositor's X bridge hands it over for another
        # Wayland program's copy too (wl-copy offers it): KWin 6.3 lists it for X programs but
        # hands nothing over for it, whoever copied.
        if wayland_keeper and x_paste("STRING") == b"von woanders":
            self.assertEqual(kept_string, text.encode("latin-1"), "STRING")

    def check_kept_until_another_program_copies(self, text, offered):
        """The one keeper pastes the text as the program did, and ends once another program
        copies."""
        self.assert_pastes_as_before(text, offered)
        self.assert_one_detached_keeper()
        self.compositor.copy_elsewhere("von woanders")
        wait_until(lambda: not self.wayland_keepers(), what="the keeper to end")

    def assert_one_detached_keeper(self):
        """One Wayland keeper holds the text, and nothing of whoever started it: standard input,
        output and error on /dev/null, no descriptor but its connection to the compositor, and
        a session of its own."""
        keepers = self.wayland_keepers()
        self.assertEqual(len(keepers), 1, "Wayland keepers")
        folder = f"/proc/{keepers[0]}/fd"
        open_files = lambda: {int(number): os.readlink(os.path.join(folder, number))
                              for number in os.listdir(folder)}
        # Under Xwayland it lets go of its report to the X11 keeper just after writing it.
        wait_until(lambda: [open_files().get(number) for number in (0, 1, 2)] == ["/dev/null"] * 3,
                   what=lambda: f"the keeper's standard streams on /dev/null ({open_files()})")
        others = [target for number, target in open_files().items() if number > 2]
        self.assertEqual(len(others), 1, f"only its connection to the compositor: {others}")
        self.assertTrue(others[0].startswith("socket:"), others)
        self.assertEqual(os.getsid(keepers[0]), keepers[0], "a session of its own")

    def wayland_keepers(self):
        socket = self.compositor.env["WAYLAND_DISPLAY"]
        return processes_of(WAYLAND_KEEPER, f"WAYLAND_DISPLAY={socket}")

    def copy_with_the_menu(self, text, whole=None):
        self.type(text)
        self.menu_command("alt+b", "k")
        whole = (whole or text).encode()
        wait_until(lambda: self.compositor.paste() == whole,
                   what=lambda: f"the copied text (the clipboard holds "
                                f"{self.compositor.paste()!r})")

    def kill(self, program, end=signal.SIGKILL):
        program.send_signal(end)
        self.assertEqual(wait_ended(program), -end)

    def check_survives_every_kill(self):
        """Kopieren, then the program is killed, or crashes: the keeper that waited beside it
        takes the clipboard over; a copy after another replaces it; another program's copy
        stands; where the program never copied, nothing ever ran beside it."""
        # A crash leaves no core file behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        env = dict(self.compositor.env, QT_QPA_PLATFORM="wayland")
        for end in (signal.SIGKILL, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(end=end.name):
                program = self.start_program(env)
                # KWin reads xdotool's stand-ins for characters beyond the keyboard as nothing.
                text = f"Gruesse vor {end.name}"
                self.copy_with_the_menu(text)
                offered = self.compositor.types()
                self.kill(program, end)
                self.check_kept_until_another_program_copies(text, offered)
        with self.subTest("the last copy"):
            program = self.start_program(env)
            self.copy_with_the_menu("erst")
            self.copy_with_the_menu(" dann", "erst dann")
            self.kill(program)
            wait_until(lambda: self.compositor.paste() == b"erst dann",
                       what=lambda: f"the last copy (the clipboard holds "
                                    f"{self.compositor.paste()!r})")
            self.compositor.copy_elsewhere("von woanders")
            wait_until(lambda: not self.wayland_keepers(), what="the keeper to end")
        with self.subTest("another program's copy"):
            program = self.start_program(env)
            self.copy_with_the_menu("vom Programm")
            self.compositor.copy_elsewhere("von woanders")
            wait_until(lambda: not self.wayland_keepers(), what="the keeper to end")
            self.kill(program)
            self.assertEqual(self.compositor.paste(), b"von woanders")
            self.assertEqual(self.wayland_keepers(), [])
        with self.subTest("no copy"):
            program = self.start_program(env)
            self.type("nie kopiert")
            self.assertEqual(self.wayland_keepers(), [])
            self.kill(program)
            self.assertEqual(self.wayland_keepers(), [])


class NativePasteChecks:
    """Pastes of another program's copy into the program on Qt's Wayland plug-in: the program
    reads the text itself, over data-control, without waiting for the source. Each check starts
    the other program's source first, so that the compositor tells the program its selection as
    the program's window gets the keyboard focus."""

    def start_native(self):
        program = self.start_program(dict(self.compositor.env, QT_QPA_PLATFORM="wayland"))
        self.addCleanup(lambda: program.kill() or program.wait())
        return program

    def source(self, behaviour, text, **options):
        return ScriptedSource(self, self.compositor.env, behaviour, text, **options)

    def copy_now(self, text, replacing=None):
        """Kopieren from the keyboard menu, and the message's text on the clipboard. Where the
        other program's source `replacing` holds the clipboard, the clipboard is read only once
        the copy has replaced it, so that the source is asked by the program alone."""
        self.menu_command("alt+b", "k")
        if replacing:
            wait_until(lambda: "cancelled" in replacing.lines,
                       what="the copy to replace the other program's")
        wait_until(lambda: self.compositor.paste() == text.encode(),
                   what=lambda: f"the copied text {text!r} (the clipboard holds "
                                f"{self.compositor.paste()!r})")

    def check_a_source_that_never_writes(self):
        """Ctrl+V, then at once Kopieren: the copy is made while the paste still waits for the
        source, which was asked once; five seconds after the ask the paste is given up, its pipe
        closed, and the text is as typed."""
        source = self.source("never", "nie geschrieben")
        self.start_native()
        self.type("vorne")
        self.keys("ctrl+v")
        self.copy_now("vorne", replacing=source)
        self.assertEqual(source.ends(), [], "the paste given up before the Kopieren")
        wait_until(source.ends, what="the paste given up")
        self.assertEqual(source.ends(), ["closed 0"])
        self.type("x")
        self.copy_now("vornex")
        self.assertEqual(len(source.asks()), 1, source.asks())

    def check_end_with_a_paste_pending(self):
        """B&eenden while a paste waits for a source that never writes ends the program, which
        asked the source once."""
        source = self.source("never", "nie geschrieben")
        program = self.start_native()
        self.keys("ctrl+v")
        self.menu_command("alt+d", "e", back=False)
        self.assertEqual(wait_ended(program), 0)
        wait_until(source.ends, what="the pipe closed with the program")
        self.assertEqual(source.ends(), ["closed 0"])
        self.assertEqual(len(source.asks()), 1, source.asks())

    def check_a_source_that_writes_late(self):
        """Ctrl+V, a key and Kopieren while the source holds the text back: the key goes in and
        the copy is made at once; the text, written then, goes in where it was asked."""
        source = self.source("told", "spaet")
        self.start_native()
        self.type("a")
        self.keys("ctrl+v")
        self.type("b")
        self.copy_now("ab", replacing=source)
        self.assertEqual(source.ends(), [], "the paste given up before the source wrote")
        source.write()
        wait_until(source.ends, what="the source's text written")
        self.assertEqual(source.ends(), ["written 5"])
        self.copy_now("aspaetb")
        self.assertEqual(len(source.asks()), 1, source.asks())

    def check_a_large_offer(self):
        """A paste of 40 MB takes what fits: the source is stopped after a piece of it, and the
        program's peak memory grows by less than 16 MiB, well below the offer."""
        source = self.source("at-once", "0123456789", repeat=4_000_000)
        program = self.start_native()
        peak = self.peak_memory(program.pid)
        self.keys("ctrl+v")
        # Once the source has ended the paste, the program has what it pasted before Kopieren.
        wait_until(source.ends, what="the source's end of the paste")
        end, written = source.ends()[0].split()
        self.assertEqual(end, "closed", "the paste read the whole offer")
        self.assertLess(int(written), 1 << 20, "bytes the source wrote")
        self.copy_now(("0123456789" * 26)[:255], replacing=source)
        # Under 1 MiB in a plain build; under AddressSanitizer, which keeps what is freed a while,
        # up to 9 MiB with Qt 6.8. The whole offer read would be 40 MB and more.
        self.assertLess(self.peak_memory(program.pid) - peak, 16 << 20, "peak memory grown")
        self.assertEqual(len(source.asks()), 1, source.asks())

    @staticmethod
    def peak_memory(pid):
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError("no VmHWM in the program's status")

    def check_plain_pastes(self):
        """Ctrl+V and Einfügen each paste the other program's text, asking its source once; after
        Kopieren, Ctrl+V pastes the program's own copy (or the keeper's, which took it over where
        the compositor refused the program's)."""
        source = self.source("at-once", "Hallo")
        self.start_native()
        self.keys("ctrl+v")
        self.menu_command("alt+b", "e")
        wait_until(lambda: len(source.ends()) == 2, what=lambda: f"both pastes written "
                                                              f"({source.lines})")
        self.assertEqual(source.ends(), ["written 5"] * 2)
        self.copy_now("HalloHallo", replacing=source)
        self.assertEqual(len(source.asks()), 2, source.asks())
        self.keys("ctrl+v")
        self.copy_now("HalloHallo" * 2)

    def check_paste_from_the_keeper(self):
        """Another run of the program copied and ended: its keeper holds the text, and a paste
        reads it from the keeper as from any other program. The keeper answers at once, and the
        keys after the paste come from processes of their own, later."""
        first = self.start_native()
        self.type("behalten")
        self.copy_now("behalten")
        self.menu_command("alt+d", "e", back=False)
        self.assertEqual(wait_ended(first), 0)
        wait_until(lambda: self.compositor.paste() == b"behalten", what="the keeper's text")
        self.start_native()
        self.keys("ctrl+v")
        self.type(" und")
        self.copy_now("behalten und")

    def check_middle_button(self):
        """A middle click pastes the other program's primary selection, where the compositor's
        data-control tells it."""
        source = self.source("at-once", "Mitte", selection="primary")
        self.compositor.start_pointer()
        self.start_native()
        self.type("Maus ")
        self.compositor.middle_click_editor()
        wait_until(source.ends, what="the primary selection's text written")
        self.assertEqual(source.ends(), ["written 5"])
        self.copy_now("Maus Mitte")


class OnSway(NativePasteChecks, WaylandClipboardTestCase):
    compositor_class = Sway

    def test_native_text_outlives_the_program_until_another_program_copies(self):
        """With Qt's Wayland plug-in and with its variant that draws through EGL."""
        self.compositor.start_keyboard()
        text = "Grüße aus sway\nbis bald"
        for platform in ("wayland", "wayland-egl"):
            with self.subTest(platform=platform):
                program = self.start_program(dict(self.compositor.env, QT_QPA_PLATFORM=platform))
                offered = self.copy_with_the_menu_and_end(program, text)
                self.assertIn("text/plain;charset=utf-8", offered)
                self.check_kept_until_another_program_copies(text, offered)

    def test_native_text_outlives_an_end_by_signal(self):
        """SIGTERM, SIGINT and SIGHUP end the program as B&eenden does, and by that signal, with
        either plug-in."""
        self.compositor.start_keyboard()
        for platform, end in (("wayland", signal.SIGTERM), ("wayland-egl", signal.SIGINT),
                              ("wayland-egl", signal.SIGHUP)):
            with self.subTest(platform=platform, end=end.name):
                program = self.start_program(dict(self.compositor.env, QT_QPA_PLATFORM=platform))
                text = f"Grüße vor {end.name}"
                offered = self.copy_with_the_menu_and_end(program, text, end=end)
                self.check_kept_until_another_program_copies(text, offered)

    def test_xwayland_text_outlives_the_program_for_wayland_and_x_programs(self):
        self.check_xwayland("Grüße über X")

    def test_native_text_survives_every_kill(self):
        self.compositor.start_keyboard()
        self.check_survives_every_kill()

    def test_native_word_copied_with_a_key_survives_the_end(self):
        """Each of the editor's copy and cut keys copies the selected word alone as the program's
        own offer, through the keeper, as Kopieren copies the whole text: wl-paste and a GTK
        program paste it after B&eenden and after SIGKILL; a key's copy after Kopieren's replaces
        it in the keeper."""
        self.compositor.start_keyboard()
        env = dict(self.compositor.env, QT_QPA_PLATFORM="wayland")
        rows = [(key, end, False) for key in COPY_KEYS for end in ("B&eenden", "SIGKILL")]
        rows.append(("Ctrl+C", "B&eenden", True))
        for key, end, after_kopieren in rows:
            with self.subTest(key=key, end=end, after_kopieren=after_kopieren):
                program = self.start_program(env)
                try:
                    if after_kopieren:
                        self.copy_with_the_menu("Anfang Ende")
                    else:
                        self.type("Anfang Ende")
                    self.keys("ctrl+shift+Left", COPY_KEYS[key])
                    wait_until(lambda: self.compositor.paste() == b"Ende",
                               what=lambda: f"the word copied with the key (the clipboard "
                                            f"holds {self.compositor.paste()!r})")
                    offered = self.compositor.types()
                    self.assertIn(OWN_TYPE, offered, "the program's own offer")
                    if end == "SIGKILL":
                        self.kill(program)
                    else:
                        self.menu_command("alt+d", "e", back=False)
                        self.assertEqual(wait_ended(program), 0)
                    gtk_paste = lambda: gtk_paster.gtk_paste(self.compositor.env, "wayland")
                    wait_until(lambda: gtk_paste() == "Ende",
                               what=lambda: f"a GTK program's paste of the word "
                                            f"({gtk_paster.trouble})")
                    self.check_kept_until_another_program_copies("Ende", offered)
                finally:
                    if program.poll() is None:
                        program.kill()
                        program.wait()

    def test_xwayland_text_survives_a_kill(self):
        self.check_xwayland("Grüße über X, getötet", end=signal.SIGKILL)

    def test_xwayland_text_is_pasted_right_after_the_end(self):
        """sway's X window manager owns CLIPBOARD_MANAGER and keeps nothing: nothing waits for
        it, and a Wayland program that pastes again and again from the moment the program has
        ended gets the text, with nothing but no text before it. How soon: bench/handover.py."""
        x_display = self.compositor.x_display()
        self.x_env = dict(self.compositor.env, DISPLAY=x_display)
        subprocess.run(["setxkbmap", "de", "-variant", "nodeadkeys"], env=self.x_env, check=True)
        # Asked in a process of its own: python-xlib mixes up the event numbers of two servers'
        # extensions within one process.
        manager = subprocess.run(
            [sys.executable, "-c", "from Xlib import display; connection = display.Display(); "
             "print(connection.get_selection_owner("
             "connection.intern_atom('CLIPBOARD_MANAGER')))"],
            env=self.x_env, capture_output=True, text=True, check=True)
        self.assertNotEqual(manager.stdout.strip(), "0",
                            "sway's X window manager owns CLIPBOARD_MANAGER")
        program = self.start_program(dict(self.x_env, QT_QPA_PLATFORM="xcb"))
        text = "Grüße über X, sofort"
        self.copy_with_the_menu_and_end(program, text)
        pasted = []
        wait_until(lambda: pasted.append(self.compositor.paste()) or pasted[-1] == text.encode(),
                   interval=0, what=lambda: f"the text after the end (pasted {pasted[-3:]!r})")
        self.assertEqual(set(pasted[:-1]) - {None}, set(), "what came before the text")
        self.compositor.copy_elsewhere("von woanders")
        wait_until(lambda: not self.wayland_keepers() and not processes_of(
            X11_KEEPER, f"DISPLAY={x_display}"), what="the keepers to end")


    def test_native_paste_of_a_source_that_never_writes(self):
        self.compositor.start_keyboard()
        self.check_a_source_that_never_writes()

    def test_native_paste_of_a_source_that_writes_late(self):
        self.compositor.start_keyboard()
        self.check_a_source_that_writes_late()

    def test_native_end_with_a_paste_pending(self):
        self.compositor.start_keyboard()
        self.check_end_with_a_paste_pending()

    def test_native_paste_of_a_large_offer(self):
        self.compositor.start_keyboard()
        self.check_a_large_offer()

    def test_native_plain_pastes(self):
        self.compositor.start_keyboard()
        self.check_plain_pastes()

    def test_native_middle_button_pastes_the_primary_selection(self):
        self.compositor.start_keyboard()
        self.check_middle_button()

    def test_native_paste_from_the_keeper(self):
        self.compositor.start_keyboard()
        self.check_paste_from_the_keeper()

    def test_without_proc_no_keeper_starts_from_the_folder_on_the_path(self):
        """/proc hidden, argv[0] a bare name that the PATH finds in a planted folder: no keeper
        starts, and the copied text goes with the program, on no file or command line."""
        self.compositor.start_keyboard()
        planted, started = plant_program_folder(self)
        env = dict(self.compositor.env, QT_QPA_PLATFORM="wayland",
                   PATH=os.path.join(planted, "bin") + os.pathsep
                   + self.compositor.env.get("PATH", os.defpath))
        program = self.start_program(env, without_proc([PROGRAM], "vivuradu"))
        text = "ohne proc kopiert"
        self.copy_with_the_menu(text)
        self.assertEqual(processes_showing(text), [], "processes that show the text")
        self.assertEqual(self.wayland_keepers(), [], "keepers started")
        self.menu_command("alt+d", "e", back=False)
        # On Wayland the program ends without the teardown, and so without the end of a sanitizer
        # build that needs /proc: 0 in every build.
        self.assertEqual(wait_ended(program), 0)
        wait_until(lambda: self.compositor.paste() != text.encode(),
                   what="the clipboard to go with the program")
        self.assertFalse(os.path.exists(started), "a planted program started")
        self.assertEqual(files_holding(text, planted, self.compositor.home), [],
                         "files that hold the text")


class OnKWin(NativePasteChecks, WaylandClipboardTestCase):
    compositor_class = KWin

    def setUp(self):
        super().setUp()
        self.compositor.start_keyboard()

    def test_native_copy_and_cut_from_the_keyboard_menu(self):
        program = self.start_program(dict(self.compositor.env, QT_QPA_PLATFORM="wayland"))
        self.type("erst ausgeschnitten")
        self.menu_command("alt+b", "a")
        wait_until(lambda: self.compositor.paste() == b"erst ausgeschnitten",
                   what="the cut text")
        # KWin reads the keys of its window with a keymap of its own, in which xdotool's
        # stand-ins for characters beyond the keyboard's mean nothing: plain letters only.
        text = "Gruesse aus KWin"
        # A busy program reads KWin's refusal of the copy (the focus is still on its way back
        # from the closing menu) after a clipboard change that Qt reports by itself.
        offered = self.copy_with_the_menu_and_end(program, text, busy=True)
        self.check_kept_until_another_program_copies(text, offered)

    def test_xwayland_text_outlives_the_program_for_wayland_and_x_programs(self):
        self.check_xwayland("Grüße über X")

    def test_native_text_survives_every_kill(self):
        self.check_survives_every_kill()

    def test_xwayland_text_survives_a_kill(self):
        self.check_xwayland("Grüße über X, getötet", end=signal.SIGKILL)

    def test_native_paste_of_a_source_that_never_writes(self):
        self.check_a_source_that_never_writes()

    def test_native_paste_of_a_source_that_writes_late(self):
        self.check_a_source_that_writes_late()

    def test_native_end_with_a_paste_pending(self):
        self.check_end_with_a_paste_pending()

    def test_native_paste_of_a_large_offer(self):
        self.check_a_large_offer()

    def test_native_plain_pastes(self):
        self.check_plain_pastes()

    def test_native_middle_button_pastes_the_primary_selection(self):
        self.check_middle_button()

    def test_native_paste_from_the_keeper(self):
        self.check_paste_from_the_keeper()

    def test_another_programs_copy_stands(self):
        """Kopieren from the keyboard menu, then another program copies a moment later: its
        text stays, whether the program keeps the focus meanwhile or KWin gives it to another
        window and back (as Alt+Tab does), three runs each. Each run waits until the program
        has had the other program's copy announced and has handled a key typed after it."""
        x_env = dict(self.compositor.env, DISPLAY=self.compositor.x_display())
        other_window = subprocess.Popen(["xmessage", "-title", "Anderswo", "Anderswo"],
                                        env=x_env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.addCleanup(other_window.wait)
        self.addCleanup(other_window.terminate)
        wait_until(lambda: self.compositor.focused("Anderswo"), what="the other window")
        program = self.start_program(dict(self.compositor.env, QT_QPA_PLATFORM="wayland"))
        text = ""
        for away in (False, True):
            for run in range(3):
                with self.subTest(away=away, run=run):
                    text += f" kurz{run}"
                    self.type(f" kurz{run}")
                    self.menu_command("alt+b", "k")
                    wait_until(lambda: self.compositor.paste() == text.encode(),
                               what=lambda: f"the copied text (the clipboard holds "
                                            f"{self.compositor.paste()!r})")
                    mark = self.keyboard_focus.length()
                    if away:
                        self.compositor.activate("Anderswo")
                    secret = f"GEHEIM-passwort{run}"
                    self.compositor.copy_elsewhere(secret)
                    if away:
                        self.compositor.activate("Kesta-SMS")
                        self.keyboard_focus.wait_on_main_window()
                    self.keyboard_focus.wait_announced_after(mark)
                    self.type("x")
                    text += "x"
                    self.keyboard_focus.wait_key_handled(mark)
                    self.assertEqual(self.compositor.paste(), secret.encode())
                    self.assertEqual(self.keyboard_focus.selections_set_after(mark), 0,
                                     "the program set the clipboard again")
        program.kill()
        program.wait()


class OnMutter(WaylandClipboardTestCase):
    """The program started as in a GNOME session on Wayland, where it runs on Xwayland by its
    own choice."""

    compositor_class = Mutter
    GNOME_SESSION = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME"}

    def test_xwayland_text_outlives_the_program_without_the_wayland_keeper(self):
        self.check_xwayland("Grüße über X", wayland_keeper=False, session=self.GNOME_SESSION)

    def test_xwayland_text_survives_a_kill_without_the_wayland_keeper(self):
        self.check_xwayland("Grüße über X, getötet", wayland_keeper=False, end=signal.SIGKILL,
                            session=self.GNOME_SESSION)


class KeeperAlone(unittest.TestCase):
    """The Wayland keeper started by the test, as the program starts it."""

    def keeper_holding(self, compositor, text):
        """The keeper, sent the text and its input closed, once the clipboard holds the text."""
        keeper = subprocess.Popen([WAYLAND_KEEPER], env=compositor.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL)
        self.addCleanup(lambda: keeper.poll() is None and keeper.kill())
        keeper.stdin.write(text.encode())
        keeper.stdin.close()
        wait_until(lambda: compositor.paste() == text.encode(), what="the kept text")
        return keeper

    def keeper_beside(self, compositor):
        """The keeper started beside a program, as the program starts it, with the program's
        end of its input (a socket), once the keeper has said that it watches the clipboard: the
        program's first offer waits for that word."""
        program_end, keeper_end = socket.socketpair()
        self.addCleanup(program_end.close)
        program_end.settimeout(15)
        keeper = subprocess.Popen([WAYLAND_KEEPER, "beside"], env=compositor.env,
                                  stdin=keeper_end, stdout=subprocess.DEVNULL)
        keeper_end.close()
        self.addCleanup(lambda: keeper.poll() is None and keeper.kill())
        self.assertEqual(program_end.recv(1), b"\n", "the keeper's word that it watches")
        return keeper, program_end

    def test_ends_at_once_without_data_control(self):
        compositor = Mutter(self)
        keeper = subprocess.run([WAYLAND_KEEPER], env=compositor.env,
                                input="nichts zu tun".encode(), timeout=15)
        self.assertEqual(keeper.returncode, 0)
        self.assertIsNone(compositor.process.poll(), "mutter ended")

    def test_a_paster_that_never_reads_delays_nobody(self):
        """A client asks for the text 100 times on pipes that are full and that it never reads:
        a normal paste still gets the text at once, and the keeper ends as soon as another
        program copies, holding no more than a few of those pipes meanwhile."""
        compositor = Sway(self)
        keeper = self.keeper_holding(compositor, "für alle")
        stalled = StalledPaster(compositor.env["WAYLAND_DISPLAY"])
        self.addCleanup(stalled.close)
        stalled.ask(100)
        # wl-paste gives up after three seconds; the keeper used to wait five for each of them.
        self.assertEqual(compositor.paste(), "für alle".encode(), compositor.paste_trouble)
        self.assertLess(len(os.listdir(f"/proc/{keeper.pid}/fd")), 50,
                        "descriptors the keeper holds")
        compositor.copy_elsewhere("von woanders")
        self.assertEqual(keeper.wait(15), 0)

    def test_steps_aside_while_the_program_offers_again(self):
        """The program's offer goes while the program runs on (the program lets go of it as it
        makes its next offer, which KWin may refuse) and comes back: the keeper holds the text
        meanwhile, steps aside as the offer comes back, takes over the text sent last as it goes
        again, and ends once another program copies. wl-copy with the program's own type stands
        in for the program's offers; the test holds the keeper's input, as the program does."""
        compositor = Sway(self)
        keeper, program_end = self.keeper_beside(compositor)
        for text in ("erster", "zweiter"):
            with self.subTest(text=text):
                try:
                    program_end.sendall(text.encode() + b"\0")
                except BrokenPipeError:
                    self.fail("the keeper let go of its input while the program runs")
                offer = subprocess.Popen(["wl-copy", "--foreground", "--type", OWN_TYPE, "--",
                                          "eigenes Angebot"], env=compositor.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(lambda offer=offer: offer.poll() is None and offer.kill())
                wait_until(lambda: compositor.types() == [OWN_TYPE], what="the program's offer")
                offer.terminate()
                offer.wait(15)
                wait_until(lambda: compositor.paste() == text.encode(),
                           what=lambda: f"the kept text (the clipboard holds "
                                        f"{compositor.paste()!r})")
        compositor.copy_elsewhere("von woanders")
        self.assertEqual(keeper.wait(15), 0)

    def test_tells_whether_another_program_copied_since_the_text_sent_last(self):
        """Asked over its input, as the program asks after KWin refused its offer, the keeper
        says whether another program's offer has been the selection since the text sent last:
        not the program's own offers (wl-copy with the program's type stands in for them), and
        anew from each text. Once another program copies after the program's offer, it ends,
        and the ask meets the end of its input."""
        compositor = Sway(self)
        keeper, program_end = self.keeper_beside(compositor)

        def ask():
            program_end.sendall(b"\xff\0")
            return program_end.recv(1)

        def own_offer():
            offer = subprocess.Popen(["wl-copy", "--foreground", "--type", OWN_TYPE, "--",
                                      "eigenes Angebot"], env=compositor.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(lambda: offer.poll() is None and offer.kill())
            wait_until(lambda: compositor.types() == [OWN_TYPE], what="the program's offer")

        program_end.sendall("erster".encode() + b"\0")
        self.assertEqual(ask(), b"0", "nobody copied yet")
        compositor.copy_elsewhere("vorher kopiert")
        self.assertEqual(ask(), b"1", "another program copied after the text")
        program_end.sendall("zweiter".encode() + b"\0")
        self.assertEqual(ask(), b"0", "nobody copied since the second text")
        own_offer()
        self.assertEqual(ask(), b"0", "the program's own offer is none of another program's")
        compositor.copy_elsewhere("von woanders")
        self.assertEqual(keeper.wait(15), 0)
        with self.assertRaises(BrokenPipeError, msg="an ask taken by a keeper that has ended"):
            program_end.sendall(b"\xff\0")

    def test_ends_with_the_compositor(self):
        compositor = Sway(self)
        keeper = self.keeper_holding(compositor, "bis der Server geht")
        compositor.end_session()
        self.assertEqual(keeper.wait(15), 0)


if __name__ == "__main__":
    unittest.main()
