"""Drawing primitives for the demo bank's pictures: road signs by their
number, road markings and top-down road scenes.

Everything is drawn at SS times the final size and reduced with an area
filter by the caller. Sign geometry is given in a sign's own unit square
(-1..1 on both axes, y pointing down) and mapped to pixels by a Pen.
"""

import math
import os

from PIL import ImageDraw, ImageFont

SS = 2  # supersampling factor of every picture

RED = (204, 24, 34)
BLUE = (0, 84, 166)
YELLOW = (252, 196, 0)
BLACK = (22, 22, 22)
WHITE = (255, 255, 255)
GREY = (120, 120, 120)
SIGN_EDGE = (150, 150, 150)

_FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
_fonts = {}


def font(px, bold=True, condensed=False):
    name = "DejaVuSans"
    if condensed:
        name = "DejaVuSansCondensed"
    name += "-Bold.ttf" if bold else ".ttf"
    key = (name, int(px))
    if key not in _fonts:
        path = os.path.join(_FONT_DIR, name)
        try:
            _fonts[key] = ImageFont.truetype(path if os.path.exists(path) else name, int(px))
        except OSError:
            raise SystemExit("DejaVu fonts not found (Debian package fonts-dejavu-core)")
    return _fonts[key]


def rounded_polygon(pts, radius, steps=8):
    """Replaces each corner of a convex polygon with a circular arc."""
    out = []
    n = len(pts)
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        v1 = (p0[0] - p1[0], p0[1] - p1[1])
        v2 = (p2[0] - p1[0], p2[1] - p1[1])
        l1 = math.hypot(*v1)
        l2 = math.hypot(*v2)
        v1 = (v1[0] / l1, v1[1] / l1)
        v2 = (v2[0] / l2, v2[1] / l2)
        cosang = max(-1.0, min(1.0, v1[0] * v2[0] + v1[1] * v2[1]))
        ang = math.acos(cosang)
        d = radius / math.tan(ang / 2)
        a = (p1[0] + v1[0] * d, p1[1] + v1[1] * d)
        b = (p1[0] + v2[0] * d, p1[1] + v2[1] * d)
        # Quadratic curve from a to b with p1 as control point.
        for k in range(steps + 1):
            t = k / steps
            x = (1 - t) ** 2 * a[0] + 2 * (1 - t) * t * p1[0] + t * t * b[0]
            y = (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * p1[1] + t * t * b[1]
            out.append((x, y))
    return out


def scale_about(pts, cx, cy, k):
    return [(cx + (x - cx) * k, cy + (y - cy) * k) for x, y in pts]


def bezier(p0, p1, p2, steps=24):
    pts = []
    for k in range(steps + 1):
        t = k / steps
        pts.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                    (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]))
    return pts


