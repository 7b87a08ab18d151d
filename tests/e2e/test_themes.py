"""The main window's own text colours read well under a light and a dark desktop theme.

The label "Zeichanzahl:" and the counter's number are measured on a screenshot: the colour of
their text against the colour around it must reach a contrast of 4.5 : 1. The dark theme is
GNOME's Adwaita-dark through Qt's GTK platform theme, as many users run it.
"""

import os
import unittest

from harness import Desktop, Program, wait_until

READABLE_CONTRAST = 4.5
DESIGNED_CLIENT_HEIGHT = 433
# Client coordinates of the label and of the counter's inside (without its border).
LABEL = (16, 398, 74, 13)
COUNTER_INSIDE = (100, 396, 57, 20)
THEMES = {
    "light default": {},
    "Adwaita dark through GTK": {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"},
}


def luminance(colour):
    def linear(channel):
        channel /= 255
        return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(c) for c in colour)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    darker, lighter = sorted((luminance(first), luminance(second)))
    return (lighter + 0.05) / (darker + 0.05)


class Themes(unittest.TestCase):
    def test_label_and_counter_readable(self):
        for theme, environment in THEMES.items():
            with self.subTest(theme):
                desktop = Desktop(window_manager="openbox", environment=environment)
                self.addCleanup(desktop.close)
                program = Program(desktop, accessible=False)
                self.addCleanup(program.close)
                desktop.type("Hallo")
                for name, box in (("the label", LABEL), ("the counter", COUNTER_INSIDE)):
                    # A box of one colour is one the program has not yet drawn.
                    ratio = wait_until(lambda: self.text_contrast(desktop, program.window, box),
                                       what=f"{name} drawn under {theme}")
                    self.assertGreaterEqual(ratio, READABLE_CONTRAST,
                                            f"{name} under {theme}: {ratio:.2f} : 1")

    def text_contrast(self, desktop, window, box):
        """The contrast of the text in a box of the client area against its background: the
        background is the box's most common colour, the text its colour that stands out most.
        None while the box holds one colour only."""
        left, top, _, height = desktop.client_geometry(window)
        menu_bar = height - DESIGNED_CLIENT_HEIGHT
        x, y, width, box_height = box
        path = os.path.join(desktop.home, "box.txt")
        whole = os.path.join(desktop.home, "screen.png")
        desktop.screenshot(whole)
        desktop.run("convert", whole, "-crop",
                    f"{width}x{box_height}+{left + x}+{top + menu_bar + y}", "+repage",
                    "-depth", "8", path)
        colours = {}
        with open(path) as pixels:
            for line in pixels:
                if line.startswith("#"):
                    continue
                colour = line.split("(", 1)[1].split(")", 1)[0].split(",")[:3]
                colour = tuple(int(float(c)) for c in colour)
                colours[colour] = colours.get(colour, 0) + 1
        if len(colours) < 2:
            return None
        background = max(colours, key=colours.get)
        return max(contrast(colour, background) for colour in colours)


if __name__ == "__main__":
    unittest.main()
