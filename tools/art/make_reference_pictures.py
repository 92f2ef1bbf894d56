#!/usr/bin/python3
"""Draws the pictures of the demo set's reference of signs and markings.

Reads content/demo/signs/signs.json and content/demo/markup/markup.json and
draws, for every entry, the PNG file its "image" field names (a path such as
"./images/signs/3_24.png", relative to content/demo/). Signs are drawn alone
on white, 480 pixels on their longer side; markings as the stretch of road
the question pictures show them on, 480 pixels wide. Both are drawn at twice
that size and reduced with an area filter, with the drawers of the question
pictures (demo_draw.py, make_demo_pictures.py).

Usage: make_reference_pictures.py [--root DIR] [--only NUMBER[,NUMBER...]] [--check]
  --check: draw nothing; exit 1 if an entry has no drawer or no picture file.
"""

import argparse
import json
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo_draw import SS, WHITE, draw_sign, sign_extent  # noqa: E402
import make_demo_pictures as pictures  # noqa: E402

SIZE = 480
MARGIN = 12


def entries(path):
    """(number, image path) of every entry of a reference file, groups in order."""
    with open(path, encoding="utf-8") as f:
        groups = json.load(f)
    return [(number, item["image"]) for items in groups.values() for number, item in items.items()]


def sign_width(code):
    """Half-width of a sign's outline in units of its r."""
    if code == "2.4" or sign_extent(code) == (-0.96, 0.86):
        return 1.06  # a triangle is wider than it is high
    if code == "5.15.2":
        return 0.6
    if code in {"7.1", "7.3", "7.11", "8.13"}:
        return 0.8
    return 1.0


def sign_picture(code):
    top, bottom = sign_extent(code)
    half_w = sign_width(code)
    half_h = (bottom - top) / 2
    r = (SIZE / 2 - MARGIN) / max(half_w, half_h)
    w = int(round(2 * half_w * r + 2 * MARGIN))
    h = int(round(2 * half_h * r + 2 * MARGIN))
    img = Image.new("RGB", (w * SS, h * SS), WHITE)
    d = ImageDraw.Draw(img)
    cy = MARGIN - top * r
    draw_sign(d, code, SS * w / 2, SS * cy, SS * r)
    return img


def marking_picture(kind):
    return pictures.scene_picture(*pictures.marking(kind))


def has_marking_drawer(kind):
    """Whether the road drawer knows `kind` (for others it returns a bare road)."""
    return pictures.marking(kind)[0] != pictures.marking("")[0]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..", "content", "demo")))
    ap.add_argument("--only", default="")
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    jobs = []
    for number, image in entries(os.path.join(args.root, "signs", "signs.json")):
        jobs.append((number, image, lambda c=number: sign_picture(c)))
    for number, image in entries(os.path.join(args.root, "markup", "markup.json")):
        make = (lambda k=number: marking_picture(k)) if has_marking_drawer(number) else None
        jobs.append((number, image, make))
    faults = []
    written = 0
    for number, image, make in jobs:
        if only and number not in only:
            continue
        if not image.startswith("./images/") or not image.endswith(".png"):
            faults.append(f"{number}: picture {image!r} must be a PNG under ./images/")
            continue
        path = os.path.join(args.root, image[2:])
        if args.check:
            if not os.path.isfile(path):
                faults.append(f"{number}: {image} does not exist")
            continue
        if make is None:
            faults.append(f"{number}: no drawer for this marking")
            continue
        try:
            big = make()
        except KeyError:
            faults.append(f"{number}: no drawer for this sign")
            continue
        img = big.resize((big.width // SS, big.height // SS), Image.BOX)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        img.quantize(colors=64, method=Image.Quantize.MEDIANCUT).save(path, "PNG", optimize=True)
        written += 1
    for f in faults:
        print("error: " + f, file=sys.stderr)
    if not args.check:
        print(f"{written} pictures written under {os.path.join(args.root, 'images')}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