def arc_pts(cx, cy, r, a0, a1, steps=30):
    """Points of an arc; angles in degrees, 0 to the right, growing clockwise."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * k / steps)))
            for k in range(steps + 1)]


class Pen:
    """Draws in a unit square centred at (cx, cy) with half-size r pixels."""

    def __init__(self, draw, cx, cy, r):
        self.d = draw
        self.cx, self.cy, self.r = cx, cy, r

    def pt(self, u, v):
        return (self.cx + u * self.r, self.cy + v * self.r)

    def pts(self, seq):
        return [self.pt(u, v) for u, v in seq]

    def poly(self, seq, fill, outline=None, width=0):
        self.d.polygon(self.pts(seq), fill=fill, outline=outline,
                       width=max(1, int(width * self.r)) if outline else 0)

    def circle(self, u, v, rad, fill=None, outline=None, width=0):
        x, y = self.pt(u, v)
        rr = rad * self.r
        self.d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=fill, outline=outline,
                       width=max(1, int(width * self.r)) if outline else 0)

    def rect(self, u0, v0, u1, v1, fill, radius=0.0, outline=None, width=0):
        box = (*self.pt(u0, v0), *self.pt(u1, v1))
        w = max(1, int(width * self.r)) if outline else 0
        if radius:
            self.d.rounded_rectangle(box, radius * self.r, fill=fill, outline=outline, width=w)
        else:
            self.d.rectangle(box, fill=fill, outline=outline, width=w)

    def line(self, seq, fill, width):
        """A thick polyline with round joints and caps."""
        p = self.pts(seq)
        w = width * self.r
        self.d.line(p, fill=fill, width=max(1, int(round(w))), joint="curve")
        for x, y in (p[0], p[-1]):
            self.d.ellipse((x - w / 2, y - w / 2, x + w / 2, y + w / 2), fill=fill)

    def bar(self, seq, fill, width):
        """A thick polyline with flat caps."""
        self.d.line(self.pts(seq), fill=fill, width=max(1, int(round(width * self.r))),
                    joint="curve")

    def arrow(self, seq, fill, width, head=None, head_len=None):
        """A polyline shaft ending in a triangular head at its last point."""
        head = head or width * 2.6
        head_len = head_len or head * 0.95
        (x0, y0), (x1, y1) = seq[-2], seq[-1]
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy)
        dx, dy = dx / ln, dy / ln
        base = (x1 - dx * head_len, y1 - dy * head_len)
        shaft = list(seq[:-1]) + [(base[0] + dx * 0.02, base[1] + dy * 0.02)]
        self.bar(shaft, fill, width)
        nx, ny = -dy, dx
        self.poly([(x1, y1), (base[0] + nx * head / 2, base[1] + ny * head / 2),
                   (base[0] - nx * head / 2, base[1] - ny * head / 2)], fill)

    def text(self, u, v, s, size, fill, bold=True, condensed=False):
        f = font(size * self.r, bold, condensed)
        x, y = self.pt(u, v)
        l, t, rr, b = self.d.textbbox((0, 0), s, font=f)
        self.d.text((x - (l + rr) / 2, y - (t + b) / 2), s, font=f, fill=fill)

    def text_width(self, s, size, bold=True, condensed=False):
        f = font(size * self.r, bold, condensed)
        l, _, rr, _ = self.d.textbbox((0, 0), s, font=f)
        return (rr - l) / self.r


# --------------------------------------------------------------------------
# Symbols, drawn with a pen whose unit square is the symbol's area.

def sym_pedestrian(p, u, v, s, col, walking=True):
    """A walking figure, (u, v) the centre, s its height in units."""
    k = s / 2
    p.circle(u + 0.05 * k, v - 0.78 * k, 0.17 * k, fill=col)
    w = 0.17 * k
    p.line([(u + 0.02 * k, v - 0.55 * k), (u - 0.06 * k, v + 0.08 * k)], col, w * 1.25)
    # legs
    p.line([(u - 0.06 * k, v + 0.06 * k), (u + 0.3 * k, v + 0.45 * k), (u + 0.38 * k, v + 0.95 * k)], col, w)
    p.line([(u - 0.06 * k, v + 0.06 * k), (u - 0.22 * k, v + 0.5 * k), (u - 0.5 * k, v + 0.92 * k)], col, w)
    # arms
    p.line([(u + 0.0 * k, v - 0.45 * k), (u + 0.28 * k, v - 0.12 * k), (u + 0.42 * k, v + 0.12 * k)], col, w * 0.8)
    p.line([(u + 0.0 * k, v - 0.45 * k), (u - 0.3 * k, v - 0.15 * k), (u - 0.38 * k, v + 0.15 * k)], col, w * 0.8)


def sym_child(p, u, v, s, col):
    k = s / 2
    p.circle(u + 0.1 * k, v - 0.72 * k, 0.22 * k, fill=col)
    w = 0.2 * k
    p.line([(u + 0.05 * k, v - 0.45 * k), (u - 0.05 * k, v + 0.1 * k)], col, w * 1.3)
    p.line([(u - 0.05 * k, v + 0.08 * k), (u + 0.35 * k, v + 0.45 * k), (u + 0.4 * k, v + 0.95 * k)], col, w)
    p.line([(u - 0.05 * k, v + 0.08 * k), (u - 0.3 * k, v + 0.5 * k), (u - 0.55 * k, v + 0.85 * k)], col, w)
    p.line([(u + 0.03 * k, v - 0.35 * k), (u + 0.45 * k, v - 0.1 * k)], col, w * 0.85)
    p.line([(u + 0.03 * k, v - 0.35 * k), (u - 0.4 * k, v - 0.05 * k)], col, w * 0.85)


def sym_bicycle(p, u, v, s, col):
    k = s / 2
    r = 0.36 * k
    w = 0.075 * k
    p.circle(u - 0.55 * k, v + 0.3 * k, r, outline=col, width=w)
    p.circle(u + 0.55 * k, v + 0.3 * k, r, outline=col, width=w)
    a = (u - 0.55 * k, v + 0.3 * k)
    b = (u + 0.55 * k, v + 0.3 * k)
    pedal = (u - 0.05 * k, v + 0.3 * k)
    seat = (u - 0.25 * k, v - 0.2 * k)
    head = (u + 0.38 * k, v - 0.25 * k)
    p.line([a, seat, pedal, a], col, w)
    p.line([seat, (u + 0.33 * k, v - 0.15 * k), pedal], col, w)
    p.line([b, head], col, w)
    p.line([(head[0] - 0.12 * k, head[1] - 0.06 * k), (head[0] + 0.08 * k, head[1] - 0.06 * k)], col, w)
    p.line([(seat[0] - 0.13 * k, seat[1] - 0.05 * k), (seat[0] + 0.1 * k, seat[1] - 0.05 * k)], col, w)


def sym_car_rear(p, u, v, s, col):
    """A car seen from behind, s its width in units."""
    k = s / 2
    p.rect(u - 0.95 * k, v - 0.05 * k, u + 0.95 * k, v + 0.55 * k, fill=col, radius=0.18 * k)
    p.poly([(u - 0.7 * k, v - 0.02 * k), (u - 0.5 * k, v - 0.6 * k), (u + 0.5 * k, v - 0.6 * k),
            (u + 0.7 * k, v - 0.02 * k)], fill=col)
    p.poly([(u - 0.56 * k, v - 0.08 * k), (u - 0.42 * k, v - 0.5 * k), (u + 0.42 * k, v - 0.5 * k),
            (u + 0.56 * k, v - 0.08 * k)], fill=WHITE)
    p.rect(u - 0.85 * k, v + 0.5 * k, u - 0.5 * k, v + 0.8 * k, fill=col, radius=0.06 * k)
    p.rect(u + 0.5 * k, v + 0.5 * k, u + 0.85 * k, v + 0.8 * k, fill=col, radius=0.06 * k)
    p.rect(u - 0.8 * k, v + 0.12 * k, u - 0.55 * k, v + 0.28 * k, fill=WHITE)
    p.rect(u + 0.55 * k, v + 0.12 * k, u + 0.8 * k, v + 0.28 * k, fill=WHITE)


def sym_truck_side(p, u, v, s, col):
    """A lorry facing left, s its length in units."""
    k = s / 2
    p.rect(u - 0.35 * k, v - 0.5 * k, u + 1.0 * k, v + 0.3 * k, fill=col)
    p.poly([(u - 1.0 * k, v + 0.3 * k), (u - 1.0 * k, v - 0.1 * k), (u - 0.8 * k, v - 0.45 * k),
            (u - 0.42 * k, v - 0.45 * k), (u - 0.42 * k, v + 0.3 * k)], fill=col)
    p.poly([(u - 0.88 * k, v - 0.12 * k), (u - 0.74 * k, v - 0.36 * k), (u - 0.55 * k, v - 0.36 * k),
            (u - 0.55 * k, v - 0.12 * k)], fill=WHITE)
    for x in (-0.68, 0.45, 0.8):
        p.circle(u + x * k, v + 0.38 * k, 0.18 * k, fill=col)
        p.circle(u + x * k, v + 0.38 * k, 0.07 * k, fill=WHITE)


def sym_locomotive(p, u, v, s, col):
    """A steam locomotive facing left, s its length in units."""
    k = s / 2
    p.rect(u - 0.95 * k, v - 0.15 * k, u + 0.3 * k, v + 0.3 * k, fill=col, radius=0.08 * k)
    p.rect(u + 0.25 * k, v - 0.6 * k, u + 0.95 * k, v + 0.3 * k, fill=col)
    p.rect(u + 0.18 * k, v - 0.7 * k, u + 1.02 * k, v - 0.6 * k, fill=col)
    p.rect(u + 0.42 * k, v - 0.48 * k, u + 0.78 * k, v - 0.2 * k, fill=WHITE)
    p.poly([(u - 0.8 * k, v - 0.15 * k), (u - 0.84 * k, v - 0.6 * k), (u - 0.52 * k, v - 0.6 * k),
            (u - 0.58 * k, v - 0.15 * k)], fill=col)
    for x in (-0.7, -0.3, 0.15, 0.65):
        p.circle(u + x * k, v + 0.45 * k, 0.19 * k, fill=col)
    p.poly([(u - 0.95 * k, v + 0.3 * k), (u - 1.12 * k, v + 0.62 * k), (u - 0.85 * k, v + 0.62 * k)], fill=col)


def sym_tram_front(p, u, v, s, col):
    """A tram from the front, s its height in units."""
    k = s / 2
    p.line([(u, v - 0.55 * k), (u - 0.3 * k, v - 0.8 * k), (u, v - 1.0 * k), (u + 0.3 * k, v - 0.8 * k),
            (u, v - 0.55 * k)], col, 0.06 * k)
    p.line([(u - 0.45 * k, v - 1.0 * k), (u + 0.45 * k, v - 1.0 * k)], col, 0.07 * k)
    p.rect(u - 0.55 * k, v - 0.55 * k, u + 0.55 * k, v + 0.8 * k, fill=col, radius=0.18 * k)
    p.rect(u - 0.42 * k, v - 0.4 * k, u + 0.42 * k, v + 0.1 * k, fill=WHITE, radius=0.06 * k)
    p.circle(u - 0.3 * k, v + 0.45 * k, 0.1 * k, fill=WHITE)
    p.circle(u + 0.3 * k, v + 0.45 * k, 0.1 * k, fill=WHITE)
    p.rect(u - 0.55 * k, v + 0.8 * k, u + 0.55 * k, v + 0.95 * k, fill=col)


def sym_bus_side(p, u, v, s, col):
    k = s / 2
    p.rect(u - 1.0 * k, v - 0.45 * k, u + 1.0 * k, v + 0.35 * k, fill=col, radius=0.12 * k)
    for x in (-0.8, -0.4, 0.0, 0.4):
        p.rect(u + x * k, v - 0.32 * k, u + (x + 0.3) * k, v - 0.02 * k, fill=WHITE)
    p.rect(u + 0.75 * k, v - 0.32 * k, u + 0.92 * k, v + 0.2 * k, fill=WHITE)
    for x in (-0.6, 0.6):
        p.circle(u + x * k, v + 0.38 * k, 0.17 * k, fill=col)
        p.circle(u + x * k, v + 0.38 * k, 0.06 * k, fill=WHITE)


def sym_fuel(p, u, v, s, col):
    k = s / 2
    p.rect(u - 0.45 * k, v - 0.8 * k, u + 0.2 * k, v + 0.75 * k, fill=col, radius=0.06 * k)
    p.rect(u - 0.33 * k, v - 0.65 * k, u + 0.08 * k, v - 0.25 * k, fill=WHITE)
    p.rect(u - 0.6 * k, v + 0.7 * k, u + 0.35 * k, v + 0.85 * k, fill=col)
    p.line([(u + 0.2 * k, v - 0.45 * k), (u + 0.45 * k, v - 0.3 * k), (u + 0.45 * k, v + 0.3 * k),
            (u + 0.6 * k, v + 0.3 * k), (u + 0.6 * k, v - 0.45 * k)], col, 0.09 * k)


def sym_worker(p, u, v, s, col):
    """A man digging beside a heap, as on the road-works sign."""
    k = s / 2
    p.circle(u - 0.05 * k, v - 0.7 * k, 0.15 * k, fill=col)
    w = 0.15 * k
    p.line([(u - 0.1 * k, v - 0.5 * k), (u - 0.3 * k, v + 0.05 * k)], col, w * 1.3)
    p.line([(u - 0.3 * k, v + 0.05 * k), (u - 0.05 * k, v + 0.45 * k), (u - 0.1 * k, v + 0.9 * k)], col, w)
    p.line([(u - 0.3 * k, v + 0.05 * k), (u - 0.55 * k, v + 0.45 * k), (u - 0.6 * k, v + 0.9 * k)], col, w)
    p.line([(u - 0.12 * k, v - 0.4 * k), (u + 0.2 * k, v - 0.1 * k), (u + 0.3 * k, v + 0.1 * k)], col, w * 0.8)
    p.line([(u + 0.05 * k, v - 0.45 * k), (u + 0.55 * k, v + 0.55 * k)], col, w * 0.5)
    p.poly([(u + 0.5 * k, v + 0.5 * k), (u + 0.72 * k, v + 0.55 * k), (u + 0.62 * k, v + 0.78 * k)], fill=col)
    p.poly([(u + 0.2 * k, v + 0.92 * k), (u + 0.62 * k, v + 0.35 * k), (u + 1.0 * k, v + 0.92 * k)], fill=col)


def slash(p, col, width=0.16, r=0.72):
    """The red bar of a prohibition, from top left to bottom right."""
    c = r * 0.7071
    p.bar([(-c, -c), (c, c)], col, width)


def end_stripes(p, r=0.85, n=5, col=BLACK):
    """The diagonal hatching of an end-of-restriction sign."""
    for i in range(n):
        off = (i - (n - 1) / 2) * 0.075
        # Lines parallel to the bottom-left to top-right diagonal.
        c = 0.7071
        ax, ay = -c * r + off * c, c * r + off * c
        bx, by = c * r + off * c, -c * r + off * c
        p.bar([(ax, ay), (bx, by)], col, 0.028)


# --------------------------------------------------------------------------
# Sign bodies.

TRI = [(0.0, -0.96), (1.06, 0.86), (-1.06, 0.86)]


def body_triangle(p, inverted=False, field=WHITE):
    pts = [(x, -y + 0.0) for x, y in TRI] if inverted else TRI
    outer = rounded_polygon(p.pts(pts), 0.12 * p.r)
    p.d.polygon(outer, fill=SIGN_EDGE)
    cy = p.cy + (sum(y for _, y in pts) / 3) * p.r
    p.d.polygon(scale_about(outer, p.cx, cy, 0.985), fill=WHITE)
    p.d.polygon(scale_about(outer, p.cx, cy, 0.94), fill=RED)
    p.d.polygon(scale_about(outer, p.cx, cy, 0.66), fill=field)


def body_circle(p, field=WHITE, rim=RED, rim_width=0.17):
    p.circle(0, 0, 1.0, fill=SIGN_EDGE)
    p.circle(0, 0, 0.985, fill=WHITE)
    if rim:
        p.circle(0, 0, 0.94, fill=rim)
        p.circle(0, 0, 0.94 - rim_width, fill=field)
    else:
        p.circle(0, 0, 0.94, fill=field)


def body_rect(p, w=1.0, h=1.0, field=BLUE, edge=WHITE):
    p.rect(-w, -h, w, h, fill=SIGN_EDGE, radius=0.12)
    p.rect(-w + 0.015, -h + 0.015, w - 0.015, h - 0.015, fill=edge, radius=0.11)
    p.rect(-w + 0.06, -h + 0.06, w - 0.06, h - 0.06, fill=field, radius=0.08)


def body_plate(p, w, h):
    """A white additional plate with a black rim."""
    p.rect(-w, -h, w, h, fill=SIGN_EDGE, radius=0.06)
    p.rect(-w + 0.015, -h + 0.015, w - 0.015, h - 0.015, fill=WHITE, radius=0.05)
    p.rect(-w + 0.05, -h + 0.05, w - 0.05, h - 0.05, fill=BLACK, radius=0.04)
    p.rect(-w + 0.09, -h + 0.09, w - 0.09, h - 0.09, fill=WHITE, radius=0.03)


TS = 0.5  # symbol scale inside a warning triangle
TV = 0.26  # vertical centre of a warning triangle's field


def sign_arrows_blue(p, kind):
    w = 0.2
    if kind == "up":
        p.arrow([(0, 0.62), (0, -0.66)], WHITE, w, head=0.55, head_len=0.45)
    elif kind == "right":
        p.arrow([(-0.35, 0.65), (-0.35, 0.05), (-0.25, -0.12), (-0.08, -0.2), (0.66, -0.2)], WHITE, w, head=0.55, head_len=0.45)
    elif kind == "left":
        p.arrow([(0.35, 0.65), (0.35, 0.05), (0.25, -0.12), (0.08, -0.2), (-0.66, -0.2)], WHITE, w, head=0.55, head_len=0.45)
    elif kind == "up_right":
        p.arrow([(-0.22, 0.66), (-0.22, -0.68)], WHITE, w * 0.85, head=0.48, head_len=0.4)
        p.arrow([(-0.22, 0.2), (-0.12, 0.0), (0.05, -0.06), (0.7, -0.06)], WHITE, w * 0.85, head=0.48, head_len=0.4)
    elif kind == "up_left":
        p.arrow([(0.22, 0.66), (0.22, -0.68)], WHITE, w * 0.85, head=0.48, head_len=0.4)
        p.arrow([(0.22, 0.2), (0.12, 0.0), (-0.05, -0.06), (-0.7, -0.06)], WHITE, w * 0.85, head=0.48, head_len=0.4)
    elif kind == "left_right":
        p.bar([(0, 0.68), (0, 0.0)], WHITE, w * 0.85)
        p.arrow([(0, 0.05), (-0.05, -0.12), (-0.2, -0.18), (-0.7, -0.18)], WHITE, w * 0.85, head=0.48, head_len=0.4)
        p.arrow([(0, 0.05), (0.05, -0.12), (0.2, -0.18), (0.7, -0.18)], WHITE, w * 0.85, head=0.48, head_len=0.4)
    elif kind == "down_right":
        p.arrow([(-0.45, -0.45), (0.5, 0.5)], WHITE, w, head=0.55, head_len=0.45)
    elif kind == "down_left":
        p.arrow([(0.45, -0.45), (-0.5, 0.5)], WHITE, w, head=0.55, head_len=0.45)
    elif kind == "down_both":
        p.bar([(0, -0.7), (0, -0.15)], WHITE, w * 0.85)
        p.arrow([(0, -0.2), (-0.5, 0.45)], WHITE, w * 0.85, head=0.46, head_len=0.38)
        p.arrow([(0, -0.2), (0.5, 0.45)], WHITE, w * 0.85, head=0.46, head_len=0.38)


def round_arrows(p, col, r=0.5, w=0.14, head=0.36):
    """Three arrows around a circle, anticlockwise as on a roundabout."""
    for i in range(3):
        a0 = 90 + i * 120 + 10
        # Anticlockwise on screen means decreasing angle in y-down coordinates.
        seq = [(r * math.cos(math.radians(a)), r * math.sin(math.radians(a)))
               for a in [a0 - t * 8 for t in range(11)]]
        p.arrow(seq, col, w, head=head, head_len=head * 0.8)


def u_turn(p, col, w=0.17, x0=0.25, x1=-0.35, top=-0.35, bottom=0.65, end=0.3):
    """A U-turn arrow: up on the right, round to the left and down."""
    r = (x0 - x1) / 2
    cx = (x0 + x1) / 2
    seq = [(x0, bottom), (x0, top)]
    seq += [(cx + r * math.cos(math.radians(a)), top + r * math.sin(math.radians(a)) * 1.0)
            for a in range(0, -181, -15)]
    seq += [(x1, top + 0.02), (x1, end)]
    p.arrow(seq, col, w, head=w * 2.7, head_len=w * 2.3)


def draw_sign(draw, code, cx, cy, r, **opt):
    """Draws sign `code` centred at (cx, cy), r pixels from centre to edge."""
    p = Pen(draw, cx, cy, r)
    c = code
    # Warning signs: white triangle with a red rim.
    if c in WARNING:
        body_triangle(p)
        q = Pen(draw, cx, cy + TV * r, r * TS)
        WARNING[c](q)
        return
    if c == "2.1":
        pts = [(0, -1), (1, 0), (0, 1), (-1, 0)]
        p.d.polygon(rounded_polygon(p.pts(pts), 0.08 * r), fill=SIGN_EDGE)
        p.d.polygon(rounded_polygon(p.pts(scale_about(pts, 0, 0, 0.985)), 0.08 * r), fill=WHITE)
        p.d.polygon(p.pts(scale_about(pts, 0, 0, 0.62)), fill=YELLOW)
        return
    if c == "2.2":
        draw_sign(draw, "2.1", cx, cy, r)
        for off in (-0.09, -0.03, 0.03, 0.09):
            p.bar([(-0.42 + off, 0.42 + off), (0.42 + off, -0.42 + off)], BLACK, 0.032)
        return
    if c == "2.4":
        body_triangle(p, inverted=True)
        return
    if c == "2.5":
        pts = [(math.cos(math.radians(22.5 + 45 * i)), math.sin(math.radians(22.5 + 45 * i))) for i in range(8)]
        p.d.polygon(p.pts(pts), fill=SIGN_EDGE)
        p.d.polygon(p.pts(scale_about(pts, 0, 0, 0.985)), fill=WHITE)
        p.d.polygon(p.pts(scale_about(pts, 0, 0, 0.93)), fill=RED)
        p.text(0, 0.02, "STOP", 0.56, WHITE)
        return
    if c == "2.7":
        body_rect(p)
        p.arrow([(0.3, 0.65), (0.3, -0.62)], WHITE, 0.2, head=0.5, head_len=0.42)
        p.arrow([(-0.32, -0.6), (-0.32, 0.5)], RED, 0.14, head=0.38, head_len=0.32)
        return
    if c in PROHIBIT:
        PROHIBIT[c](p)
        return
    if c in MANDATORY:
        body_circle(p, field=BLUE, rim=None)
        MANDATORY[c](p)
        return
    if c in SPECIAL:
        SPECIAL[c](p, **opt)
        return
    raise KeyError(code)


# Warning sign symbols, drawn in the triangle's field.
def w_1_1(q):
    for x in (-0.6, -0.2, 0.2, 0.6):
        q.poly([(x - 0.12, 0.8), (x - 0.12, -0.45), (x, -0.65), (x + 0.12, -0.45), (x + 0.12, 0.8)], BLACK)
    q.rect(-0.9, -0.28, 0.9, -0.1, BLACK)
    q.rect(-0.9, 0.35, 0.9, 0.53, BLACK)


def w_1_2(q):
    sym_locomotive(q, 0.05, 0.0, 1.85, BLACK)


def w_1_5(q):
    sym_tram_front(q, 0, 0.05, 1.7, BLACK)


def w_1_6(q):
    q.bar([(-0.7, -0.7), (0.7, 0.7)], BLACK, 0.3)
    q.bar([(-0.7, 0.7), (0.7, -0.7)], BLACK, 0.3)


def w_1_7(q):
    round_arrows(q, BLACK, r=0.58, w=0.17, head=0.42)


def w_1_8(q):
    q.rect(-0.38, -0.95, 0.38, 0.95, BLACK, radius=0.12)
    q.circle(0, -0.58, 0.24, fill=RED)
    q.circle(0, 0.0, 0.24, fill=YELLOW)
    q.circle(0, 0.58, 0.24, fill=(20, 170, 70))


def w_1_11_1(q):
    q.arrow([(-0.3, 0.95), (-0.3, 0.05), (-0.22, -0.3), (0.0, -0.45), (0.75, -0.45)], BLACK, 0.3,
            head=0.78, head_len=0.62)


def w_1_11_2(q):
    q.arrow([(0.3, 0.95), (0.3, 0.05), (0.22, -0.3), (0.0, -0.45), (-0.75, -0.45)], BLACK, 0.3,
            head=0.78, head_len=0.62)


def w_1_16(q):
    prof = [(-0.95, 0.7)]
    for cxb in (-0.45, 0.45):
        prof += [(cxb + 0.42 * math.cos(math.radians(a)), 0.45 - 0.42 * math.sin(math.radians(a)) * 0.9)
                 for a in range(180, -1, -15)]
    prof += [(0.95, 0.7)]
    q.poly(prof, BLACK)


def w_1_17(q):
    q.rect(-0.95, 0.45, 0.95, 0.7, BLACK)
    q.poly([(-0.55, 0.5)] + [(0.55 * math.cos(math.radians(a)), 0.5 - 0.55 * math.sin(math.radians(a)))
                             for a in range(180, -1, -15)], BLACK)


def w_1_20_1(q):
    q.line([(-0.6, 0.95), (-0.6, 0.35), (-0.25, -0.1), (-0.25, -0.9)], BLACK, 0.2)
    q.line([(0.6, 0.95), (0.6, 0.35), (0.25, -0.1), (0.25, -0.9)], BLACK, 0.2)


def w_1_22(q):
    for i in range(4):
        x = -0.9 + i * 0.5
        q.poly([(x, 0.95), (x + 0.28, 0.95), (x + 0.38, 0.72), (x + 0.1, 0.72)], BLACK)
    sym_pedestrian(q, 0.0, -0.12, 1.55, BLACK)


def w_1_23(q):
    sym_child(q, -0.38, 0.1, 1.5, BLACK)
    sym_child(q, 0.45, 0.3, 1.1, BLACK)


def w_1_24(q):
    sym_bicycle(q, 0, 0.05, 1.6, BLACK)


def w_1_25(q):
    sym_worker(q, -0.15, 0.0, 1.7, BLACK)


def w_1_33(q):
    q.poly([(-0.14, -0.85), (0.14, -0.85), (0.08, 0.35), (-0.08, 0.35)], BLACK)
    q.circle(0, 0.66, 0.15, fill=BLACK)


def w_2_3_1(q):
    q.rect(-0.16, -0.95, 0.16, 0.95, BLACK)
    q.rect(-0.8, -0.06, 0.8, 0.08, BLACK)


def w_2_3_2(q):
    q.rect(-0.16, -0.95, 0.16, 0.95, BLACK)
    q.rect(0.0, -0.06, 0.8, 0.08, BLACK)


def w_2_3_3(q):
    q.rect(-0.16, -0.95, 0.16, 0.95, BLACK)
    q.rect(-0.8, -0.06, 0.0, 0.08, BLACK)


def w_1_13(q):
    q.poly([(-0.9, 0.85), (0.9, 0.85), (-0.9, -0.2)], BLACK)
    q.text(0.32, -0.25, "10%", 0.5, BLACK)


def w_1_14(q):
    q.poly([(-0.9, 0.85), (0.9, 0.85), (0.9, -0.2)], BLACK)
    q.text(-0.4, 0.0, "10%", 0.5, BLACK)


def w_1_20_2(q):
    q.line([(-0.45, 0.95), (-0.45, -0.9)], BLACK, 0.2)
    q.line([(0.6, 0.95), (0.6, 0.35), (0.2, -0.1), (0.2, -0.9)], BLACK, 0.2)


def w_1_20_3(q):
    q.line([(0.45, 0.95), (0.45, -0.9)], BLACK, 0.2)
    q.line([(-0.6, 0.95), (-0.6, 0.35), (-0.2, -0.1), (-0.2, -0.9)], BLACK, 0.2)


WARNING = {
    "1.1": w_1_1, "1.2": w_1_2, "1.5": w_1_5, "1.6": w_1_6, "1.7": w_1_7, "1.8": w_1_8,
    "1.11.1": w_1_11_1, "1.11.2": w_1_11_2, "1.13": w_1_13, "1.16": w_1_16, "1.17": w_1_17,
    "1.20.1": w_1_20_1, "1.22": w_1_22, "1.23": w_1_23, "1.24": w_1_24, "1.25": w_1_25,
    "1.33": w_1_33, "2.3.1": w_2_3_1, "2.3.2": w_2_3_2, "2.3.3": w_2_3_3,
    "1.14": w_1_14, "1.20.2": w_1_20_2, "1.20.3": w_1_20_3,
}


# Prohibitory signs.
def p_ring(p, field=WHITE):
    body_circle(p, field=field)


def p_3_1(p):
    body_circle(p, field=RED, rim=RED)
    p.rect(-0.66, -0.15, 0.66, 0.15, WHITE)


def p_3_2(p):
    p_ring(p)


def p_3_4(p):
    p_ring(p)
    sym_truck_side(p, 0, 0.05, 1.15, BLACK)


def p_3_9(p):
    p_ring(p)
    sym_bicycle(p, 0, 0.02, 1.05, BLACK)


def p_3_10(p):
    p_ring(p)
    sym_pedestrian(p, 0.0, 0.0, 1.1, BLACK)


def p_3_18_1(p):
    p_ring(p)
    p.arrow([(-0.28, 0.6), (-0.28, 0.0), (-0.2, -0.15), (-0.05, -0.2), (0.58, -0.2)], BLACK, 0.16,
            head=0.42, head_len=0.34)
    slash(p, RED)


def p_3_18_2(p):
    p_ring(p)
    p.arrow([(0.28, 0.6), (0.28, 0.0), (0.2, -0.15), (0.05, -0.2), (-0.58, -0.2)], BLACK, 0.16,
            head=0.42, head_len=0.34)
    slash(p, RED)


def p_3_19(p):
    p_ring(p)
    u_turn(p, BLACK, w=0.15, x0=0.25, x1=-0.3, top=-0.2, bottom=0.6, end=0.42)
    slash(p, RED)


def p_3_20(p):
    p_ring(p)
    sym_car_rear(p, -0.34, 0.05, 0.58, RED)
    sym_car_rear(p, 0.34, 0.05, 0.58, BLACK)


def p_3_22(p):
    p_ring(p)
    # A lorry from behind (red) beside a car (black).
    p.rect(-0.66, -0.42, -0.06, 0.38, RED, radius=0.04)
    p.rect(-0.6, 0.38, -0.44, 0.55, RED)
    p.rect(-0.28, 0.38, -0.12, 0.55, RED)
    sym_car_rear(p, 0.36, 0.08, 0.55, BLACK)


def p_end(p):
    p.circle(0, 0, 1.0, fill=SIGN_EDGE)
    p.circle(0, 0, 0.985, fill=WHITE)
    p.circle(0, 0, 0.94, fill=BLACK)
    p.circle(0, 0, 0.91, fill=WHITE)


def p_3_21(p):
    p_end(p)
    g = (150, 150, 150)
    sym_car_rear(p, -0.34, 0.05, 0.58, g)
    sym_car_rear(p, 0.34, 0.05, 0.58, g)
    end_stripes(p)


def speed_text(p, n, col):
    p.text(0, 0.03, str(n), 0.9 if n < 100 else 0.7, col, condensed=n >= 100)


def p_3_24(p, n=40):
    p_ring(p)
    speed_text(p, n, BLACK)


def p_3_25(p, n=40):
    p_end(p)
    speed_text(p, n, (150, 150, 150))
    end_stripes(p)


def p_3_27(p):
    body_circle(p, field=BLUE)
    c = 0.55
    p.bar([(-c, -c), (c, c)], RED, 0.17)
    p.bar([(-c, c), (c, -c)], RED, 0.17)


def p_3_28(p):
    body_circle(p, field=BLUE)
    slash(p, RED, 0.17, 0.8)


def p_3_29(p):
    body_circle(p, field=BLUE)
    p.rect(-0.07, -0.45, 0.07, 0.45, WHITE)
    slash(p, RED, 0.17, 0.8)


def p_3_30(p):
    body_circle(p, field=BLUE)
    p.rect(-0.22, -0.45, -0.08, 0.45, WHITE)
    p.rect(0.08, -0.45, 0.22, 0.45, WHITE)
    slash(p, RED, 0.17, 0.8)


def p_3_31(p):
    p_end(p)
    end_stripes(p)


def p_3_11(p):
    p_ring(p)
    p.text(0, 0.03, "8т", 0.75, BLACK)


def p_3_13(p):
    p_ring(p)
    p.text(0, 0.05, "3,5", 0.56, BLACK)
    p.poly([(-0.22, -0.7), (0.22, -0.7), (0, -0.4)], BLACK)
    p.poly([(-0.22, 0.72), (0.22, 0.72), (0, 0.42)], BLACK)


def p_2_6(p):
    """Priority of oncoming traffic: the driver's own arrow is red, the oncoming one black."""
    p_ring(p)
    p.arrow([(0.28, 0.6), (0.28, -0.58)], RED, 0.13, head=0.34, head_len=0.3)
    p.arrow([(-0.28, -0.6), (-0.28, 0.58)], BLACK, 0.18, head=0.44, head_len=0.36)


