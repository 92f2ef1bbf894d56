#!/usr/bin/python3
"""Draws the program's icon for the desktop menu from its emblem (the
steering wheel of make_resource_bitmaps.py): PNG files with transparency
at the sizes of the hicolor icon theme, and the same drawing as SVG.

Usage: make_desktop_icons.py [OUTPUT_DIR]   (default: packaging/icons)

Writes vireskalen-N.png for each size N and vireskalen.svg. The build
installs the committed files; it does not run this script.
"""

import math
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_resource_bitmaps as art  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def transparent_canvas(size):
    c = art.Canvas(size, size)
    c.img = Image.new("RGBA", (size * art.SS, size * art.SS), (0, 0, 0, 0))
    c.d = ImageDraw.Draw(c.img)
    return c


def icon(size):
    """The emblem scaled to the icon's size; below 20 pixels the simpler
    wheel of the window icon, which stays legible."""
    c = transparent_canvas(size)
    cx = cy = size / 2
    if size < 20:
        r = size / 2 - 0.5
        c.ellipse((cx - r, cy - r, cx + r, cy + r), fill=art.BLUE)
        ri = r * 0.66
        c.ellipse((cx - ri, cy - ri, cx + ri, cy + ri), fill=art.WHITE)
        c.rect((cx - ri - 0.5, cy - 1.2, cx + ri + 0.5, cy + 1.2), fill=art.BLUE)
        c.rect((cx - 1.2, cy, cx + 1.2, cy + ri + 0.5), fill=art.BLUE)
        rh = r * 0.3
        c.ellipse((cx - rh, cy - rh, cx + rh, cy + rh), fill=art.RED)
    else:
        # The emblem's proportions: wheel radius 54 of 120, red grip arc.
        k = size / 120
        r = 57 * k
        art.steering_wheel(c, cx, cy, r, ring=art.BLUE, spoke=art.LIGHT_BLUE)
        inset = 3 * r / 54
        c.d.arc(c.s((cx - r + inset, cy - r + inset, cx + r - inset, cy + r - inset)), 250, 290,
                fill=art.RED, width=max(1, int(7 * r / 54 * art.SS)))
    return c.img.resize((size, size), Image.BOX)


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg():
    """The large icon's drawing as SVG, on a 120 × 120 canvas."""
    cx = cy = 60
    r = 57
    ri = r * 0.76
    sw = r * 0.2
    rh = r * 0.36
    t = rh * 0.92
    top, left, right = (cx, cy - t), (cx - t * 0.95, cy + t * 0.62), (cx + t * 0.95, cy + t * 0.62)
    inner = [(cx + (p[0] - cx) * 0.55, cy + t * 0.13 + (p[1] - cy) * 0.55) for p in (top, left, right)]
    inset = 3 * r / 54
    ra = r - inset
    width = 7 * r / 54
    # PIL's arc angles run clockwise from three o'clock, as SVG's y axis does.
    a0, a1 = math.radians(250), math.radians(290)
    arc_start = (cx + (ra - width / 2) * math.cos(a0), cy + (ra - width / 2) * math.sin(a0))
    arc_end = (cx + (ra - width / 2) * math.cos(a1), cy + (ra - width / 2) * math.sin(a1))

    def points(ps):
        return " ".join("%.2f,%.2f" % p for p in ps)

    blue, light, red, white = (hex_colour(c) for c in (art.BLUE, art.LIGHT_BLUE, art.RED, art.WHITE))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">
  <title>Вирескален</title>
  <circle cx="{cx}" cy="{cy}" r="{r:.2f}" fill="{blue}"/>
  <circle cx="{cx}" cy="{cy}" r="{ri:.2f}" fill="{white}"/>
  <rect x="{cx - ri - 1:.2f}" y="{cy - sw / 2:.2f}" width="{2 * ri + 2:.2f}" height="{sw:.2f}" fill="{light}"/>
  <polygon points="{points([(cx - sw / 2, cy), (cx + sw / 2, cy), (cx + sw * 0.7, cy + ri + 1), (cx - sw * 0.7, cy + ri + 1)])}" fill="{light}"/>
  <circle cx="{cx}" cy="{cy}" r="{rh:.2f}" fill="{light}"/>
  <polygon points="{points([top, left, right])}" fill="{red}"/>
  <polygon points="{points(inner)}" fill="{white}"/>
  <path d="M {arc_start[0]:.2f},{arc_start[1]:.2f} A {ra - width / 2:.2f} {ra - width / 2:.2f} 0 0 1 {arc_end[0]:.2f},{arc_end[1]:.2f}" fill="none" stroke="{red}" stroke-width="{width:.2f}"/>
</svg>
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "packaging", "icons")
    out_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default)
    os.makedirs(out_dir, exist_ok=True)
    for size in SIZES:
        name = f"vireskalen-{size}.png"
        icon(size).save(os.path.join(out_dir, name), format="PNG", optimize=True)
        print(f"{name}: {size} x {size}")
    with open(os.path.join(out_dir, "vireskalen.svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    print("vireskalen.svg")


if __name__ == "__main__":
    main()
