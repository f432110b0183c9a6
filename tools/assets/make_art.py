"""Writes every image under res/img and res/icon, and the web page's icons: SVG drawn here,
rendered by rsvg-convert."""

import os
import random
import subprocess
import sys
import tempfile

import figures as fg
from svg_kit import (OUTLINE, circle, ellipse, group, line, linear_gradient, path, rect, svg,
                     text)

W, H = 640, 480


# ---------------------------------------------------------------- scenery pieces

def sky(gid, top, bottom):
    return (linear_gradient(gid, [(0, top), (1, bottom)]),
            f'<rect width="{W}" height="{H}" fill="url(#{gid})"/>')


def flame(x, y, s, rng):
    """A flickering flame standing on x,y, about 40*s tall."""
    h = (34 + rng.uniform(0, 14)) * s
    w = (16 + rng.uniform(0, 6)) * s
    lean = rng.uniform(-6, 6) * s
    outer = (f"M{x - w:g},{y:g} "
             f"C{x - w * 1.1:g},{y - h * 0.5:g} {x + lean - w * 0.3:g},{y - h * 0.7:g} "
             f"{x + lean:g},{y - h:g} "
             f"C{x + lean + w * 0.4:g},{y - h * 0.6:g} {x + w * 1.1:g},{y - h * 0.45:g} "
             f"{x + w:g},{y:g} Z")
    inner = (f"M{x - w * 0.5:g},{y:g} "
             f"C{x - w * 0.6:g},{y - h * 0.35:g} {x + lean * 0.5:g},{y - h * 0.45:g} "
             f"{x + lean * 0.6:g},{y - h * 0.62:g} "
             f"C{x + w * 0.5:g},{y - h * 0.35:g} {x + w * 0.55:g},{y - h * 0.2:g} "
             f"{x + w * 0.5:g},{y:g} Z")
    return path(outer, "#ff6d00", OUTLINE, 2.5) + path(inner, "#ffea00", "none", 0)


def smoke(x, y, s, colour="#9e9aa8"):
    out = ""
    for dx, dy, r in ((0, 0, 16), (18, -10, 20), (38, -4, 15), (22, 8, 14)):
        out += circle(x + dx * s, y + dy * s, r * s, colour, OUTLINE, 2, 'fill-opacity="0.92"')
    return out


def city(night, rng, base=440):
    """Far buildings behind the street, pale so the play stands out."""
    out = ""
    col = "#a9c5e0" if not night else "#3b4478"
    win = "#d6e6f5" if not night else "#ffe082"
    x = 150
    while x < W:
        w = rng.randint(40, 80)
        h = rng.randint(90, 200)
        out += rect(x, base - h, w, h + 2, col, "none", 0)
        for wy in range(base - h + 12, base - 10, 22):
            for wx in range(x + 8, x + w - 10, 16):
                if rng.random() < (0.5 if night else 0.75):
                    out += rect(wx, wy, 7, 10, win, "none", 0)
        x += w + rng.randint(4, 20)
    return out


