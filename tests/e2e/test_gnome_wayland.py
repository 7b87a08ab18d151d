"""The program in a GNOME session on Wayland, started as a user starts it there (no
QT_QPA_PLATFORM): it runs as an X client of mutter's Xwayland, and mutter frames its main window.

GNOME's compositor, mutter, runs as a Wayland compositor nested in a window of an Xvfb, whose
pointer and keyboard are mutter's input devices: the test clicks and types there, as a user
does, and asks mutter's Xwayland where the windows are. The desktop's button layout asks for
minimise, maximise and close buttons: mutter shows those a window allows. Every button the main
window's frame shows does what it shows and none that the window cannot do is there; the open
and the save dialog open over the main window wherever it stands; the menu bar's captions and
the items of its menus are drawn in one font, the desktop's; at mutter's scale 2 (with the
Xft.dpi that GNOME's settings daemon gives X programs then) the window and its pictures are
drawn at twice their size, in the program's own pixels.
"""

import os
import shutil
import subprocess
import sys
import unittest

from harness import Desktop, Program, compositor_prefix, wait_until

SCREEN = (1024, 768)
DESIGNED_CLIENT_SIZE = (474, 433)
# The design's window font: 11 pixels, in which no caption is more than 11 pixels high.
WINDOW_FONT_PIXELS = 11
# The exit button's box in the client area below the menu bar, and the size of the red part of
# its 32 x 32 picture (its transparent white and dark shadow aside).
EXIT_BUTTON = (426, 2, 38, 38)
EXIT_PICTURE_RED = (24, 25)