def p_3_16(p, n=70):
    p_ring(p)
    p.text(0, -0.12, f"{n} м", 0.46, BLACK)
    p.bar([(-0.5, 0.32), (0.5, 0.32)], BLACK, 0.05)
    p.poly([(-0.56, 0.32), (-0.4, 0.22), (-0.4, 0.42)], BLACK)
    p.poly([(0.56, 0.32), (0.4, 0.22), (0.4, 0.42)], BLACK)


def p_3_26(p):
    p_ring(p)
    # A horn: a bell opening to the right from a narrow mouthpiece.
    p.poly([(-0.55, -0.08), (-0.2, -0.08), (0.45, -0.42), (0.45, 0.42), (-0.2, 0.08),
            (-0.55, 0.08)], BLACK)
    slash(p, RED)


PROHIBIT = {
    "3.1": p_3_1, "3.2": p_3_2, "3.4": p_3_4, "3.9": p_3_9, "3.10": p_3_10, "3.11": p_3_11,
    "3.13": p_3_13, "3.18.1": p_3_18_1, "3.18.2": p_3_18_2, "3.19": p_3_19, "3.20": p_3_20,
    "3.21": p_3_21, "3.22": p_3_22, "3.27": p_3_27, "3.28": p_3_28, "3.29": p_3_29,
    "3.30": p_3_30, "3.31": p_3_31, "3.16": p_3_16, "3.26": p_3_26, "2.6": p_2_6,
}