def burning_building(night, rng, variant, base=440):
    """The building on fire at the upper left; its top window (x 10..102, y 26..112) is where
    items come out."""
    wall = ("#c2593b", "#8f3a26") if variant == 0 else ("#6f7f99", "#4b5870")
    out = rect(-10, -10, 168, base + 20, wall[0], OUTLINE, 4)
    # bricks or panels
    for y in range(0, base, 18):
        off = 0 if (y // 18) % 2 == 0 else 14
        for x in range(-10 + off, 158, 28):
            out += line([(x, y), (x, y + 18)], wall[1], 1.5, 0)
        out += line([(-10, y), (158, y)], wall[1], 1.5, 0)
    # the open window with fire inside
    out += rect(10, 26, 92, 86, "#3a1410", OUTLINE, 4, 4)
    out += rect(14, 72, 84, 40, "#ff8f00", "none", 0, 0, 'fill-opacity="0.55"')
    for k in range(4):
        out += flame(24 + 22 * k, 112, 0.7, rng)
    out += rect(4, 108, 104, 10, "#eeeeee", OUTLINE, 3)  # sill
    # other windows: some burning, some dark
    windows = ((20, 160, False), (86, 160, True), (20, 250, True), (86, 250, False),
               (20, 340, False), (86, 340, False))
    for (wx, wy, burning) in windows:
        if wy + 56 > base - 60:
            continue
        glass = "#ffcc80" if burning else ("#5d6d8a" if not night else "#26304d")
        out += rect(wx, wy, 44, 56, glass, OUTLINE, 3, 3)
        out += line([(wx + 22, wy), (wx + 22, wy + 56)], OUTLINE, 2, 0)
        if burning:
            out += flame(wx + 14, wy + 56, 0.55, rng) + flame(wx + 32, wy + 56, 0.5, rng)
    # fire licking out over the top window and up the wall, smoke drifting up and away
    for k in range(4):
        out += flame(22 + 24 * k, 30, 0.8, rng)
    out += flame(150, 150, 0.9, rng) + flame(156, 190, 0.7, rng)
    out += smoke(112, 8, 1.0, "#8d8797" if not night else "#5d5870")
    out += smoke(150, 112, 0.7, "#8d8797" if not night else "#5d5870")
    # door
    out += rect(52, base - 50, 50, 52, "#5d4037", OUTLINE, 3, 3)
    return out


def street(night, top=440):
    out = rect(-5, top, W + 10, H - top + 10, "#b0b4ba" if not night else "#6b7080", OUTLINE, 3)
    out += rect(-5, 462, W + 10, 30, "#7d828a" if not night else "#4b505e", OUTLINE, 3)
    for x in range(0, W, 64):
        out += line([(x, top + 1), (x - 8, 462)], "#8e9299" if not night else "#585d6b", 2, 0)
    return out


def hydrant(x, y):
    out = rect(x - 9, y - 30, 18, 30, "#e53935", OUTLINE, 2.5, 3)
    out += ellipse(x, y - 30, 11, 6, "#e53935", OUTLINE, 2.5)
    out += rect(x - 15, y - 22, 30, 7, "#c62828", OUTLINE, 2, 2)
    return out


def stars_and_moon(rng):
    out = circle(560, 160, 26, "#fff9c4", OUTLINE, 2)
    out += circle(572, 152, 22, "#34407f", "none", 0)
    for _ in range(40):
        x, y = rng.uniform(170, 630), rng.uniform(90, 250)
        out += circle(x, y, rng.uniform(0.8, 1.8), "#ffffff", "none", 0)
    return out


def sun_and_clouds():
    out = circle(600, 210, 30, "#fff59d", "#ffd54f", 4)
    for x, y in ((460, 130), (250, 120)):
        for dx, dy, r in ((0, 0, 16), (18, -8, 20), (38, 0, 15)):
            out += circle(x + dx, y + dy, r, "#ffffff", "none", 0, 'fill-opacity="0.85"')
    return out


def stage_background(variant):
    rng = random.Random(7 + variant)
    night = variant == 1
    defs, body = sky("sky", "#4fb3ff", "#fff0c2") if not night else sky("sky", "#1f2a6b", "#6a5acd")
    gdefs, gbody = fire_glow()
    defs += gdefs
    body += gbody
    body += sun_and_clouds() if not night else stars_and_moon(rng)
    body += city(night, rng)
    body += street(night)
    body += burning_building(night, rng, variant)
    body += hydrant(186, 452)
    return svg(W, H, body, defs)


def fire_glow():
    """The glow of the fire on the sky around the building."""
    defs = ('<radialGradient id="glow"><stop offset="0" stop-color="#ff9100" stop-opacity="0.55"/>'
            '<stop offset="1" stop-color="#ff9100" stop-opacity="0"/></radialGradient>')
    return defs, '<circle cx="90" cy="80" r="230" fill="url(#glow)"/>'


# ---------------------------------------------------------------- captions and digits

def digits():
    out = ""
    for d in range(10):
        out += text(60 * d + 30, 52, str(d), 52, "#fff176", OUTLINE, 7,
                    extra='font-stretch="condensed"')
    return svg(600, 60, out)


def gameover():
    body = rect(6, 10, 388, 82, "#311b92", OUTLINE, 4, 18, 'fill-opacity="0.85"')
    body += text(200, 72, "GAME OVER", 54, "#ff5252", OUTLINE, 9)
    return svg(400, 100, body)


def miss_caption():
    return svg(90, 40, text(45, 32, "MISS", 28, "#ff5252", OUTLINE, 6))


def sheet(width, height, body):
    return svg(width, height, body)


# ---------------------------------------------------------------- title screens

def logo(y, sub, sub_colour):
    defs = linear_gradient("logo", [(0, "#fff59d"), (0.55, "#ffca28"), (1, "#ff6f00")])
    body = text(392, y, "Kessaria", 88, "url(#logo)", OUTLINE, 14)
    body += text(392, y + 40, sub, 24, sub_colour, OUTLINE, 6)
    return defs, body


def title_picture(mode):
    rng = random.Random(21 + mode)
    night = mode == 1
    defs, body = sky("sky", "#4fb3ff", "#fff0c2") if not night else sky("sky", "#1f2a6b", "#6a5acd")
    gdefs, gbody = fire_glow()
    defs += gdefs
    body += gbody
    body += sun_and_clouds() if not night else stars_and_moon(rng)
    ground = 336
    body += city(night, rng, ground)
    body += street(night, ground)
    body += burning_building(night, rng, mode, ground)
    team = "brisca" if mode == 0 else "ilvane"
    body += group(fg.catcher_pair(team, 0), 300, ground - 150 * 1.2 + 2, 1.2)
    body += group(fg.jumper_cell("rising", "GR"[mode]), 352, 146, 0.8)
    body += group(fg.star_item(), 540, 200, 0.7, rotate=12)
    body += group(fg.cross_item(), 220, 200, 0.6, rotate=-10)
    ldefs, lbody = logo(100, "Rescue Team" if mode == 0 else "Night Shift  -  EXTRA",
                        "#ffffff" if mode == 0 else "#80deea")
    defs += ldefs
    body += lbody
    return svg(W, H, body, defs)


def title_hiscore():
    body = rect(112, 360, 306, 86, "#1a1446", OUTLINE, 4, 16, 'fill-opacity="0.82"')
    body += rect(120, 338, 104, 34, "#ff5252", OUTLINE, 4, 10)
    body += text(172, 364, "BEST", 24, "#ffffff", OUTLINE, 0)
    return svg(W, H, body)


def title_first(touch=False):
    """The first play's start line: keys, or (touch) a tap."""
    body = rect(80, 360, 480, 80, "#1a1446", OUTLINE, 4, 18, 'fill-opacity="0.82"')
    start = "Tap to start" if touch else "Press Z or Enter"
    rescue = "the rescue!" if touch else "to start the rescue!"
    body += text(320, 396, start, 30, "#fff176", OUTLINE, 6)
    body += text(320, 428, rescue, 22, "#ffffff", OUTLINE, 5)
    return svg(W, H, body)


def title_hint(up, touch=False):
    """The mode line of the title; on a touch screen it is tapped rather than pressed."""
    label = "EXTRA mode" if not up else "NORMAL mode"
    arrow = "▼" if not up else "▲"
    body = rect(432, 372, 196, 64, "#1a1446", OUTLINE, 4, 14, 'fill-opacity="0.82"')
    body += text(462, 416, arrow, 30, "#80deea" if not up else "#ffab40", OUTLINE, 5)
    action = "Tap here" if touch else "Press " + ("Down" if not up else "Up")
    body += text(548, 398, action, 19, "#ffffff", OUTLINE, 4)
    body += text(548, 424, label, 19, "#80deea" if not up else "#ffab40", OUTLINE, 4)
    return svg(W, H, body)


def howto():
    defs, body = sky("bg", "#ffe0b2", "#ffcc80")
    body += rect(14, 14, 612, 452, "#fffaf0", OUTLINE, 4, 20)
    body += text(320, 54, "How to play", 36, "#ff7043", OUTLINE, 7)
    rows = [
        ("Move the rescuers", ["Left / Right arrows step one place;",
                               "Z / X / C jump to left / middle / right."], None),
        ("Bounce each jumper three times", ["left, middle, right - and into the box!"], "G"),
        ("A star opens", ["into a cross (bonus points) or a skull."], "star"),
        ("Let skulls fall!", ["A skull that reaches the box is a miss."], "skull"),
        ("Three misses end the game", ["200, 500 and 800 points each take back a miss."],
         "lying"),
    ]
    y = 90
    for head, rest, pic in rows:
        if pic == "G":
            body += group(fg.jumper_cell("rising", "G"), 36, y - 22, 0.5)
        elif pic == "star":
            body += (group(fg.star_item(), 30, y - 16, 0.42)
                     + group(fg.cross_item(), 58, y - 16, 0.32))
        elif pic == "skull":
            body += group(fg.skull_shape(40, 40, 1.0), 38, y - 16, 0.45)
        elif pic == "lying":
            body += group(fg.jumper_cell("lying", "R"), 28, y - 38, 0.6)
        elif pic is None:
            body += group(fg.catcher_pair("brisca", 0), 24, y - 14, 0.42)
        body += text(100, y + 4, head, 20, "#d84315", anchor="start")
        for k, r in enumerate(rest):
            body += text(100, y + 27 + 21 * k, r, 17, "#3e2723", anchor="start", weight="normal")
        y += 31 + 21 * len(rest) + 6
    body += line([(40, 394), (600, 394)], "#ffab91", 3, 0)
    body += text(320, 418, "P pauses fades  ·  F12 back to title  ·  Esc quits", 17,
                 "#5d4037", weight="normal")
    body += text(320, 452, "Press Enter or Z to start!", 24, "#ffffff", OUTLINE, 6)
    return svg(W, H, body, defs)


def howto_touch():
    """The how-to page for a touch screen: taps and the page's buttons instead of keys, and
    letters large enough to read on a phone held upright (22 px here is 13.4 px on a 390 px
    screen)."""
    defs, body = sky("bg", "#ffe0b2", "#ffcc80")
    body += rect(14, 14, 612, 452, "#fffaf0", OUTLINE, 4, 20)
    body += text(320, 54, "How to play", 36, "#ff7043", OUTLINE, 7)
    rows = [
        ("Move the rescuers", "Tap the left, middle or right.", None),
        ("Bounce each jumper three times", "left, middle, right - into the box!", "G"),
        ("A star opens", "into a cross (bonus) or a skull.", "star"),
        ("Let skulls fall!", "A skull in the box is a miss.", "skull"),
        ("Three misses end the game", "200, 500, 800 points take one back.", "lying"),
    ]
    y = 86
    for head, rest, pic in rows:
        if pic == "G":
            body += group(fg.jumper_cell("rising", "G"), 36, y - 22, 0.5)
        elif pic == "star":
            body += group(fg.star_item(), 30, y - 16, 0.42)
            body += group(fg.cross_item(), 58, y - 16, 0.32)
        elif pic == "skull":
            body += group(fg.skull_shape(40, 40, 1.0), 38, y - 16, 0.45)
        elif pic == "lying":
            body += group(fg.jumper_cell("lying", "R"), 28, y - 38, 0.6)
        else:
            body += group(fg.catcher_pair("brisca", 0), 30, y - 16, 0.34)
        body += text(100, y + 4, head, 22, "#d84315", anchor="start")
        body += text(100, y + 31, rest, 22, "#3e2723", anchor="start", weight="normal")
        y += 61
    body += line([(40, 396), (600, 396)], "#ffab91", 3, 0)
    body += text(320, 424, "Pause and Title: buttons by the picture", 22, "#5d4037",
                 weight="normal")
    body += text(320, 456, "Tap to start!", 26, "#ffffff", OUTLINE, 6)
    return svg(W, H, body, defs)


# ---------------------------------------------------------------- icon

def icon(size):
    body = rect(2, 2, 44, 44, "#ff5722", OUTLINE, 3, 10)
    body += path("M8,34 Q24,44 40,34", "none", "#ffffff", 5)
    if size >= 32:
        body += group(fg.jumper_cell("rising", "B"), 11, 2, 0.26)
    else:
        body += circle(24, 18, 7, "#ffd740", OUTLINE, 2)
    return svg(size, size, group(body, 0, 0, size / 48))


# ---------------------------------------------------------------- output

def render(svg_text, out_path, width, height, opaque, work):
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    src = os.path.join(work, os.path.basename(out_path) + ".svg")
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", out_path, src],
                   check=True)
    # store compactly; opaque pictures lose their alpha channel
    args = ["convert", out_path]
    if opaque:
        args += ["-background", "#000000", "-alpha", "remove", "-alpha", "off"]
    args += ["-strip", "-define", "png:compression-level=9", out_path]
    subprocess.run(args, check=True)