class GnomeOnWayland(Desktop):
    """mutter as the Wayland compositor of a GNOME session, nested in an Xvfb of its own, run
    as nobody when the tests run as root (it refuses root). The program's environment is the
    session's: WAYLAND_DISPLAY, the DISPLAY of mutter's Xwayland, XDG_SESSION_TYPE and
    XDG_CURRENT_DESKTOP, the desktop's accessibility bus. The queries of Desktop (xwininfo,
    xprop, xdotool search) ask Xwayland; keys and clicks go to the Xvfb (`host`), whose screen
    shows mutter's output at the origin."""

    def __init__(self, scale=1):
        self.scale = scale
        super().__init__(*SCREEN, window_manager="mutter on Wayland")

    def _start(self, environment):
        width, height = self.size
        xvfb = self.spawn(["Xvfb", "-displayfd", "1", "-screen", "0", f"{width}x{height}x24",
                           "-nolisten", "tcp", "-noreset"], stdout=subprocess.PIPE)
        host = ":" + xvfb.stdout.readline().decode().strip()
        xvfb.stdout.close()
        self.host = dict(self.env, DISPLAY=host)
        runtime = os.path.join(self.home, "runtime")
        compositor = os.path.join(self.home, "compositor")
        os.mkdir(runtime, 0o700)
        os.mkdir(compositor, 0o700)
        os.chmod(self.home, 0o755)
        # The layout asks for all three buttons; mutter leaves out those the window cannot do.
        settings = os.path.join(compositor, ".config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write("[org/gnome/desktop/wm/preferences]\n"
                          "button-layout=':minimize,maximize,close'\n")
        # The client that mutter starts tells the test the display of its Xwayland, once the
        # display lets the test's user (root) in as well.
        started = os.path.join(self.home, "started.sh")
        with open(started, "w") as script:
            script.write(f"#!/bin/sh\ncd {compositor}\n"
                         "xhost +si:localuser:root >/dev/null\n"
                         "echo $DISPLAY > display\n"
                         "exec sleep infinity\n")
        os.chmod(started, 0o755)
        prefix = compositor_prefix(compositor)
        if prefix:
            self.run("xhost", "+si:localuser:nobody", env=self.host)
        base = {key: value for key, value in self.env.items()
                if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                               "XDG_RUNTIME_DIR", "XAUTHORITY", "QT_QPA_PLATFORM")}
        self.window_manager_process = subprocess.Popen(
            [*prefix, "dbus-run-session", "--", "mutter", "--nested", "--wayland", "--", started],
            env=dict(base, HOME=compositor, XDG_RUNTIME_DIR=compositor, DISPLAY=host,
                     GSETTINGS_BACKEND="keyfile", MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}",
                     MUTTER_DEBUG_DUMMY_MONITOR_SCALES=str(self.scale)),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(self.window_manager_process)

        def written():
            try:
                with open(os.path.join(compositor, "display")) as display:
                    return display.read().strip() or None
            except FileNotFoundError:
                return None
        xwayland = wait_until(written, what="mutter's Xwayland display")
        socket = wait_until(lambda: next((name for name in os.listdir(compositor)
                                          if name.startswith("wayland-")
                                          and not name.endswith(".lock")), None),
                            what="mutter's Wayland socket")
        self.env.update(DISPLAY=xwayland, WAYLAND_DISPLAY=os.path.join(compositor, socket),
                        XDG_RUNTIME_DIR=runtime, XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="GNOME", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        **(environment or {}))
        self.env.pop("QT_QPA_PLATFORM", None)
        # GTK, which Qt's GTK platform theme starts on GNOME, would put the program on the
        # accessibility bus a second time, as an application without windows.
        self.env["NO_AT_BRIDGE"] = "1"
        self._start_buses()
        # mutter manages X windows once its Xwayland tells a window manager.
        wait_until(self._window_manager_running, what="mutter managing Xwayland's windows")

    def run(self, *command, check=True, input=None, env=None):
        return subprocess.run(command, env=env or self.env, capture_output=True, text=True,
                              check=check, input=input)

    def _send_keys(self, *arguments):
        self.run("xdotool", *arguments, env=self.host)

    def click_screen(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1", env=self.host)

    def screenshot(self, path, window=None):
        """The screen as the user sees it, mutter's output: Xwayland keeps no picture of the
        screen, only of each window."""
        self.run("import", "-window", "root", path, env=self.host)

    def pixels(self, box):
        """The colours of a box of the screen, as rows of (red, green, blue)."""
        left, top, width, height = box
        path = os.path.join(self.home, "screen.png")
        self.screenshot(path)
        raw = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+{top}",
                              "+repage", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        colours = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
        return [colours[row * width:(row + 1) * width] for row in range(height)]

    def allowed_actions(self, window):
        listed = self.run("xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS").stdout
        return {word.strip(",") for word in listed.split("=")[-1].split()}

    def hidden(self, window):
        return "_NET_WM_STATE_HIDDEN" in self.run("xprop", "-id", window, "_NET_WM_STATE").stdout


def ink_box(rows, standing_out=lambda colour, ground: sum(
        abs(a - b) for a, b in zip(colour, ground)) > 120):
    """The smallest box (left, top, width, height) around the pixels that stand out from the
    box's most common colour; None where none does."""
    counts = {}
    for row in rows:
        for colour in row:
            counts[colour] = counts.get(colour, 0) + 1
    ground = max(counts, key=counts.get)
    marked = [(x, y) for y, row in enumerate(rows) for x, colour in enumerate(row)
              if standing_out(colour, ground)]
    if not marked:
        return None
    xs, ys = [x for x, _ in marked], [y for _, y in marked]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def glyph_columns(rows, darkness=110):
    """The runs of columns (first, last) that hold a dark pixel, left to right."""
    dark = [any(sum(row[x]) / 3 < darkness for row in rows) for x in range(len(rows[0]))]
    runs = []
    for x, inked in enumerate(dark):
        if inked and (not runs or runs[-1][1] < x - 2):
            runs.append([x, x])
        elif inked:
            runs[-1][1] = x
    return [tuple(run) for run in runs]


class MainWindowOnGnome(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = GnomeOnWayland()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def start(self, accessible=True):
        program = Program(self.desktop, accessible=accessible)
        self.addCleanup(program.close)
        return program

    def frame_buttons(self, window):
        """The middles (x, y) on the screen of the buttons that mutter draws at the right end of
        the window's caption bar, left to right: each a small dark glyph on the bar."""
        left, top, width, _ = self.desktop.outer_geometry(window)
        caption = self.desktop.frame_extents(window)[2]
        # The title stands in the middle of the bar; the buttons lie in its last 120 pixels.
        band = (left + width - 120, top + caption // 4, 120, caption // 2)
        columns = glyph_columns(self.desktop.pixels(band))
        return [(band[0] + (first + last) // 2, top + caption // 2) for first, last in columns]

    def wait_frame_buttons(self, window, count):
        """Waits until mutter has drawn `count` buttons on the window's caption bar; gives their
        middles."""
        return wait_until(lambda: len(self.frame_buttons(window)) == count
                          and self.frame_buttons(window),
                          what=lambda: f"{count} buttons on the caption bar (found "
                                       f"{self.frame_buttons(window)})")

    def test_runs_on_xwayland_framed_by_mutter_and_centred(self):
        program = self.start()
        # The window was found on Xwayland, as this program's X window.
        width, height = self.desktop.client_geometry(program.window)[2:]
        menu_bar = program.find("", "menu bar").queryComponent().getExtents(0)
        self.assertEqual((width, height - menu_bar.height), DESIGNED_CLIENT_SIZE)
        self.assertGreater(self.desktop.frame_extents(program.window)[2], 0,
                           "mutter's caption bar")
        self.desktop.wait_centred(program.window, "the main window")

    def test_every_frame_button_does_what_it_shows(self):
        program = self.start(accessible=False)
        window = program.window
        self.desktop.wait_centred(window, "the main window")
        actions = self.desktop.allowed_actions(window)
        self.assertLessEqual({"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"}, actions)
        self.assertEqual(actions & {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                    "_NET_WM_ACTION_RESIZE"}, set(),
                         "a window of fixed size offers neither maximising nor resizing")
        # The layout asks for three buttons: mutter draws minimise and close.
        minimise, close = self.wait_frame_buttons(window, 2)
        placed = self.desktop.client_geometry(window)

        self.desktop.click_screen(*minimise)
        wait_until(lambda: self.desktop.hidden(window), what="the main window minimised")
        # Brought back as a task list does, it stands where it stood, at its size.
        self.desktop.run("xdotool", "windowactivate", window)
        wait_until(lambda: not self.desktop.hidden(window), what="the main window back")
        self.desktop.wait_active(window, "the main window back")
        self.assertEqual(self.desktop.client_geometry(window), placed)
        # mutter draws the frame anew, and its buttons take clicks once they are there.
        minimise, close = self.wait_frame_buttons(window, 2)

        self.desktop.click_screen(*close)
        self.assertEqual(program.wait_exit(), 0)

    def test_open_and_save_dialogs_open_over_the_main_window(self):
        program = self.start(accessible=False)
        window = program.window
        self.desktop.wait_centred(window, "the main window")
        # Away from the middle of the screen, where mutter puts a window of its own accord.
        self.desktop.run("xdotool", "windowmove", window, "60", "80")
        wait_until(lambda: self.desktop.client_geometry(window)[:2] == (60, 80),
                   what="the main window moved")
        for keys, title in ((("alt+d", "f"), "Öffnen"), (("alt+d", "s"), "Speichern unter")):
            with self.subTest(title):
                self.desktop.wait_active(window, "the main window")
                self.desktop.key(*keys)
                dialog = self.desktop.wait_window(title)
                self.desktop.wait_active(dialog, f"the dialog {title!r}")
                main = self.desktop.outer_geometry(window)
                shown = self.desktop.outer_geometry(dialog)
                offset = [(shown[i] + shown[i + 2] / 2) - (main[i] + main[i + 2] / 2)
                          for i in (0, 1)]
                self.assertTrue(abs(offset[0]) <= main[2] / 8 and abs(offset[1]) <= main[3] / 8,
                                f"the dialog {title!r} at {shown}, its middle {offset} from "
                                f"that of the main window at {main}")
                self.desktop.key("Escape")
                self.desktop.wait_no_window(title)

    def test_message_field_stands_as_a_gtk_text_field(self):
        """Beside a GTK program's text field on the same desktop, the empty message field has
        the ground that the desktop gives that field."""
        program = self.start()
        self.desktop.wait_centred(program.window, "the main window")
        gtk = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__),
                                                             "gtk_text_field.py"), "GTK-Feld"],
                               env=dict(self.desktop.env, GDK_BACKEND="x11"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(gtk.wait)
        self.addCleanup(gtk.terminate)
        gtk_window = self.desktop.wait_window("GTK-Feld")

        def apart():
            one, other = (self.desktop.outer_geometry(window)
                          for window in (gtk_window, program.window))
            return (one[0] + one[2] <= other[0] or other[0] + other[2] <= one[0]
                    or one[1] + one[3] <= other[1] or other[1] + other[3] <= one[1])
        self.desktop.run("xdotool", "windowmove", gtk_window, "10", "10")
        wait_until(apart, what="the GTK window moved beside the main window")

        def middle(box):
            left, top, width, height = box
            return self.desktop.pixels((left + width // 2, top + height // 2, 1, 1))[0][0]
        field = program.screen_box("Textfeld", "text")
        gtk_field = lambda: middle(self.desktop.client_geometry(gtk_window))
        # The field's middle lies below its first line and the caret.
        wait_until(lambda: middle(field) == gtk_field(),
                   what=lambda: f"the message field's ground {middle(field)} as the GTK text "
                                f"field's {gtk_field()}")

    def test_menu_bar_and_menus_share_the_desktops_font(self):
        # The desktop's font, as GNOME's settings give it to GTK, and Qt's GTK theme to the
        # program: large enough that no caption in the window's own font could match it.
        settings = os.path.join(self.desktop.home, ".config", "gtk-3.0")
        os.makedirs(settings, exist_ok=True)
        self.addCleanup(shutil.rmtree, settings)
        with open(os.path.join(settings, "settings.ini"), "w") as ini:
            ini.write("[Settings]\ngtk-font-name=DejaVu Serif 14\n")
        program = self.start()
        caption = program.screen_box("Bearbeiten", "menu item")
        # Opened from the keyboard, the menu bar and the menu both underline their mnemonics.
        self.desktop.key("alt+d")
        item = wait_until(lambda: program.find("Beenden", "menu item").queryComponent()
                          .getExtents(0).width > 0 and program.screen_box("Beenden", "menu item"),
                          what="the open menu Datei")

        def ink_height(box):
            # The text is dark; the menu's border and the separator are lighter greys.
            found = ink_box(self.desktop.pixels(box), lambda colour, _: sum(colour) / 3 < 110)
            return found and found[3]
        # "Bearbeiten" and "Beenden" each reach from an ascender (b, d) to the underline of a
        # mnemonic: in one font they are equally high.
        heights = wait_until(lambda: (ink_height(caption), ink_height(item))
                             if all((ink_height(caption), ink_height(item))) else None,
                             what="the caption and the item drawn")
        self.assertEqual(heights[0], heights[1],
                         f"the caption Bearbeiten and the item Beenden, {heights} pixels high")
        self.assertGreater(heights[0], WINDOW_FONT_PIXELS, "the caption in the desktop's font")
        self.desktop.key("Escape")


class ScaledGnome(unittest.TestCase):
    """mutter's scale 2: GNOME's settings daemon gives X programs an Xft.dpi of 192."""

    def test_window_and_pictures_drawn_at_twice_their_size(self):
        desktop = GnomeOnWayland(scale=2)
        self.addCleanup(desktop.close)
        desktop.run("xrdb", "-merge", input="Xft.dpi: 192\n")
        program = Program(desktop, accessible=False)
        self.addCleanup(program.close)
        left, top, width, height = desktop.client_geometry(program.window)
        designed_width, designed_height = DESIGNED_CLIENT_SIZE
        self.assertEqual(width, 2 * designed_width)
        menu_bar = height - 2 * designed_height
        self.assertTrue(20 <= menu_bar <= 80 and menu_bar % 2 == 0,
                        f"a menu bar {menu_bar} pixels high at scale 2")
        x, y, side, _ = EXIT_BUTTON
        box = (left + 2 * x, top + menu_bar + 2 * y, 2 * side, 2 * side)

        def red_part():
            found = ink_box(desktop.pixels(box), lambda colour, _: colour[0] > 200
                            and colour[1] < 60 and colour[2] < 60)
            return found and found[2:]
        drawn = wait_until(red_part, what="the exit button's picture drawn")
        # Smoothed as it is scaled, the picture's outermost red pixels blend with its edges.
        self.assertTrue(all(abs(size - 2 * designed) <= 2
                            for size, designed in zip(drawn, EXIT_PICTURE_RED)),
                        f"the red of the exit button's picture, {drawn} pixels at scale 2 and "
                        f"{EXIT_PICTURE_RED} in the picture")


if __name__ == "__main__":
    unittest.main()