def _blue_arrows(kind):
    return lambda p: sign_arrows_blue(p, kind)


def m_4_3(p):
    round_arrows(p, WHITE, r=0.5, w=0.15, head=0.38)


def m_4_4_1(p):
    sym_bicycle(p, 0, 0.0, 1.1, WHITE)


def m_4_5_1(p):
    sym_pedestrian(p, 0, 0.0, 1.15, WHITE)


MANDATORY = {
    "4.1.1": _blue_arrows("up"), "4.1.2": _blue_arrows("right"), "4.1.3": _blue_arrows("left"),
    "4.1.4": _blue_arrows("up_right"), "4.1.5": _blue_arrows("up_left"),
    "4.1.6": _blue_arrows("left_right"), "4.2.1": _blue_arrows("down_right"),
    "4.2.2": _blue_arrows("down_left"), "4.2.3": _blue_arrows("down_both"),
    "4.3": m_4_3, "4.4.1": m_4_4_1, "4.5.1": m_4_5_1,
}


# Signs of special regulation, information, service and plates.
def s_3_24(p, n=40, **_):
    p_3_24(p, n)


def s_3_25(p, n=40, **_):
    p_3_25(p, n)


def s_4_6(p, n=30, **_):
    body_circle(p, field=BLUE, rim=None)
    p.text(0, 0.03, str(n), 0.9, WHITE)


