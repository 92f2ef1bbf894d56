#!/usr/bin/python3
"""Draws the demo bank's pictures from their descriptions below and writes
them as JPEG files (quality 90) into content/demo/images/A_B/.

Usage: make_demo_pictures.py [--only NAME[,NAME...]] [--preview DIR]

Every picture is described 480 units wide, drawn at 960 pixels and reduced
with an area filter to 720 (three times the handheld's 240 pixels, which the
importer keeps: the program shows them sharp in a window at a higher factor).
--preview also writes each picture at 240 pixels as PNG into DIR.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo_draw import BLACK, SS, WHITE, draw_sign, font, sign_extent  # noqa: E402
import demo_scene as sc  # noqa: E402
from demo_scene import (CX, CY, E_LANE, MARK, MARK_YELLOW, N_LANE, RW, S_LANE,  # noqa: E402
                        W_LANE, car_e, car_n, car_s, car_w, crossroads)

W = 480
OUT_WIDTH = 720  # pixels of the written picture
SKY = (214, 228, 242)
POST = (150, 152, 156)

# --------------------------------------------------------------------------
# Descriptions. Signs are named by their number; options go to the drawer.

SIGNS = [
    "1.1", "1.2", "1.5", "1.6", "1.7", "1.8", "1.11.1", "1.11.2", "1.13", "1.16", "1.17",
    "1.20.1", "1.22", "1.23", "1.24", "1.25", "1.33", "2.1", "2.2", "2.3.1", "2.3.2", "2.3.3",
    "2.4", "2.5", "2.7", "3.1", "3.2", "3.4", "3.9", "3.10", "3.11", "3.13", "3.18.1", "3.18.2",
    "3.19", "3.20", "3.21", "3.22", ("3.24", {"n": 40}), ("3.25", {"n": 40}), "3.27", "3.28",
    "3.29", "3.30", "3.31", "4.1.1", "4.1.2", "4.1.3", "4.1.4", "4.1.5", "4.1.6", "4.2.1",
    "4.2.2", "4.2.3", "4.3", "4.4.1", "4.5.1", ("4.6", {"n": 30}), "5.1", "5.5", "5.6", "5.7.1",
    "5.15.1", "5.19.1", "5.20", "5.21", "5.22", "5.23.1", "5.24.1", "5.25", ("6.2", {"n": 50}),
    "6.3.1", "6.4", "6.8.1", "7.1", "7.3",
]

# Signs with plates, stacked on one post (top first).
POSTS = {
    "post_3_27_8_5_4": [("3.27", {}), ("8.5.4", {"text": "8.00–18.00"})],
    "post_3_28_8_2_2": [("3.28", {}), ("8.2.2", {"text": "100 м"})],
    "post_1_23_8_1_1": [("1.23", {}), ("8.1.1", {"text": "150 м"})],
    "post_2_1_8_13": [("2.1", {}), ("8.13", {"shape": "left"})],
    "post_3_20_8_4_1": [("3.20", {}), ("8.4.1", {})],
    "post_6_4_8_2_1": [("6.4", {}), ("8.2.1", {"text": "50 м"})],
}

# Numbered rows of signs, for «Какой из знаков ...» questions.
ROWS = {
    "row_01": ["3.27", "3.28", "3.31"],
    "row_02": ["2.1", "2.4", "2.5"],
    "row_03": ["1.22", "5.19.1", "1.23"],
    "row_04": ["3.1", "3.2", "5.5"],
    "row_05": ["4.1.1", "5.5", "6.3.1"],
    "row_06": ["1.1", "1.2", "1.5"],
    "row_07": ["3.18.2", "3.19", "4.1.3"],
    "row_08": [("3.24", {"n": 60}), ("6.2", {"n": 60}), ("4.6", {"n": 60})],
    "row_09": ["1.7", "4.3", "1.6"],
    "row_10": ["3.20", "3.21", "3.22"],
    "row_11": ["5.23.1", "5.25", "5.24.1"],
    "row_12": ["2.3.1", "2.1", "1.6"],
}


def marking(kind):
    """A stretch of two-lane road seen from above, with the marking `kind`."""
    H = 200
    y0, y1 = 40, 160
    el = [("area", (0, 0, W, y0 - 16), sc.PAVEMENT), ("area", (0, y1 + 16, W, H), sc.PAVEMENT),
          ("road_h", 100, 120 + 32)]
    mid = [(0, 100), (W, 100)]
    if kind == "1.1":
        el += [("solid", mid)]
    elif kind == "1.3":
        el += [("solid", [(0, 96), (W, 96)]), ("solid", [(0, 104), (W, 104)])]
    elif kind == "1.5":
        el += [("dash", (6, 100), (W, 100), 22, 66)]
    elif kind == "1.6":
        el += [("dash", (6, 100), (W, 100), 66, 22)]
    elif kind == "1.11":
        # Broken line on the side of the lower (eastbound) lane.
        el += [("solid", [(0, 96), (W, 96)]), ("dash", (6, 104), (W, 104), 30, 30)]
        el += [("car", "А", 170, 130, 90), ("car", "Б", 310, 70, 270)]
    elif kind == "1.12":
        el += [("solid", mid), ("solid", [(300, 100), (300, 158)], MARK, 8),
               ("car", "А", 240, 130, 90)]
    elif kind == "1.13":
        el += [("solid", mid)]
        for i in range(5):
            y = 104 + i * 11
            el.append(("area", (0, 0, 0, 0), sc.ASPHALT))
            el.append(("tri", (300, y, 318, y + 9)))
        el += [("car", "А", 230, 130, 90)]
    elif kind == "1.2":
        # Edge lines along both sides of the carriageway, a broken centre line.
        el += [("dash", (6, 100), (W, 100), 22, 66), ("solid", [(0, 32), (W, 32)]),
               ("solid", [(0, 168), (W, 168)]), ("car", "А", 240, 134, 90)]
    elif kind == "1.9":
        # Reversible lane boundary: a double broken line.
        el += [("dash", (6, 96), (W, 96), 36, 12), ("dash", (6, 104), (W, 104), 36, 12)]
    elif kind == "1.14.2":
        # A zebra with arrows beside it for the pedestrians' directions.
        el += [("dash", (6, 100), (180, 100), 22, 66), ("zebra", 214, 28, 266, 172, "h"),
               ("dash", (300, 100), (W, 100), 22, 66),
               ("arrow", [(202, 44), (202, 86)], MARK, 5), ("arrow", [(278, 156), (278, 114)], MARK, 5)]
    elif kind == "1.14.1":
        el += [("dash", (6, 100), (200, 100), 22, 66), ("zebra", 214, 28, 266, 172, "h"),
               ("dash", (280, 100), (W, 100), 22, 66)]
    elif kind == "1.4":
        el += [("dash", (6, 100), (W, 100), 22, 66),
               ("solid", [(0, 171), (W, 171)], MARK_YELLOW, 4), ("car", "А", 240, 140, 90)]
    elif kind == "1.10":
        el += [("dash", (6, 100), (W, 100), 22, 66),
               ("dash", (4, 171), (W, 171), 18, 18, MARK_YELLOW, 4), ("car", "А", 240, 140, 90)]
    elif kind == "1.17":
        el += [("dash", (6, 100), (W, 100), 22, 66)]
        zig = [(150, 154)]
        x = 150
        while x < 330:
            x += 12
            zig.append((x, 140 if len(zig) % 2 else 154))
        el += [("solid", [(150, 154), (150, 140)], MARK_YELLOW, 3), ("solid", zig, MARK_YELLOW, 3),
               ("solid", [(zig[-1][0], 140), (zig[-1][0], 154)], MARK_YELLOW, 3),
               ("solid", [(140, 160), (340, 160)], MARK_YELLOW, 3)]
    elif kind == "1.16.1":
        el += [("dash", (6, 100), (150, 100), 22, 66), ("dash", (340, 100), (W, 100), 22, 66)]
        isl = [(150, 100), (230, 86), (340, 100), (230, 114), (150, 100)]
        el += [("solid", isl)]
        for x in range(178, 320, 14):
            el.append(("solid", [(x, 92 if x < 290 else 96), (x + 10, 108 if x < 290 else 104)], MARK, 2))
    elif kind == "1.18":
        el = [("area", (0, 0, W, H), sc.PAVEMENT), ("road_h", 100, 184)]
        el += [("solid", [(0, 10), (W, 10)]), ("dash", (6, 70), (W, 70), 30, 30),
               ("dash", (6, 130), (W, 130), 30, 30), ("solid", [(0, 190), (W, 190)])]
        el += [("arrow", [(220, 40), (320, 40), (335, 34), (345, 20)], MARK, 6),
               ("arrow", [(220, 100), (360, 100)], MARK, 6),
               ("arrow", [(220, 160), (360, 160)], MARK, 6),
               ("arrow", [(290, 160), (320, 166), (332, 180)], MARK, 6)]
        el += [("car", "А", 110, 40, 90), ("car", "Б", 110, 100, 90), ("car", "В", 110, 160, 90)]
    return el, H


MARKINGS = ["1.1", "1.3", "1.5", "1.6", "1.11", "1.12", "1.13", "1.14.1", "1.4", "1.10", "1.17",
            "1.16.1", "1.18"]


def sky_light(state, arrow=None):
    return [("sky",), ("bigl", state, arrow)], 240


def rail_scene(state, barrier):
    """A road crossing a railway, seen from above, car А approaching from below."""
    el = [("road_v", 240, 96), ("dash", (240, 0), (240, 240), 10, 10), ("railway_h", 80),
          ("solid", [(240, 142), (288, 142)], MARK, 4)]
    if barrier:
        el += [("barrier", 296, 122, 244)]
        el += [("barrier", 184, 40, 236)]
    el += [("light_pole", 0)]
    el = [e for e in el if e[0] != "light_pole"]
    el += [("rail_light", 340, 125, state), ("car", "А", 264, 200, 0)]
    return el, 240


SCENES = {
    # Equal crossroads: car Б comes from the right of А.
    "scene_01": (crossroads() + [car_s("А"), car_e("Б"), ("path", sc.P_S_STRAIGHT),
                                 ("path", sc.P_E_STRAIGHT)], 240),
    # Equal crossroads: А turns left, oncoming Б goes straight.
    "scene_02": (crossroads() + [car_s("А"), car_n("Б"), ("path", sc.P_S_LEFT),
                                 ("path", sc.P_N_STRAIGHT)], 240),
    # Equal crossroads with tram lines on the cross street; the tram comes from the left.
    "scene_03": (crossroads(centre=None) + [("rails_h", CY, 0, W), ("tram", 120, CY, 90),
                                            car_s("А"), ("path", sc.P_S_STRAIGHT),
                                            ("path", [(172, CY), (440, CY)])], 240),
    # Main road for А (2.1), Б on the secondary road from the right (2.4).
    "scene_04": (crossroads() + [car_s("А"), car_e("Б"), ("sign", "2.1", 310, 196, 16),
                                 ("sign", "2.4", 356, 40, 16), ("path", sc.P_S_STRAIGHT),
                                 ("path", sc.P_E_STRAIGHT)], 240),
    # А on the secondary road (2.4), Б on the main road from the left (2.1).
    "scene_05": (crossroads() + [car_s("А"), car_w("Б"), ("sign", "2.4", 310, 196, 16),
                                 ("sign", "2.1", 150, 190, 16), ("path", sc.P_S_STRAIGHT),
                                 ("path", sc.P_W_STRAIGHT)], 240),
    # Three cars at an equal crossroads, all going straight.
    "scene_06": (crossroads() + [car_s("А"), car_e("Б"), car_n("В"), ("path", sc.P_S_STRAIGHT),
                                 ("path", sc.P_E_STRAIGHT), ("path", sc.P_N_STRAIGHT)], 240),
    # Lights green for both; А turns left, oncoming Б goes straight.
    "scene_07": (crossroads(stop_lines="sn") + [car_s("А"), car_n("Б"),
                                                ("light", 306, 186, "green"),
                                                ("light", 174, 54, "green"),
                                                ("path", sc.P_S_LEFT), ("path", sc.P_N_STRAIGHT)], 240),
    # Main light red with the green right-turn arrow lit; Б comes from the left on green.
    "scene_08": (crossroads(stop_lines="sw") + [car_s("А"), car_w("Б"),
                                                ("light", 306, 186, "red", False, "green"),
                                                ("light", 160, 186, "green", True),
                                                ("path", sc.P_S_RIGHT), ("path", sc.P_W_STRAIGHT)], 240),
    # Unregulated pedestrian crossing with a pedestrian on it.
    "scene_09": ([("road_v", 240, 96), ("dash", (240, 0), (240, 90), 10, 10),
                  ("dash", (240, 140), (240, 240), 10, 10), ("zebra", 192, 96, 288, 134, "v"),
                  ("area", (150, 0, 192, 240), sc.PAVEMENT), ("area", (288, 0, 330, 240), sc.PAVEMENT),
                  ("sign", "5.19.1", 310, 150, 15), ("person", 250, 124),
                  ("arrow", [(262, 112), (232, 112)], (40, 40, 40), 2.5),
                  ("car", "А", 264, 200, 0), ("path", [(264, 176), (264, 20)])], 240),
    # Level crossing, barrier down and red lights flashing.
    "scene_10": rail_scene("red", True),
    # Level crossing without barrier, white lamp flashing.
    "scene_11": rail_scene("white", False),
    # Turning right on green; pedestrians cross the road being entered.
    "scene_12": (crossroads(zebras="e", stop_lines="s") + [car_s("А"), ("light", 306, 186, "green"),
                                                           ("person", 320, 138), ("person", 314, 108),
                                                           ("path", sc.P_S_RIGHT)], 240),
    # Roundabout: А enters (4.3 and 2.4 at its entry), Б is on the ring.
    "scene_13": ([("road_v", 240, 96), ("road_h", 120, 96), ("ring", 240, 120, 100, 46),
                  ("car", "А", 264, 212, 0), ("car", "Б", 170, 120, 180),
                  ("sign", "4.3", 318, 176, 15), ("sign", "2.4", 318, 214, 15),
                  ("path", [(264, 188), (264, 170), (290, 150)]),
                  ("path", [(170, 146), (185, 172), (214, 185)])], 240),
    # Overtaking across a pedestrian crossing.
    "scene_14": ([("road_h", 120, 96), ("dash", (0, 120), (W, 120), 10, 10),
                  ("zebra", 300, 72, 336, 168, "h"), ("sign", "5.19.1", 345, 186, 15),
                  ("car", "Б", 240, 144, 90), ("car", "А", 165, 144, 90),
                  ("path", [(192, 144), (205, 100), (300, 96), (360, 96), (400, 140), (440, 144)])], 240),
    # Car А stands three metres before a pedestrian crossing.
    "scene_15": ([("area", (0, 168, W, 240), sc.PAVEMENT), ("road_h", 120, 96),
                  ("dash", (0, 120), (W, 120), 10, 10), ("zebra", 300, 72, 336, 168, "h"),
                  ("car", "А", 268, 150, 90, None), ("sign", "5.19.1", 345, 200, 15),
                  ("solid", [(295, 176), (300, 176)], BLACK, 1.5), ("text", "3 м", 296, 192, 16)], 240),
    # Solid centre line; А behind a slow lorry-like Б.
    "scene_16": ([("road_h", 120, 96), ("solid", [(0, 120), (W, 120)]),
                  ("car", "Б", 275, 144, 90), ("car", "А", 195, 144, 90),
                  ("path", [(222, 144), (230, 100), (300, 96), (330, 100)])], 240),
    # Traffic light flashing yellow; А on the secondary road, Б on the main road from the left.
    "scene_17": (crossroads() + [car_s("А"), car_w("Б"), ("light", 306, 180, "yellow_flash"),
                                 ("sign", "2.4", 320, 222, 13), ("sign", "2.1", 150, 190, 16),
                                 ("path", sc.P_S_STRAIGHT), ("path", sc.P_W_STRAIGHT)], 240),
    # Three lanes with lane arrows before a junction.
    "scene_18": marking("1.18"),
    # T-junction: secondary road from the right with 2.4; А on the main road turns right into it.
    "scene_19": ([("road_h", 120, 96), ("road_v", 240, 96, 120, 240), ("dash", (0, 120), (192, 120), 10, 10),
                  ("dash", (288, 120), (W, 120), 10, 10), ("dash", (240, 172), (240, 240), 10, 10),
                  ("car", "А", 330, 96, 270), ("car", "Б", 264, 204, 0),
                  ("sign", "2.4", 310, 205, 15), ("sign", "2.1", 370, 40, 15),
                  ("path", [(304, 96), (260, 96), (222, 110), (216, 150), (216, 230)]),
                  ("path", [(264, 178), (264, 150), (290, 144), (440, 144)])], 240),
    # Equal crossroads: А turns left, Б from the right turns right (into the same road? no: away).
    "scene_20": (crossroads() + [car_s("А"), car_e("Б"), ("path", sc.P_S_LEFT),
                                 ("path", sc.P_E_LEFT)], 240),
    # Equal crossroads with a tram turning left; А goes straight towards it.
    "scene_21": (crossroads(centre=None) + [("rails_v", CX, 0, 240), ("tram", CX, 50, 180),
                                            car_s("А"), ("path", [(CX, 100), (CX, 112), (CX + 10, 135),
                                                                    (CX + 40, 142), (440, 142)]),
                                            ("path", [(N_LANE + 8, 178), (N_LANE + 8, 20)])], 240),
    # Red and yellow lamps lit together.
    "light_red_yellow": sky_light("red+yellow"),
    "light_yellow_flash": sky_light("yellow_flash"),
    "light_green_flash": sky_light("green_flash"),
    "light_red_arrow": sky_light("red", "green"),
    "light_yellow": sky_light("yellow"),
    "rail_white": ([("sky",), ("bigrail", "white")], 220),
    "rail_red": ([("sky",), ("bigrail", "red")], 220),
}


# --------------------------------------------------------------------------
# Rendering.

def new_canvas(h, colour=SKY):
    img = Image.new("RGB", (W * SS, h * SS), colour)
    return img, ImageDraw.Draw(img)


def post_picture(stack, h=220):
    """Signs stacked on one post, centred."""
    img, d = new_canvas(h)
    r = 92
    gap = 6
    sizes = []
    for code, opt in stack:
        t, b = sign_extent(code)
        sizes.append((code, opt, t, b))
    total = sum((b - t) * r for _, _, t, b in sizes) + gap * (len(sizes) - 1)
    if total > h - 16:
        r = r * (h - 16 - gap * (len(sizes) - 1)) / (total - gap * (len(sizes) - 1))
        total = h - 16
    y = (h - total) / 2
    cx = W / 2
    d.rectangle((SS * (cx - 4), SS * y, SS * (cx + 4), SS * h), fill=POST)
    for code, opt, t, b in sizes:
        cy = y - t * r
        draw_sign(d, code, SS * cx, SS * cy, SS * r, **opt)
        y += (b - t) * r + gap
    return img


def row_picture(codes, h=200):
    img, d = new_canvas(h)
    n = len(codes)
    r = 62 if n <= 3 else 50
    step = W / n
    f = font(SS * 22)
    for i, item in enumerate(codes):
        code, opt = item if isinstance(item, tuple) else (item, {})
        cx = step * (i + 0.5)
        cy = 86
        t, b = sign_extent(code)
        cy = 86 - (t + b) / 2 * r
        draw_sign(d, code, SS * cx, SS * cy, SS * r, **opt)
        label = str(i + 1)
        l, tt, rr, bb = d.textbbox((0, 0), label, font=f)
        d.text((SS * cx - (l + rr) / 2, SS * 178 - (tt + bb) / 2), label, font=f, fill=BLACK)
    return img


def scene_picture(elements, h):
    img, d = new_canvas(h)
    for i, el in enumerate(elements):
        if el[0] == "tri":
            x0, y0, x1, y1 = el[1]
            # A give-way tooth pointing against the traffic (westwards).
            d.polygon([(SS * x1, SS * y0), (SS * x1, SS * y1), (SS * x0, SS * (y0 + y1) / 2)], fill=MARK)
    rest = [e for e in elements if e[0] != "tri"]
    sc.draw_scene(d, W, h, rest)
    # Teeth go on top of the asphalt.
    for el in elements:
        if el[0] == "tri":
            x0, y0, x1, y1 = el[1]
            d.polygon([(SS * x1, SS * y0), (SS * x1, SS * y1), (SS * x0, SS * (y0 + y1) / 2)], fill=MARK)
    return img


def all_pictures():
    pics = {}
    for item in SIGNS:
        code, opt = item if isinstance(item, tuple) else (item, {})
        pics["sign_" + code.replace(".", "_")] = lambda c=code, o=opt: post_picture([(c, o)])
    for name, stack in POSTS.items():
        pics[name] = lambda s=stack: post_picture(s)
    for name, codes in ROWS.items():
        pics[name] = lambda c=codes: row_picture(c)
    for kind in MARKINGS:
        if kind == "1.18":
            continue
        pics["mark_" + kind.replace(".", "_")] = lambda k=kind: scene_picture(*marking(k))
    for name, (elements, h) in SCENES.items():
        pics[name] = lambda e=elements, hh=h: scene_picture(e, hh)
    return pics


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--only", default="")
    ap.add_argument("--preview", default="")
    ap.add_argument("--out", default="")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    out = args.out or os.path.normpath(os.path.join(here, "..", "..", "content", "demo", "images", "A_B"))
    os.makedirs(out, exist_ok=True)
    pics = all_pictures()
    if args.list:
        print("\n".join(sorted(pics)))
        return
    only = set(filter(None, args.only.split(",")))
    for name, make in sorted(pics.items()):
        if only and name not in only:
            continue
        big = make()
        img = big.resize((OUT_WIDTH, big.height * OUT_WIDTH // big.width), Image.BOX)
        img.save(os.path.join(out, name + ".jpg"), "JPEG", quality=90)
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            small = img.resize((240, img.height * 240 // img.width), Image.BOX)
            small.save(os.path.join(args.preview, name + ".png"))
    print(f"{len(only) or len(pics)} pictures written to {out}")


if __name__ == "__main__":
    main()
