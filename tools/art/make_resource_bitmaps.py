#!/usr/bin/python3
"""Draws the program's resource bitmaps and writes them as 24-bit BMP files.

Usage: make_resource_bitmaps.py [OUTPUT_DIR]   (default: src/resources/bitmaps)

Beside each bitmap the program draws (the badges, the emblem, the mobile
picture and the scroll arrow) it writes companions drawn from the same
shapes at four and eight times the size, as PNG files (NAME_4x.png,
NAME_8x.png): a window drawn at a higher resolution shows the smallest that
is at least as large as it needs, resampled, instead of the small bitmap
enlarged (four times covers the common factors 2 to 4 at a quarter of the
decoding; eight, the largest factor, the rest). Keyed companions follow the
same rule for the key colour as the small bitmaps.

Every picture is drawn at four times its size and reduced with an area
filter, which gives smooth edges. Pictures that are drawn with a key colour
(magenta, 255 0 255, keyed out by the program) are composed over white first,
so their edges blend towards the white page and not towards magenta; only
pixels that the shape does not touch at all become magenta, and no pixel of
the shape itself is ever exactly magenta.

The build embeds the committed files; it does not run this script.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

SS = 4  # supersampling factor
COMPANION_SCALES = (4, 8)  # 8: the largest factor a window is drawn at
KEY = (255, 0, 255)
WHITE = (255, 255, 255)

BLUE = (28, 78, 160)
LIGHT_BLUE = (60, 120, 205)
RED = (214, 32, 38)
GREEN = (34, 160, 60)
BADGE = (38, 110, 196)

FONT_PATHS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
]


def bold_font(px):
    for path in FONT_PATHS:
        if os.path.exists(path):
            return ImageFont.truetype(path, px)
    try:
        return ImageFont.truetype("DejaVuSans-Bold.ttf", px)
    except OSError:
        sys.exit("DejaVu Sans Bold not found (Debian package fonts-dejavu-core)")


class Canvas:
    """A supersampled RGB picture plus a coverage mask of everything drawn."""

    def __init__(self, w, h, scale=1, background=WHITE):
        # Coordinates stay those of the device-size picture; the output has
        # scale times as many pixels each way, drawn from the same shapes.
        self.w, self.h = w * scale, h * scale
        self.k = SS * scale
        self.img = Image.new("RGB", (w * self.k, h * self.k), background)
        self.mask = Image.new("L", (w * self.k, h * self.k), 0)
        self.d = ImageDraw.Draw(self.img)
        self.m = ImageDraw.Draw(self.mask)

    def s(self, v):
        return [c * self.k for c in v] if isinstance(v, (list, tuple)) else v * self.k

    def ellipse(self, box, fill=None, outline=None, width=0):
        self.d.ellipse(self.s(box), fill=fill, outline=outline, width=int(width * self.k))
        self.m.ellipse(self.s(box), fill=255 if fill else None,
                       outline=255 if outline else None, width=int(width * self.k))

    def polygon(self, pts, fill):
        sp = [(x * self.k, y * self.k) for x, y in pts]
        self.d.polygon(sp, fill=fill)
        self.m.polygon(sp, fill=255)

    def rect(self, box, fill, radius=0):
        b = self.s(box)
        if radius:
            self.d.rounded_rectangle(b, radius * self.k, fill=fill)
            self.m.rounded_rectangle(b, radius * self.k, fill=255)
        else:
            self.d.rectangle(b, fill=fill)
            self.m.rectangle(b, fill=255)

    def line(self, pts, fill, width):
        sp = [(x * self.k, y * self.k) for x, y in pts]
        self.d.line(sp, fill=fill, width=int(width * self.k))
        self.m.line(sp, fill=255, width=int(width * self.k))

    def text_centered(self, cx, cy, text, px, fill):
        font = bold_font(int(px * self.k))
        l, t, r, b = self.d.textbbox((0, 0), text, font=font)
        x = cx * self.k - (l + r) / 2
        y = cy * self.k - (t + b) / 2
        self.d.text((x, y), text, font=font, fill=fill)

    def opaque(self):
        return self.img.resize((self.w, self.h), Image.BOX)

    def keyed(self):
        """The picture over white, with untouched pixels set to the key colour."""
        img = self.img.resize((self.w, self.h), Image.BOX)
        cover = self.mask.resize((self.w, self.h), Image.BOX)
        px = img.load()
        cv = cover.load()
        for y in range(self.h):
            for x in range(self.w):
                if cv[x, y] == 0:
                    px[x, y] = KEY
                elif px[x, y] == KEY:
                    px[x, y] = (254, 0, 255)
        if px[0, 0] != KEY:
            raise SystemExit("top-left pixel of a keyed bitmap is covered")
        return img


def badge(digit, scale=1):
    c = Canvas(36, 36, scale)
    c.ellipse((0.6, 0.6, 35.4, 35.4), fill=BADGE)
    # A lighter inner ring gives the badge a little depth.
    c.ellipse((2.2, 2.2, 33.8, 33.8), outline=(88, 150, 224), width=1.2)
    c.text_centered(18, 18.2, str(digit), 23, WHITE)
    return c.keyed()


def steering_wheel(c, cx, cy, r, ring, spoke, hub_sign=True):
    """A wheel of radius r: ring, three spokes and a warning-sign hub."""
    c.ellipse((cx - r, cy - r, cx + r, cy + r), fill=ring)
    ri = r * 0.76
    c.ellipse((cx - ri, cy - ri, cx + ri, cy + ri), fill=WHITE)
    # Spokes: left, right and down, as on a car's wheel.
    sw = r * 0.2
    c.rect((cx - ri - 1, cy - sw / 2, cx + ri + 1, cy + sw / 2), fill=spoke)
    c.polygon([(cx - sw / 2, cy), (cx + sw / 2, cy), (cx + sw * 0.7, cy + ri + 1),
               (cx - sw * 0.7, cy + ri + 1)], fill=spoke)
    # Hub.
    rh = r * 0.36
    c.ellipse((cx - rh, cy - rh, cx + rh, cy + rh), fill=spoke)
    if hub_sign:
        # A red-rimmed warning triangle on the hub.
        t = rh * 0.92
        top = (cx, cy - t)
        left = (cx - t * 0.95, cy + t * 0.62)
        right = (cx + t * 0.95, cy + t * 0.62)
        c.polygon([top, left, right], fill=RED)
        k = 0.55
        inner = [(cx + (p[0] - cx) * k, cy + t * 0.13 + (p[1] - cy) * k)
                 for p in (top, left, right)]
        c.polygon(inner, fill=WHITE)


def emblem(scale=1):
    c = Canvas(120, 120, scale)
    steering_wheel(c, 60, 62, 54, ring=BLUE, spoke=LIGHT_BLUE)
    # A red arc on the upper part of the ring, like the grip marking of a
    # sports wheel.
    r = 54
    c.d.arc(c.s((60 - r + 3, 62 - r + 3, 60 + r - 3, 62 + r - 3)), 250, 290,
            fill=RED, width=int(7 * c.k))
    return c.opaque()


def icon(size):
    c = Canvas(size, size)
    r = size / 2 - 0.5
    cx = cy = size / 2
    if size <= 16:
        c.ellipse((cx - r, cy - r, cx + r, cy + r), fill=BLUE)
        ri = r * 0.66
        c.ellipse((cx - ri, cy - ri, cx + ri, cy + ri), fill=WHITE)
        c.rect((cx - ri - 0.5, cy - 1.2, cx + ri + 0.5, cy + 1.2), fill=BLUE)
        c.rect((cx - 1.2, cy, cx + 1.2, cy + ri + 0.5), fill=BLUE)
        rh = r * 0.3
        c.ellipse((cx - rh, cy - rh, cx + rh, cy + rh), fill=RED)
    else:
        steering_wheel(c, cx, cy, r, ring=BLUE, spoke=LIGHT_BLUE)
    return c.keyed()


def scroll_arrow(scale=1):
    c = Canvas(23, 14, scale)
    c.polygon([(1, 0), (22, 0), (11.5, 14)], fill=WHITE)
    c.polygon([(4.2, 1.6), (18.8, 1.6), (11.5, 11.2)], fill=GREEN)
    return c.keyed()


def mobile(scale=1):
    c = Canvas(120, 157, scale)
    body = (30, 36, 44)
    # Body and its lighter edge.
    c.rect((24, 1, 96, 156), fill=(110, 118, 130), radius=12)
    c.rect((25.5, 2.5, 94.5, 154.5), fill=body, radius=11)
    # Earpiece.
    c.rect((50, 7, 70, 9.5), fill=(90, 96, 108), radius=1.2)
    # Screen bezel and screen (3:4, like the trainer's).
    c.rect((31, 13, 89, 92), fill=(70, 76, 88), radius=2)
    sx0, sy0, sx1, sy1 = 33, 15, 87, 90
    c.rect((sx0, sy0, sx1, sy1), fill=WHITE)
    # Miniature question page: header and rule.
    c.rect((sx0 + 2, sy0 + 2, sx0 + 24, sy0 + 4.5), fill=(0, 0, 255))
    c.rect((sx1 - 14, sy0 + 2, sx1 - 2, sy0 + 4.5), fill=(0, 0, 255))
    c.rect((sx0 + 1, sy0 + 6, sx1 - 1, sy0 + 6.6), fill=(0, 0, 0))
    # Picture: a small road with a give-way sign.
    px0, py0, px1, py1 = sx0 + 9, sy0 + 8.5, sx1 - 9, sy0 + 27
    c.rect((px0, py0, px1, py1), fill=(118, 184, 92))
    c.rect((px0, py0 + 7, px1, py0 + 12.5), fill=(120, 120, 124))
    c.rect((px0 + 2, py0 + 9.4, px1 - 2, py0 + 10.1), fill=WHITE)
    tx = px1 - 7
    c.polygon([(tx - 5, py0 + 1), (tx + 5, py0 + 1), (tx, py0 + 9)], fill=RED)
    c.polygon([(tx - 2.8, py0 + 2.3), (tx + 2.8, py0 + 2.3), (tx, py0 + 6.7)], fill=WHITE)
    # Question text lines.
    for i, w in enumerate((50, 46, 30)):
        y = sy0 + 30 + i * 3.4
        c.rect((sx0 + 2, y, sx0 + 2 + w, y + 1.8), fill=(0, 0, 255))
    # Answer buttons with badges.
    for i in range(3):
        y = sy0 + 42 + i * 10.5
        c.rect((sx0 + 1.5, y, sx1 - 1.5, y + 9), fill=(150, 150, 150), radius=1)
        c.rect((sx0 + 2.2, y + 0.7, sx1 - 2.2, y + 8.3),
               fill=(218, 255, 204) if i == 1 else WHITE, radius=1)
        c.ellipse((sx0 + 3.5, y + 1.8, sx0 + 9, y + 7.3), fill=BADGE)
        c.rect((sx0 + 12, y + 3.6, sx0 + 12 + (34, 40, 26)[i], y + 5.4), fill=(20, 20, 20))
    # Soft keys and the navigation pad.
    c.rect((31, 97, 50, 103), fill=(78, 84, 96), radius=3)
    c.rect((70, 97, 89, 103), fill=(78, 84, 96), radius=3)
    c.ellipse((53, 95, 67, 109), fill=(78, 84, 96))
    c.ellipse((57, 99, 63, 105), fill=(130, 138, 150))
    # Call and end keys.
    c.rect((31, 105, 46, 110), fill=(40, 150, 70), radius=2.5)
    c.rect((74, 105, 89, 110), fill=(200, 50, 50), radius=2.5)
    # Keypad: 4 rows of 3 keys.
    labels = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"]
    for row in range(4):
        for col in range(3):
            kx = 35 + col * 17
            ky = 114 + row * 10
            c.rect((kx, ky, kx + 15, ky + 8), fill=(205, 210, 218), radius=3.5)
            c.text_centered(kx + 7.5, ky + 4.1, labels[row * 3 + col], 6, (30, 36, 44))
    return c.opaque()


def save(img, out_dir, name):
    path = os.path.join(out_dir, name)
    img.convert("RGB").save(path, format="BMP")
    print(f"{name}: {img.size[0]} x {img.size[1]}")


def save_companions(draw, out_dir, name):
    """The drawing at each of COMPANION_SCALES times its size, as NAME_Kx.png."""
    small = draw(1)
    for k in COMPANION_SCALES:
        big = draw(k)
        if big.size != (small.size[0] * k, small.size[1] * k):
            raise SystemExit(f"{name}: companion size {big.size} is not a multiple")
        file = f"{name}_{k}x.png"
        big.convert("RGB").save(os.path.join(out_dir, file), format="PNG", optimize=True)
        print(f"{file}: {big.size[0]} x {big.size[1]}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "src", "resources", "bitmaps")
    out_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default)
    os.makedirs(out_dir, exist_ok=True)
    for digit in range(1, 7):
        save(badge(digit), out_dir, f"badge_{digit}.bmp")
        save_companions(lambda s, d=digit: badge(d, s), out_dir, f"badge_{digit}")
    save(emblem(), out_dir, "emblem.bmp")
    save_companions(emblem, out_dir, "emblem")
    save(mobile(), out_dir, "mobile.bmp")
    save_companions(mobile, out_dir, "mobile")
    save(scroll_arrow(), out_dir, "scroll_arrow.bmp")
    save_companions(scroll_arrow, out_dir, "scroll_arrow")
    for size in (16, 32, 48):
        save(icon(size), out_dir, f"icon_{size}.bmp")


if __name__ == "__main__":
    main()