def s_5_1(p, **_):
    body_rect(p)
    # A carriageway running into the distance under a bridge.
    p.poly([(-0.8, 0.85), (-0.12, -0.1), (0.12, -0.1), (0.8, 0.85)], WHITE)
    p.poly([(-0.06, 0.85), (-0.02, 0.0), (0.02, 0.0), (0.06, 0.85)], BLUE)
    p.rect(-0.85, -0.5, 0.85, -0.3, WHITE)
    p.rect(-0.75, -0.3, -0.6, 0.1, WHITE)
    p.rect(0.6, -0.3, 0.75, 0.1, WHITE)


def s_5_5(p, **_):
    body_rect(p)
    p.arrow([(0, 0.75), (0, -0.75)], WHITE, 0.3, head=0.75, head_len=0.6)


def s_5_6(p, **_):
    s_5_5(p)
    p.bar([(-0.75, -0.75), (0.75, 0.75)], RED, 0.16)


def s_5_7_1(p, **_):
    body_rect(p, 1.0, 0.55)
    p.arrow([(-0.8, 0), (0.82, 0)], WHITE, 0.28, head=0.66, head_len=0.5)


def s_5_7_2(p, **_):
    body_rect(p, 1.0, 0.55)
    p.arrow([(0.8, 0), (-0.82, 0)], WHITE, 0.28, head=0.66, head_len=0.5)


