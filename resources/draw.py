#!/usr/bin/python3
"""Draws every picture Kesta-SMS shows: the toolbar button bitmaps (*1.bmp), the
OK-button glyphs (helpok.bmp, aboutok.bmp), the About picture (about.jpg) and the
desktop icons (icons/vivuradu.svg and icons/hicolor/*/apps/vivuradu.png), whose
32 x 32 picture is the window icon too.

Run it from the repository root when a picture has to change:

    /usr/bin/python3 resources/draw.py

It needs Debian's python3-pil and cjpeg (libjpeg-turbo-progs) and writes the same
bytes on every run. The build only embeds the results; it never runs this script.

Button bitmaps follow one rule: the colour of the bottom-left pixel is the
transparent colour, so that colour may appear only where the button face should
show through. BMP files are written here byte by byte so that their bit depths
are exactly the ones the program expects.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))

# --------------------------------------------------------------------------
# Colours

BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
GREEN = (0, 128, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
TEAL = (0, 128, 128)
SILVER = (192, 192, 192)
GREY = (128, 128, 128)
RED = (255, 0, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
FUCHSIA = (255, 0, 255)
AQUA = (0, 255, 255)
WHITE = (255, 255, 255)

# The 16 colours every Windows display offers, in their usual order.
VGA16 = [BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER,
         GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE]

OFFWHITE = (254, 254, 254)  # white inside a motif whose transparent colour is white
LIGHTBLUE = (102, 153, 255)
SAVEGREY = (187, 187, 187)


# --------------------------------------------------------------------------
# File writers


def _rows_bottom_up(img, bits, index_of):
    """Packs the pixels of img into BMP rows, bottom row first, each padded to 4 bytes."""
    w, h = img.size
    px = img.load()
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        if bits == 24:
            for x in range(w):
                r, g, b = px[x, y][:3]
                row += bytes((b, g, r))
        elif bits == 8:
            for x in range(w):
                row.append(index_of(px[x, y][:3]))
        elif bits == 4:
            for x in range(0, w, 2):
                hi = index_of(px[x, y][:3])
                lo = index_of(px[x + 1, y][:3]) if x + 1 < w else 0
                row.append((hi << 4) | lo)
        while len(row) % 4:
            row.append(0)
        out += row
    return bytes(out)


def _palette_lookup(img, palette):
    table = {c: i for i, c in enumerate(palette)}

    def index_of(c):
        if c not in table:
            raise ValueError("colour %r is not in the palette" % (c,))
        return table[c]

    used = {c[:3] for c in img.getdata()}
    for c in used:
        index_of(c)
    return index_of


def _info_header(w, h, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image_size, 0, 0, colours, 0)


def _palette_bytes(palette):
    return b"".join(bytes((b, g, r, 0)) for r, g, b in palette)


def write_bmp(name, img, bits, transparent, palette=None):
    """Writes img as an uncompressed Windows BMP with the given bit depth.

    For 4 and 8 bits the palette is either given or made of the colours img uses.
    The bottom-left pixel has to be the transparent colour."""
    img = img.convert("RGB")
    w, h = img.size
    if img.getpixel((0, h - 1)) != transparent:
        raise ValueError("%s: the bottom-left pixel is not the transparent colour" % name)
    if bits == 24:
        palette, index_of = [], None
    else:
        if palette is None:
            palette = sorted({c for c in img.getdata()})
        size = 1 << bits
        if len(palette) > size:
            raise ValueError("%s uses %d colours, more than %d" % (name, len(palette), size))
        palette = list(palette) + [BLACK] * (size - len(palette))
        index_of = _palette_lookup(img, palette)
    pixels = _rows_bottom_up(img, bits, index_of)
    pal = _palette_bytes(palette)
    offset = 14 + 40 + len(pal)
    data = (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
            + _info_header(w, h, bits, len(pixels), len(palette) if palette else 0)
            + pal + pixels)
    _write(name, data)


def _write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# --------------------------------------------------------------------------
# Drawing helpers


def canvas(w, h, bg):
    img = Image.new("RGB", (w, h), bg)
    return img, ImageDraw.Draw(img)


def grow(mask, pixels):
    for _ in range(pixels):
        mask = mask.filter(ImageFilter.MaxFilter(3))
    return mask


def shifted(mask, dx, dy):
    out = Image.new("L", mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def paint(img, mask, colour):
    img.paste(colour, (0, 0), mask)


def arc_points(cx, cy, rx, ry, a0, a1, steps=64):
    """Points on an ellipse from angle a0 to a1 (degrees, y downwards)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def arrow_polygon(x0, y0, x1, y1, shaft, head, head_len):
    """An arrow from (x0, y0) to the tip (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy, ux
    bx, by = x1 - ux * head_len, y1 - uy * head_len
    s, hd = shaft / 2, head / 2
    return [(x0 + nx * s, y0 + ny * s), (bx + nx * s, by + ny * s),
            (bx + nx * hd, by + ny * hd), (x1, y1),
            (bx - nx * hd, by - ny * hd), (bx - nx * s, by - ny * s),
            (x0 - nx * s, y0 - ny * s)]


def polygon_mask(size, pts):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    return m


def outlined(img, shape, fill, outline=BLACK, width=1):
    """Paints shape (an L mask) in fill with an outline around it."""
    paint(img, grow(shape, width), outline)
    paint(img, shape, fill)


# --------------------------------------------------------------------------
# Toolbar buttons


def open1():
    img, d = canvas(28, 28, WHITE)
    # folder: the back wall with its tab, then the front flap tilted open
    back = Image.new("L", img.size, 0)
    bd = ImageDraw.Draw(back)
    bd.rectangle((2, 13, 20, 25), fill=255)
    bd.polygon([(3, 13), (4, 11), (9, 11), (10, 13)], fill=255)
    outlined(img, back, OLIVE)
    front = polygon_mask(img.size, [(2, 25), (7, 17), (26, 17), (21, 25)])
    paint(img, grow(front, 1), BLACK)
    paint(img, front, YELLOW)
    # blue arrow arching over the folder from left to right
    arc = arc_points(13.5, 12.0, 9.5, 8.5, 195, 320, 40)
    d.line(arc, fill=BLUE, width=2)
    (px, py), (ex, ey) = arc[-2], arc[-1]
    n = math.hypot(ex - px, ey - py)
    ux, uy = (ex - px) / n, (ey - py) / n
    d.polygon([(ex + ux * 4.5, ey + uy * 4.5),
               (ex - uy * 3.5 - ux, ey + ux * 3.5 - uy),
               (ex + uy * 3.5 - ux, ey - ux * 3.5 - uy)], fill=BLUE)
    return img


def save1():
    img, d = canvas(25, 25, SAVEGREY)
    d.polygon([(1, 1), (21, 1), (23, 3), (23, 23), (1, 23)], fill=BLACK)
    # label with two lines of writing
    d.rectangle((5, 1, 19, 10), fill=WHITE)
    d.line((7, 4, 17, 4), fill=NAVY)
    d.line((7, 7, 17, 7), fill=NAVY)
    # checkered strips on both sides
    for y in range(3, 14):
        for x in (2, 3, 21, 22):
            d.point((x, y), fill=AQUA if (x + y) % 2 else WHITE)
    # metal shutter with its window
    d.rectangle((6, 15, 18, 23), fill=SAVEGREY)
    d.rectangle((13, 17, 15, 21), fill=AQUA)
    return img


def mailbox(img, flag_up):
    """A mailbox on a post, its open front facing the lower left."""
    d = ImageDraw.Draw(img)
    size = img.size

    def arch(x0, x1, ys, yb):
        r = (x1 - x0) / 2
        return [(x0, yb), (x0, ys)] + arc_points(x0 + r, ys, r, r, 180, 360, 24) + [(x1, yb)]

    fx0, fx1, fys, fyb = 9, 20, 16, 23
    dx, dy = 9, -7
    front = arch(fx0, fx1, fys, fyb)
    back = [(x + dx, y + dy) for x, y in front]
    # post
    d.rectangle((20, 18, 22, 31), fill=BLACK)
    d.line((21, 18, 21, 30), fill=GREY)
    # body: hull of the two arches
    hull = Image.new("L", size, 0)
    hd = ImageDraw.Draw(hull)
    for i in range(len(front) - 1):
        hd.polygon([front[i], front[i + 1], back[i + 1], back[i]], fill=255)
    hd.polygon(front, fill=255)
    hd.polygon(back, fill=255)
    paint(img, grow(hull, 1), BLACK)
    paint(img, hull, (160, 160, 160))
    # lighter top, shaded side
    d.line([(fx0 + 1.5 + dx * t / 8, fys - 3 + dy * t / 8) for t in (1, 7)], fill=(224, 224, 224))
    d.line([(fx0 + 5.5 + dx * t / 8, fys - 5.5 + dy * t / 8) for t in (1, 7)], fill=(224, 224, 224))
    side = [(fx1 + 1, fyb), (fx1 + 1 + dx, fyb + dy), (fx1 + dx, fys + dy + 1), (fx1 + 1, fys)]
    d.polygon(side, fill=GREY)
    # open front: black edge, silver rim, dark inside
    paint(img, polygon_mask(size, front), BLACK)
    paint(img, polygon_mask(size, arch(fx0 + 1, fx1 - 1, fys, fyb)), (208, 208, 208))
    paint(img, polygon_mask(size, arch(fx0 + 2, fx1 - 2, fys + 1, fyb - 1)), (48, 48, 48))
    # the flag on the side
    if flag_up:
        d.rectangle((25, 3, 26, 15), fill=BLACK)
        d.rectangle((25, 1, 30, 6), fill=BLACK)
        d.rectangle((26, 2, 29, 5), fill=RED)
        d.line((26, 6, 26, 14), fill=RED)
    else:
        d.rectangle((23, 13, 28, 15), fill=BLACK)
        d.rectangle((24, 14, 27, 14), fill=RED)
    return img


def copy1():
    img, d = canvas(32, 32, WHITE)
    mailbox(img, False)
    arrow = polygon_mask(img.size, arrow_polygon(2.5, 29.0, 14.5, 17.5, 4, 10, 6))
    outlined(img, arrow, TEAL)
    return img


def insert1():
    img, d = canvas(32, 32, WHITE)
    mailbox(img, True)
    arrow = polygon_mask(img.size, arrow_polygon(13.5, 18.5, 2.5, 29.0, 4, 10, 6))
    outlined(img, arrow, RED)
    return img


def cut1():
    img, d = canvas(32, 32, WHITE)
    pivot = (16.0, 17.0)

    def blade(tip, end):
        """A blade from its tip through the pivot to the shank below it."""
        tx, ty = tip
        n = math.hypot(pivot[0] - tx, pivot[1] - ty)
        nx, ny = -(pivot[1] - ty) / n, (pivot[0] - tx) / n
        px, py = pivot
        ex, ey = end
        return [(tx - nx * 0.6, ty - ny * 0.6), (tx + nx * 0.6, ty + ny * 0.6),
                (px + nx * 1.8, py + ny * 1.8), (ex + nx * 1.3, ey + ny * 1.3),
                (ex - nx * 1.3, ey - ny * 1.3), (px - nx * 1.8, py - ny * 1.8)]

    # finger rings, joined to the blades by short shanks
    for cx in (10.5, 21.5):
        d.ellipse((cx - 4.5, 22, cx + 4.5, 31), outline=NAVY, width=2)
        d.arc((cx - 3.5, 23, cx + 3.5, 30), 160, 260, fill=LIGHTBLUE, width=1)
        d.arc((cx - 4.5, 22, cx + 4.5, 31), 200, 240, fill=LIGHTBLUE, width=1)
    d.polygon([(14, 20), (18, 20), (21, 23), (18, 23), (16, 21), (14, 23), (11, 23)], fill=NAVY)
    for tip, end in (((10.5, 0.5), (18.0, 21.0)), ((21.5, 0.5), (14.0, 21.0))):
        d.polygon(blade(tip, end), fill=BLACK)
    # ground edges facing each other
    d.line((12, 3, 15, 13), fill=GREY)
    d.line((20, 3, 17, 13), fill=GREY)
    d.point((16, 17), fill=SILVER)
    return img


def del1():
    paper = OFFWHITE
    palette = VGA16[:13] + [paper] + VGA16[14:]  # the paper takes fuchsia's place
    img, d = canvas(32, 32, WHITE)
    sheet = [(6, 2), (25, 2), (25, 24), (20, 29), (6, 29)]
    d.polygon(sheet, fill=paper, outline=BLACK)
    for i, y in enumerate(range(6, 24, 3)):
        d.line((9, y, 22 - (i % 3) * 3, y), fill=BLUE)
    d.polygon([(20, 24), (25, 24), (20, 29)], fill=SILVER, outline=BLACK)
    d.line((21, 25, 21, 26), fill=GREY)
    # a big red X with its shadow
    for colour, o in ((GREY, 2), (RED, 0)):
        d.line((3 + o, 4 + o, 27 + o, 28 + o), fill=colour, width=4)
        d.line((27 + o, 4 + o, 3 + o, 28 + o), fill=colour, width=4)
    return img, palette


def help1():
    img, d = canvas(32, 32, WHITE)
    shape = Image.new("L", img.size, 0)
    cx, cy = 15.5, 10.0
    for y in range(32):
        for x in range(32):
            px, py = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(px, py)
            a = math.degrees(math.atan2(py, px))
            hook = 3.6 <= r <= 8.0 and (a <= 80 or a >= 170)
            stem = 13.5 <= x + 0.5 <= 18.5 and cy + 4 <= y + 0.5 <= 21.5
            dot = 13.5 <= x + 0.5 <= 18.5 and 24.0 <= y + 0.5 <= 29.0
            if hook or stem or dot:
                shape.putpixel((x, y), 255)
    edge = grow(shape, 1)
    paint(img, shifted(edge, 2, 2), GREY)
    paint(img, edge, BLACK)
    paint(img, shape, LIGHTBLUE)
    return img


def info1():
    img, d = canvas(32, 32, WHITE)
    shape = Image.new("L", img.size, 0)
    sd = ImageDraw.Draw(shape)
    sd.rectangle((13, 2, 19, 8), fill=255)  # square dot
    sd.rectangle((13, 11, 19, 29), fill=255)  # stem
    sd.rectangle((9, 11, 13, 13), fill=255)  # serif
    sd.rectangle((9, 27, 23, 29), fill=255)  # foot
    x0, x1 = 9, 23
    dark, light = (0, 0, 64), LIGHTBLUE
    for x in range(x0, x1 + 1):
        t = (x - x0) / (x1 - x0)
        c = tuple(round(a + (b - a) * t) for a, b in zip(dark, light))
        col = Image.new("L", img.size, 0)
        col.paste(shape.crop((x, 0, x + 1, 32)), (x, 0))
        paint(img, col, c)
    return img


def exit1():
    img, d = canvas(32, 32, WHITE)
    cross = Image.new("L", img.size, 0)
    cd = ImageDraw.Draw(cross)
    cd.line((5, 5, 25, 25), fill=255, width=6)
    cd.line((25, 5, 5, 25), fill=255, width=6)
    edge = grow(cross, 1)
    paint(img, shifted(edge, 2, 2), GREY)
    paint(img, edge, MAROON)
    paint(img, cross, RED)
    return img


# --------------------------------------------------------------------------
# OK-button glyphs


def glyph(rows, colours):
    h, w = len(rows), len(rows[0])
    img = Image.new("RGB", (w, h))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            img.putpixel((x, y), colours[ch])
    return img


HELPOK = [
    "................",
    "................",
    "..............r.",
    ".............rrk",
    "............rrk.",
    "...........rrk..",
    "..........rrk...",
    "..r......rrk....",
    "..rr....rrk.....",
    "...rr..rrk......",
    "....rrrrk.......",
    ".....rrk........",
    "......k.........",
    "................",
    "................",
    "................",
]

ABOUTOK = [
    "..................",
    "..................",
    "..............l...",
    ".............lgn..",
    "............lggn..",
    "...........lggn...",
    "..l.......lggn....",
    ".lgl.....lggn.....",
    ".lggl...lggn......",
    "..nggl.lggn.......",
    "...nggllggn.......",
    "....ngggggn.......",
    ".....ngggn........",
    "......ngn.........",
    ".......n..........",
    "..................",
    "..................",
    "..................",
]


def helpok():
    bg = PURPLE
    on = glyph(HELPOK, {".": bg, "r": RED, "k": BLACK})
    off = glyph(HELPOK, {".": bg, "r": GREY, "k": WHITE})
    img = Image.new("RGB", (32, 16), bg)
    img.paste(on, (0, 0))
    img.paste(off, (16, 0))
    return img


def aboutok():
    bg = OLIVE
    on = glyph(ABOUTOK, {".": bg, "g": GREEN, "l": LIME, "n": NAVY})
    off = glyph(ABOUTOK, {".": bg, "g": bg, "l": WHITE, "n": GREY})
    img = Image.new("RGB", (36, 18), bg)
    img.paste(on, (0, 0))
    img.paste(off, (18, 0))
    return img


# --------------------------------------------------------------------------
# Window icon


def mainicon():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # telephone
    d.rectangle((21, 0, 22, 3), fill=BLACK)  # antenna
    d.rectangle((19, 3, 31, 31), fill=BLACK)
    for y in range(4, 31):
        for x in range(20, 31):
            d.point((x, y), fill=GREY if (x + y) % 2 == 0 and y % 2 == 0 else SILVER)
    d.rectangle((21, 5, 29, 11), fill=BLACK)
    d.rectangle((22, 6, 28, 10), fill=TEAL)
    for row in range(4):
        for col in range(3):
            x, y = 21 + col * 3, 14 + row * 3
            d.rectangle((x, y, x + 1, y + 1), fill=NAVY)
    d.rectangle((21, 27, 23, 28), fill=LIME)
    d.rectangle((27, 27, 29, 28), fill=LIME)
    # pen: grey cap, yellow barrel, grey point resting on the telephone
    pen = polygon_mask(img.size, [(0, 3), (3, 0), (20, 17), (23, 24), (17, 20)])
    d.bitmap((0, 0), grow(pen, 1), fill=BLACK)
    d.bitmap((0, 0), pen, fill=YELLOW)
    cap = Image.new("L", img.size, 0)
    cap.paste(pen.crop((0, 0, 6, 6)), (0, 0))
    d.bitmap((0, 0), cap, fill=GREY)
    d.line((1, 3, 3, 1), fill=SILVER)
    d.line((6, 5, 5, 6), fill=BLACK)
    point = polygon_mask(img.size, [(18, 17), (20, 17), (23, 24), (17, 20)])
    d.bitmap((0, 0), point, fill=SILVER)
    d.line((18, 18, 22, 23), fill=GREY)
    d.point((23, 24), fill=BLACK)
    d.point((22, 23), fill=BLACK)
    return img


# --------------------------------------------------------------------------
# Desktop icons: the window icon's motif as shapes on a 32 x 32 grid, written
# as SVG and rendered at the usual sizes


class Shape:
    def __init__(self, kind, args, fill, stroke=None, width=0.0):
        self.kind, self.args, self.fill, self.stroke, self.width = kind, args, fill, stroke, width

    def points(self):
        if self.kind == "poly":
            return list(self.args)
        if self.kind == "circle":
            cx, cy, r = self.args
            return arc_points(cx, cy, r, r, 0, 360, 32)[:-1]
        x, y, w, h, r = self.args
        pts = []
        for cx, cy, a in ((x + w - r, y + r, 270), (x + w - r, y + h - r, 0),
                          (x + r, y + h - r, 90), (x + r, y + r, 180)):
            pts += arc_points(cx, cy, r, r, a, a + 90, 8)
        return pts

    def svg(self):
        paint_attrs = 'fill="%s"' % hex_colour(self.fill)
        if self.stroke:
            paint_attrs += ' stroke="%s" stroke-width="%g" stroke-linejoin="round"' % (
                hex_colour(self.stroke), self.width)
        else:
            paint_attrs += ' stroke="none"'
        if self.kind == "poly":
            pts = " ".join("%g,%g" % p for p in self.args)
            return '<polygon points="%s" %s/>' % (pts, paint_attrs)
        if self.kind == "circle":
            return '<circle cx="%g" cy="%g" r="%g" %s/>' % (*self.args, paint_attrs)
        x, y, w, h, r = self.args
        return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (
            x, y, w, h, r, paint_attrs)


def hex_colour(c):
    return "#%02x%02x%02x" % c


def icon_shapes():
    shapes = [
        Shape("rect", (20.2, 0.4, 2.0, 4.0, 0.8), BLACK),  # antenna
        Shape("rect", (19.0, 3.0, 12.4, 28.4, 2.0), SILVER, BLACK, 1.0),  # body
    ]
    for y in range(5, 30, 2):
        for x in range(20, 30, 2):
            shapes.append(Shape("circle", (x + 1 + (y // 2 % 2), y + 0.5, 0.4), GREY))
    shapes.append(Shape("rect", (21.5, 5.5, 7.5, 5.5, 0.6), TEAL, BLACK, 1.0))  # display
    for row in range(4):
        for col in range(3):
            shapes.append(Shape("rect", (21.0 + col * 3, 14.0 + row * 3, 2.0, 2.0, 0.4), NAVY))
    shapes.append(Shape("rect", (21.0, 27.0, 3.0, 2.0, 0.4), LIME))
    shapes.append(Shape("rect", (27.0, 27.0, 3.0, 2.0, 0.4), LIME))
    # pen lying from the upper left down onto the telephone
    shapes += [
        Shape("poly", ((18.0, 16.0), (21.0, 19.0), (23.8, 24.8), (18.0, 22.0)), SILVER, BLACK, 0.8),
        Shape("poly", ((22.4, 22.4), (23.8, 24.8), (21.2, 23.6)), BLACK),
        Shape("poly", ((1.0, 4.0), (4.0, 1.0), (21.0, 18.0), (18.0, 21.0)), YELLOW, BLACK, 1.0),
        Shape("poly", ((0.8, 3.2), (3.2, 0.8), (7.5, 5.1), (5.1, 7.5)), GREY, BLACK, 1.0),
        Shape("poly", ((5.5, 4.0), (8.0, 6.5), (7.2, 7.3), (4.7, 4.8)), GREY, BLACK, 0.5),
    ]
    return shapes


def icon_svg(shapes):
    body = "\n".join("  " + s.svg() for s in shapes)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 32 32">\n%s\n</svg>\n' % body).encode()


def icon_png(shapes, size):
    ss = 8
    scale = size * ss / 32.0
    img = Image.new("RGBA", (size * ss, size * ss), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for s in shapes:
        pts = [(x * scale, y * scale) for x, y in s.points()]
        d.polygon(pts, fill=s.fill)
        if s.stroke:
            w = max(1, round(s.width * scale))
            d.line(pts + [pts[0], pts[1]], fill=s.stroke, width=w, joint="curve")
    return img.resize((size, size), Image.BOX)


# The motif redrawn by hand for 16 x 16, where a scaled-down drawing turns to mush.
ICON16 = [
    "kkk.......k.....",
    "kggk......k.....",
    ".kggk....kkkkkkk",
    "..kyyk...ktttttk",
    "...kyyk..ktttttk",
    "....kyyk.ktttttk",
    ".....kyykksgsgsk",
    "......kyyknsnsnk",
    ".......ksskgsgsk",
    "........kggknsnk",
    ".........kkkgsgk",
    ".........knsnsnk",
    ".........ksgsgsk",
    ".........kllsllk",
    ".........kgsgsgk",
    ".........kkkkkkk",
]


def icon16():
    colours = {".": (0, 0, 0, 0), "k": BLACK, "g": GREY, "s": SILVER, "y": YELLOW,
               "t": TEAL, "n": NAVY, "l": LIME}
    img = Image.new("RGBA", (16, 16))
    for y, row in enumerate(ICON16):
        for x, ch in enumerate(row):
            c = colours[ch]
            img.putpixel((x, y), c if len(c) == 4 else c + (255,))
    return img


def write_png(name, img):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=False)


# --------------------------------------------------------------------------
# About picture


def about():
    ss = 8
    img = Image.new("RGB", (48 * ss, 48 * ss), WHITE)
    d = ImageDraw.Draw(img)

    def box(x0, y0, x1, y1):
        return (x0 * ss, y0 * ss, x1 * ss, y1 * ss)

    def pts(*p):
        return [(x * ss, y * ss) for x, y in p]

    # telephone
    d.rounded_rectangle(box(25, 2, 43, 46), radius=3 * ss, fill=(128, 0, 0))
    face = Image.new("L", img.size, 0)
    ImageDraw.Draw(face).rounded_rectangle(box(26.2, 3.2, 41.8, 44.8), radius=2.2 * ss, fill=255)
    shade = Image.new("RGB", img.size)
    for x in range(26 * ss, 42 * ss):
        t = (x - 26 * ss) / (16 * ss)
        v = round(228 - 60 * t)
        ImageDraw.Draw(shade).line((x, 0, x, 48 * ss), fill=(v, v, v + 4))
    img.paste(shade, (0, 0), face)
    d.rectangle(box(28, 6, 40, 14), fill=(96, 96, 96))
    d.rectangle(box(29, 7, 39, 13), fill=(150, 176, 140))
    for row in range(4):
        for col in range(3):
            x, y = 28.5 + col * 4, 18 + row * 4
            d.rounded_rectangle(box(x, y, x + 3, y + 2.6), radius=0.6 * ss, fill=(16, 24, 120))
    d.rounded_rectangle(box(28, 35.5, 40, 42.5), radius=1.5 * ss, fill=(0, 150, 60))
    # marker pen lying across the telephone's left side
    barrel = pts((3, 9), (8, 4), (34, 30), (29, 35))
    d.polygon(barrel, fill=BLACK)
    d.polygon(pts((3.9, 9), (8, 4.9), (33.1, 30), (29, 34.1)), fill=(250, 220, 0))
    d.line(pts((6, 7.2), (30, 31.2)), fill=(255, 245, 150), width=ss)
    d.polygon(pts((26, 32), (31, 27), (39, 35), (34, 40)), fill=BLACK)
    d.polygon(pts((26.9, 32), (31, 27.9), (38.1, 35), (34, 39.1)), fill=(150, 150, 150))
    d.line(pts((29, 31), (35, 37)), fill=(200, 200, 200), width=ss)
    img = img.resize((48, 48), Image.BOX)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "about.ppm")
        img.save(src)
        jpeg = subprocess.run(["cjpeg", "-progressive", "-sample", "2x2,1x1,1x1",
                               "-quality", "99", src], check=True, capture_output=True).stdout
    _write("about.jpg", jpeg)
    return img


def main():
    write_bmp("open1.bmp", open1(), 4, WHITE, VGA16)
    write_bmp("save1.bmp", save1(), 8, SAVEGREY)
    write_bmp("copy1.bmp", copy1(), 8, WHITE)
    write_bmp("insert1.bmp", insert1(), 8, WHITE)
    write_bmp("cut1.bmp", cut1(), 24, WHITE)
    sheet, palette = del1()
    write_bmp("del1.bmp", sheet, 4, WHITE, palette)
    write_bmp("help1.bmp", help1(), 8, WHITE)
    write_bmp("info1.bmp", info1(), 24, WHITE)
    write_bmp("exit1.bmp", exit1(), 8, WHITE)
    write_bmp("helpok.bmp", helpok(), 4, PURPLE, VGA16)
    write_bmp("aboutok.bmp", aboutok(), 4, OLIVE, VGA16)
    icon = mainicon()
    shapes = icon_shapes()
    _write("icons/vivuradu.svg", icon_svg(shapes))
    write_png("icons/hicolor/16x16/apps/vivuradu.png", icon16())
    write_png("icons/hicolor/32x32/apps/vivuradu.png", icon)
    for size in (48, 64, 128, 256):
        write_png("icons/hicolor/%dx%d/apps/vivuradu.png" % (size, size), icon_png(shapes, size))
    about()


if __name__ == "__main__":
    sys.exit(main())