PAGE_ICON_SIZES = (192, 512)


def page_icons(root, work):
    """The web page's home-screen icons, the window icon drawn large and stored with 64 colours."""
    for size in PAGE_ICON_SIZES:
        out = os.path.join(root, "src", "platform", "page", f"kessaria-{size}.png")
        render(icon(size), out, size, size, False, work)
        subprocess.run(["convert", out, "-colors", "64", "-strip", "-define",
                        "png:compression-level=9", out], check=True)


def main(root):
    img = os.path.join(root, "res", "img")
    jobs = [
        ("brisca_normal.png", 300, 150, False,
         svg(300, 150, fg.catcher_pair("brisca", 0) + group(fg.catcher_pair("brisca", 1), 150, 0))),
        ("ilvane_normal.png", 300, 150, False,
         svg(300, 150, fg.catcher_pair("ilvane", 0) + group(fg.catcher_pair("ilvane", 1), 150, 0))),
        ("brisca_action.png", 150, 150, False, svg(150, 150, fg.catcher_action("brisca"))),
        ("ilvane_action.png", 150, 150, False, svg(150, 150, fg.catcher_action("ilvane"))),
        ("bound_effect.png", 300, 150, False,
         svg(300, 150, fg.bound_effect(False) + group(fg.bound_effect(True), 150, 0))),
        ("tesh_G.png", 600, 100, False, svg(600, 100, fg.jumper_sheet("G"))),
        ("tesh_B.png", 600, 100, False, svg(600, 100, fg.jumper_sheet("B"))),
        ("tesh_R.png", 600, 100, False, svg(600, 100, fg.jumper_sheet("R"))),
        ("star.png", 80, 80, False, svg(80, 80, fg.star_item())),
        ("cross.png", 80, 80, False, svg(80, 80, fg.cross_item())),
        ("skull.png", 80, 80, False, svg(80, 80, fg.skull_shape(40, 40, 1.0))),
        ("budda.png", 100, 100, False, svg(100, 100, fg.ornament())),
        ("miss_skull.png", 100, 100, False, svg(100, 100, fg.skull_shape(50, 48, 1.15, True))),
        ("box.png", 600, 500, False, svg(600, 500, fg.box_sheet())),
        ("text/score_number.png", 600, 60, False, digits()),
        ("gameover.png", 400, 100, False, gameover()),
        ("miss.png", 90, 40, False, miss_caption()),
        ("fire_BG.png", W, H, True, stage_background(0)),
        ("fire_BG2.png", W, H, True, stage_background(1)),
        ("title_bg.png", W, H, True, title_picture(0)),
        ("title_bg2.png", W, H, True, title_picture(1)),
        ("title_hiscore.png", W, H, False, title_hiscore()),
        ("title_first.png", W, H, False, title_first()),
        ("title_down.png", W, H, False, title_hint(False)),
        ("title_up.png", W, H, False, title_hint(True)),
        ("howto.png", W, H, True, howto()),
    ]
    # A touch screen's versions, which the platform reads there in place of the ones above; stored
    # with 128 colours, as they travel to phones.
    touch_jobs = [
        ("title_first_touch.png", False, title_first(True)),
        ("title_down_touch.png", False, title_hint(False, True)),
        ("title_up_touch.png", False, title_hint(True, True)),
        ("howto_touch.png", True, howto_touch()),
    ]
    with tempfile.TemporaryDirectory() as work:
        for name, w, h, opaque, doc in jobs:
            render(doc, os.path.join(img, name), w, h, opaque, work)
        for name, opaque, doc in touch_jobs:
            out = os.path.join(img, name)
            render(doc, out, W, H, opaque, work)
            subprocess.run(["convert", out, "-colors", "128", "-strip", "-define",
                            "png:compression-level=9", out], check=True)
        for size in (16, 32, 48):
            render(icon(size), os.path.join(root, "res", "icon", f"kessaria-{size}.png"),
                   size, size, False, work)
        page_icons(root, work)
        if os.environ.get("KESSARIA_KEEP_SVG"):
            keep = os.environ["KESSARIA_KEEP_SVG"]
            os.makedirs(keep, exist_ok=True)
            for f in os.listdir(work):
                os.replace(os.path.join(work, f), os.path.join(keep, f))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.getcwd())