def s_5_15_1(p, **_):
    body_rect(p, 1.0, 0.9)
    q = Pen(p.d, p.cx - 0.62 * p.r, p.cy, p.r * 0.5)
    sign_arrows_blue(q, "left")
    q = Pen(p.d, p.cx, p.cy, p.r * 0.5)
    sign_arrows_blue(q, "up")
    q = Pen(p.d, p.cx + 0.62 * p.r, p.cy, p.r * 0.5)
    sign_arrows_blue(q, "up_right")
    for x in (-0.31, 0.31):
        for y in (-0.75, -0.35, 0.05, 0.45):
            p.rect(x - 0.02, y, x + 0.02, y + 0.22, WHITE)


def s_5_19(p, **_):
    body_rect(p)
    tri = [(0, -0.86), (0.88, 0.72), (-0.88, 0.72)]
    p.d.polygon(rounded_polygon(p.pts(tri), 0.05 * p.r), fill=WHITE)
    for i in range(4):
        y0 = 0.62 - i * 0.0
        x = -0.62 + i * 0.34
        p.poly([(x, 0.66), (x + 0.2, 0.66), (x + 0.24, 0.5), (x + 0.04, 0.5)], BLACK)
    sym_pedestrian(p, 0.0, 0.02, 0.84, BLACK)


def s_5_20(p, **_):
    body_rect(p)
    tri = [(0, -0.86), (0.88, 0.72), (-0.88, 0.72)]
    p.d.polygon(rounded_polygon(p.pts(tri), 0.05 * p.r), fill=WHITE)
    p.rect(-0.6, 0.48, 0.6, 0.58, BLACK)
    p.poly([(-0.32, 0.5)] + [(0.32 * math.cos(math.radians(a)), 0.5 - 0.32 * math.sin(math.radians(a)))
                             for a in range(180, -1, -15)], BLACK)


def s_5_21(p, end=False, **_):
    body_rect(p, 1.0, 0.72)
    # A house, a car, and two people, one of them a child with a ball.
    p.poly([(-0.85, 0.55), (-0.85, -0.05), (-0.55, -0.4), (-0.25, -0.05), (-0.25, 0.55)], WHITE)
    p.rect(-0.64, 0.2, -0.46, 0.55, BLUE)
    sym_pedestrian(p, 0.05, 0.05, 0.85, WHITE)
    sym_child(p, 0.45, 0.22, 0.6, WHITE)
    p.circle(0.72, 0.45, 0.08, fill=WHITE)
    if end:
        p.bar([(-0.85, -0.62), (0.85, 0.62)], RED, 0.13)


def s_5_22(p, **_):
    s_5_21(p, end=True)


def s_settlement(p, name="ЛЕСНОЕ", end=False, blue=False, **_):
    w, h = 1.0, 0.5
    if blue:
        body_rect(p, w, h)
        col = WHITE
    else:
        p.rect(-w, -h, w, h, fill=SIGN_EDGE, radius=0.05)
        p.rect(-w + 0.02, -h + 0.02, w - 0.02, h - 0.02, fill=WHITE, radius=0.04)
        p.rect(-w + 0.05, -h + 0.05, w - 0.05, h - 0.05, fill=BLACK, radius=0.035)
        p.rect(-w + 0.08, -h + 0.08, w - 0.08, h - 0.08, fill=WHITE, radius=0.03)
        col = BLACK
    size = 0.42
    while p.text_width(name, size, condensed=True) > 1.7:
        size -= 0.02
    p.text(0, 0.0, name, size, col, condensed=True)
    if end:
        p.bar([(-0.88, 0.38), (0.88, -0.38)], RED, 0.1)


def s_5_23_1(p, **o):
    s_settlement(p, **o)


def s_5_24_1(p, **o):
    s_settlement(p, end=True, **o)


def s_5_25(p, **o):
    s_settlement(p, blue=True, **o)


def s_6_2(p, n=50, **_):
    body_rect(p)
    p.text(0, 0.03, str(n), 1.0, WHITE)


def s_6_3_1(p, **_):
    body_rect(p)
    u_turn(p, WHITE, w=0.22, x0=0.3, x1=-0.35, top=-0.3, bottom=0.75, end=0.45)


def s_6_4(p, **_):
    body_rect(p)
    p.text(0, 0.04, "P", 1.45, WHITE)


def s_6_8_1(p, **_):
    body_rect(p)
    p.rect(-0.15, -0.35, 0.15, 0.8, WHITE)
    p.rect(-0.55, -0.72, 0.55, -0.38, RED)


def s_7_inner(p):
    body_rect(p, 0.8, 1.0)
    p.rect(-0.6, -0.8, 0.6, 0.4, WHITE)


def s_7_1(p, **_):
    s_7_inner(p)
    p.rect(-0.12, -0.62, 0.12, 0.22, RED)
    p.rect(-0.42, -0.32, 0.42, -0.08, RED)


def s_7_3(p, **_):
    s_7_inner(p)
    sym_fuel(p, 0.0, -0.2, 0.9, BLACK)


def s_8_1_1(p, text="150 м", **_):
    body_plate(p, 1.0, 0.45)
    p.text(0, 0.0, text, 0.5, BLACK)


def s_8_2_1(p, text="100 м", **_):
    """Extent of a zone: a dimension line, arrows out to a bar at each end."""
    body_plate(p, 1.0, 0.45)
    p.arrow([(-0.66, 0.0), (-0.66, -0.27)], BLACK, 0.06, head=0.2, head_len=0.14)
    p.arrow([(-0.66, 0.0), (-0.66, 0.27)], BLACK, 0.06, head=0.2, head_len=0.14)
    p.bar([(-0.8, -0.3), (-0.52, -0.3)], BLACK, 0.05)
    p.bar([(-0.8, 0.3), (-0.52, 0.3)], BLACK, 0.05)
    p.text(0.12, 0.0, text, 0.42, BLACK)


def s_8_2_2(p, text="100 м", **_):
    """Zone of the stopping and parking bans (3.27-3.30): one arrow up from a base bar."""
    body_plate(p, 1.0, 0.45)
    p.bar([(-0.8, 0.3), (-0.52, 0.3)], BLACK, 0.05)
    p.arrow([(-0.66, 0.3), (-0.66, -0.3)], BLACK, 0.06, head=0.2, head_len=0.14)
    p.text(0.12, 0.0, text, 0.42, BLACK)


def s_8_5_4(p, text="8.00–18.00", **_):
    body_plate(p, 1.0, 0.4)
    p.text(0, 0.0, text, 0.34, BLACK, condensed=True)


def s_8_13(p, shape="left", **_):
    """Direction of the main road: bold for the main road, thin for the rest."""
    body_plate(p, 0.8, 0.8)
    if shape == "left":
        # Main road comes from below and turns left; a secondary road goes on up and to the right.
        p.bar([(0, 0.62), (0, 0.0), (-0.6, 0.0)], BLACK, 0.16)
        p.bar([(0, 0.0), (0, -0.6)], BLACK, 0.05)
        p.bar([(0, 0.0), (0.6, 0.0)], BLACK, 0.05)
    else:
        p.bar([(0, 0.62), (0, 0.0), (0.6, 0.0)], BLACK, 0.16)
        p.bar([(0, 0.0), (0, -0.6)], BLACK, 0.05)
        p.bar([(0, 0.0), (-0.6, 0.0)], BLACK, 0.05)


def s_8_4_1(p, **_):
    body_plate(p, 1.0, 0.45)
    sym_truck_side(p, 0, 0.0, 0.9, BLACK)


def s_5_3(p, **_):
    body_rect(p)
    sym_car_rear(p, 0, 0.05, 1.3, WHITE)


def s_5_15_2(p, **_):
    """Directions of one lane: here straight on or to the right."""
    body_rect(p, 0.6, 1.0)
    q = Pen(p.d, p.cx, p.cy, p.r * 0.8)
    sign_arrows_blue(q, "up_right")


def s_5_15_7(p, **_):
    """Two lanes, one in each direction."""
    body_rect(p)
    p.arrow([(0.38, 0.7), (0.38, -0.7)], WHITE, 0.2, head=0.52, head_len=0.42)
    p.arrow([(-0.38, -0.7), (-0.38, 0.7)], WHITE, 0.2, head=0.52, head_len=0.42)
    for y in (-0.8, -0.4, 0.0, 0.4):
        p.rect(-0.02, y, 0.02, y + 0.22, WHITE)


def s_5_15_8(p, **_):
    """Number of lanes: three arrows, one for each lane."""
    body_rect(p)
    for x in (-0.55, 0.0, 0.55):
        p.arrow([(x, 0.7), (x, -0.7)], WHITE, 0.16, head=0.42, head_len=0.36)


def s_5_19_2(p, **_):
    """The far edge of a pedestrian crossing: the walker faces the other way."""
    body_rect(p)
    tri = [(0, -0.86), (0.88, 0.72), (-0.88, 0.72)]
    p.d.polygon(rounded_polygon(p.pts(tri), 0.05 * p.r), fill=WHITE)
    for i in range(4):
        x = 0.42 - i * 0.34
        p.poly([(x, 0.66), (x + 0.2, 0.66), (x + 0.16, 0.5), (x - 0.04, 0.5)], BLACK)
    # Mirror image of the walker of 5.19.1.
    sym_pedestrian(_Mirror(p), 0.0, 0.02, 0.84, BLACK)


class _Mirror:
    """A pen that draws the mirror image (left to right) of what it is given."""

    def __init__(self, pen):
        self._p = pen

    def __getattr__(self, name):
        fn = getattr(self._p, name)
        if name in ("poly", "line", "bar", "arrow"):
            return lambda seq, *a, **k: fn([(-u, v) for u, v in seq], *a, **k)
        if name == "circle":
            return lambda u, v, *a, **k: fn(-u, v, *a, **k)
        if name == "rect":
            return lambda u0, v0, u1, v1, *a, **k: fn(-u1, v0, -u0, v1, *a, **k)
        return fn


def s_5_26(p, **o):
    s_settlement(p, blue=True, **o)
    p.bar([(-0.88, 0.38), (0.88, -0.38)], RED, 0.1)


def s_6_16(p, **_):
    body_rect(p)
    p.text(0, -0.38, "СТОП", 0.42, WHITE)
    p.rect(-0.75, 0.12, 0.75, 0.28, WHITE)
    p.arrow([(0, 0.75), (0, 0.4)], WHITE, 0.12, head=0.3, head_len=0.2)


def s_7_11(p, **_):
    s_7_inner(p)
    # A table with a bench and a tree beside it.
    p.rect(-0.45, -0.12, 0.15, -0.04, BLACK)
    p.rect(-0.4, -0.04, -0.34, 0.25, BLACK)
    p.rect(0.04, -0.04, 0.1, 0.25, BLACK)
    p.rect(-0.5, 0.1, 0.2, 0.16, BLACK)
    p.rect(0.36, -0.2, 0.42, 0.25, BLACK)
    p.circle(0.39, -0.42, 0.2, fill=BLACK)


SPECIAL = {
    "3.24": s_3_24, "3.25": s_3_25, "4.6": s_4_6, "5.1": s_5_1, "5.5": s_5_5, "5.6": s_5_6,
    "5.7.1": s_5_7_1, "5.7.2": s_5_7_2, "5.15.1": s_5_15_1, "5.19.1": s_5_19, "5.20": s_5_20,
    "5.21": s_5_21, "5.22": s_5_22, "5.23.1": s_5_23_1, "5.24.1": s_5_24_1, "5.25": s_5_25,
    "6.2": s_6_2, "6.3.1": s_6_3_1, "6.4": s_6_4, "6.8.1": s_6_8_1, "7.1": s_7_1, "7.3": s_7_3,
    "8.1.1": s_8_1_1, "8.2.1": s_8_2_1, "8.2.2": s_8_2_2, "8.5.4": s_8_5_4, "8.13": s_8_13, "8.4.1": s_8_4_1,
    "5.3": s_5_3, "5.15.2": s_5_15_2, "5.15.7": s_5_15_7, "5.15.8": s_5_15_8, "5.19.2": s_5_19_2,
    "5.26": s_5_26, "6.16": s_6_16, "7.11": s_7_11,
}

# Height of a sign's outline relative to r, for stacking signs on a post.
EXTENT = {"5.7.1": 0.55, "5.7.2": 0.55, "5.15.1": 0.9, "5.21": 0.72, "5.22": 0.72,
          "5.23.1": 0.5, "5.24.1": 0.5, "5.25": 0.5, "8.1.1": 0.45, "8.2.1": 0.45, "8.2.2": 0.45,
          "8.5.4": 0.4, "8.13": 0.8, "8.4.1": 0.45, "5.26": 0.5}
PLATES = {"8.1.1", "8.2.1", "8.2.2", "8.5.4", "8.13", "8.4.1"}


def sign_extent(code):
    """(top, bottom) of a sign's outline in units of r."""
    if code in EXTENT:
        e = EXTENT[code]
        return -e, e
    if code in WARNING:
        return -0.96, 0.86
    if code == "2.4":
        return -0.86, 0.96
    return -1.0, 1.0
