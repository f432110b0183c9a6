"""The game's characters and props as SVG fragments: jumpers, the catcher teams, items, the box."""

import math

from svg_kit import OUTLINE, circle, ellipse, group, line, path, poly, rect, text

SKIN = "#ffd3a6"
HAIR = "#6b3b1f"
JUMPER_SHIRTS = {
    "G": ("#35c84a", "#1d7f2e"),
    "B": ("#3d86ff", "#1f4fb0"),
    "R": ("#ff4040", "#a51f2a"),
}
TEAMS = {
    # coat, trousers, helmet, stripe
    "brisca": ("#e8382f", "#3b4a5a", "#ffd23f", "#fff36b"),
    "ilvane": ("#7b3fd0", "#2e2a55", "#f2f4f8", "#55e6ff"),
}


def face(x, y, r, mood):
    """Eyes and mouth on a head centred at x,y."""
    ex, ey = r * 0.38, r * 0.1
    out = ""
    if mood == "dizzy":
        for sx in (-1, 1):
            cx = x + sx * ex
            out += line([(cx - 2.5, y - ey - 2.5), (cx + 2.5, y - ey + 2.5)], OUTLINE, 1.8, 0)
            out += line([(cx - 2.5, y - ey + 2.5), (cx + 2.5, y - ey - 2.5)], OUTLINE, 1.8, 0)
    else:
        for sx in (-1, 1):
            out += circle(x + sx * ex, y - ey, r * 0.13, OUTLINE, "none", 0)
    if mood == "happy":
        out += path(
            f"M{x - r * 0.4:g},{y + r * 0.25:g} "
            f"Q{x:g},{y + r * 0.75:g} {x + r * 0.4:g},{y + r * 0.25:g} Z",
            "#b8323a", OUTLINE, 1.5,
        )
    elif mood == "scared":
        out += ellipse(x, y + r * 0.45, r * 0.2, r * 0.27, "#b8323a", OUTLINE, 1.5)
    elif mood == "sad":
        out += path(
            f"M{x - r * 0.35:g},{y + r * 0.55:g} "
            f"Q{x:g},{y + r * 0.2:g} {x + r * 0.35:g},{y + r * 0.55:g}",
            "none", OUTLINE, 1.8,
        )
    else:
        out += line([(x - r * 0.25, y + r * 0.45), (x + r * 0.25, y + r * 0.45)], OUTLINE, 1.8, 0)
    return out


def person(j, shirt, pants, head_r=10, mood="happy", hat=None, hat_stripe=None, stripe=None,
           tilt=0.0, limb=6.0):
    """A cartoon person from joint positions: neck, hip, head, hands, elbows, knees, feet."""
    out = ""
    # far limbs first
    out += line([j["hip"], j["knee2"], j["foot2"]], pants, limb + 1.5)
    out += line([j["neck"], j["elbow2"], j["hand2"]], shirt, limb)
    out += circle(*j["hand2"], limb * 0.55, SKIN, OUTLINE, 2)
    out += line([j["neck"], j["hip"]], shirt, limb * 2.6)
    if stripe:
        nx, ny = j["neck"]
        hx, hy = j["hip"]
        mx, my = nx + (hx - nx) * 0.62, ny + (hy - ny) * 0.62
        dx, dy = (hx - nx), (hy - ny)
        n = math.hypot(dx, dy) or 1
        px, py = -dy / n * limb * 1.15, dx / n * limb * 1.15
        out += line([(mx - px, my - py), (mx + px, my + py)], stripe, 3, 0)
    out += line([j["hip"], j["knee"], j["foot"]], pants, limb + 1.5)
    out += line([j["neck"], j["elbow"], j["hand"]], shirt, limb)
    out += circle(*j["hand"], limb * 0.55, SKIN, OUTLINE, 2)
    hx, hy = j["head"]
    head = circle(hx, hy, head_r, SKIN, OUTLINE, 3)
    if hat:
        head += path(
            f"M{hx - head_r * 1.25:g},{hy - head_r * 0.15:g} "
            f"Q{hx - head_r * 1.1:g},{hy - head_r * 1.45:g} {hx:g},{hy - head_r * 1.35:g} "
            f"Q{hx + head_r * 1.1:g},{hy - head_r * 1.45:g} "
            f"{hx + head_r * 1.25:g},{hy - head_r * 0.15:g} Z",
            hat, OUTLINE, 2.5,
        )
        if hat_stripe:
            head += line([(hx, hy - head_r * 1.3), (hx, hy - head_r * 0.25)], hat_stripe, 2.5, 0)
    else:
        head += path(
            f"M{hx - head_r:g},{hy - head_r * 0.1:g} "
            f"A{head_r:g},{head_r:g} 0 0 1 {hx + head_r:g},{hy - head_r * 0.1:g} "
            f"Q{hx:g},{hy - head_r * 0.7:g} {hx - head_r:g},{hy - head_r * 0.1:g} Z",
            HAIR, OUTLINE, 2,
        )
    head += face(hx, hy + head_r * 0.1, head_r, mood)
    if tilt:
        head = f'<g transform="rotate({tilt:g} {hx:g} {hy:g})">{head}</g>'
    return out + head


def _joints(**kw):
    return {k: tuple(v) for k, v in kw.items()}


def jumper_cell(pose, colour):
    """One 100x100 cell of a jumper in the given pose."""
    shirt, pants = JUMPER_SHIRTS[colour]
    if pose == "falling":
        j = _joints(head=(50, 28), neck=(50, 42), hip=(50, 64), hand=(72, 16), elbow=(66, 32),
                    hand2=(28, 16), elbow2=(34, 32), knee=(62, 72), foot=(70, 88), knee2=(40, 74),
                    foot2=(32, 88))
        return person(j, shirt, pants, 11, "scared")
    if pose == "rising":
        j = _joints(head=(50, 24), neck=(50, 38), hip=(50, 62), hand=(78, 12), elbow=(66, 26),
                    hand2=(22, 12), elbow2=(34, 26), knee=(56, 78), foot=(56, 94), knee2=(44, 78),
                    foot2=(44, 94))
        return person(j, shirt, pants, 11, "happy")
    if pose == "lying":
        # kept within x 18..82 so that neighbouring miss marks 60 px apart do not run into each
        # other
        j = _joints(head=(28, 66), neck=(39, 70), hip=(58, 71), hand=(36, 82), elbow=(44, 80),
                    hand2=(44, 58), elbow2=(48, 64), knee=(68, 66), foot=(80, 73), knee2=(68, 76),
                    foot2=(80, 79))
        return person(j, shirt, pants, 10, "dizzy", limb=5.5)
    if pose == "walking":
        j = _joints(head=(52, 26), neck=(50, 40), hip=(50, 64), hand=(60, 62), elbow=(58, 52),
                    hand2=(40, 60), elbow2=(42, 51), knee=(60, 78), foot=(66, 94), knee2=(44, 80),
                    foot2=(36, 93))
        return person(j, shirt, pants, 11, "sad", tilt=12)
    if pose in ("box0", "box1"):
        up = pose == "box0"
        j = _joints(head=(50, 28), neck=(50, 42), hip=(50, 64),
                    hand=(76, 10) if up else (80, 26), elbow=(68, 26) if up else (70, 34),
                    hand2=(30, 58), elbow2=(34, 50), knee=(64, 66), foot=(66, 80), knee2=(38, 66),
                    foot2=(36, 80))
        return person(j, shirt, pants, 11, "sad" if up else "flat")
    raise ValueError(pose)


def jumper_sheet(colour):
    poses = ["falling", "rising", "lying", "walking", "box0", "box1"]
    return "".join(group(jumper_cell(p, colour), 100 * i, 0) for i, p in enumerate(poses))


def stretcher(y, sag=0, tilt=0):
    """The catchers' stretcher: two poles and a striped canvas, centred on x 75."""
    left, right = (16, y + tilt), (134, y - tilt)
    out = line([left, right], "#8d5a2b", 5)
    out += path(
        f"M{24:g},{y - 4 + tilt * 0.8:g} Q75,{y + 5 + sag:g} {126:g},{y - 4 - tilt * 0.8:g} "
        f"L{126:g},{y + 3 - tilt * 0.8:g} Q75,{y + 12 + sag:g} {24:g},{y + 3 + tilt * 0.8:g} Z",
        "#ffffff", OUTLINE, 2.5,
    )
    for k in range(1, 5):
        x = 24 + k * 20.4
        out += line([(x, y - 3 + sag * 0.9), (x, y + 5 + sag * 0.9)], "#ff5252", 4, 0)
    return out


def catcher_pair(team, frame):
    """Two rescuers holding the stretcher, animation frame 0 or 1."""
    coat, trousers, helmet, stripe = TEAMS[team]
    b = 2 if frame else 0  # the bob of frame 1
    lf = 4 if frame else -2  # the step of frame 1
    left = _joints(head=(22, 62 + b), neck=(22, 76 + b), hip=(21, 108 + b), hand=(38, 106 + b),
                   elbow=(34, 92 + b), hand2=(30, 106 + b), elbow2=(14, 96 + b),
                   knee=(28 + lf, 127), foot=(30 + lf, 146), knee2=(14, 127), foot2=(10 - lf, 146))
    right = {k: (150 - x, y) for k, (x, y) in left.items()}
    out = stretcher(106 + b, sag=2 * frame)
    out = (
        person(left, coat, trousers, 11, "happy", helmet, stripe, stripe, limb=6.5)
        + person(right, coat, trousers, 11, "happy", helmet, stripe, stripe, limb=6.5)
        + out
    )
    return out


def catcher_action(team):
    """The rescuers dismayed: stretcher dropped, hands up to their helmets."""
    coat, trousers, helmet, stripe = TEAMS[team]
    left = _joints(head=(22, 64), neck=(22, 78), hip=(22, 110), hand=(34, 58), elbow=(40, 74),
                   hand2=(10, 58), elbow2=(5, 74), knee=(30, 128), foot=(30, 146), knee2=(14, 128),
                   foot2=(12, 146))
    right = {k: (150 - x, y) for k, (x, y) in left.items()}
    out = stretcher(134, sag=0, tilt=3)
    out += person(left, coat, trousers, 11, "scared", helmet, stripe, stripe, limb=6.5)
    out += person(right, coat, trousers, 11, "scared", helmet, stripe, stripe, limb=6.5)
    # little sweat drops
    for x, y in ((46, 52), (104, 52)):
        out += path(f"M{x},{y} q-4,7 0,9 q4,-2 0,-9 Z", "#7fd6ff", OUTLINE, 1.5)
    return out


def burst(cx, cy, r0, r1, width, colour, count=10, phase=0.0, spread=2 * math.pi):
    """Rays from r0 to r1 around cx,cy; a spread under a full turn fans them from phase on."""
    out = ""
    full = spread >= 2 * math.pi - 1e-9
    for k in range(count):
        a = phase + spread * k / (count if full else count - 1)
        out += line([(cx + r0 * math.cos(a), cy + r0 * math.sin(a)),
                     (cx + r1 * math.cos(a), cy + r1 * math.sin(a))], colour, width, 2)
    return out


def bound_effect(late):
    """Spring lines over the stretcher: early (strong) and late (wide, thin) cell."""
    cx, cy = 75, 104
    if not late:
        out = ellipse(cx, cy + 2, 46, 10, "#fff59d", OUTLINE, 2, 'fill-opacity="0.85"')
        out += burst(cx, cy - 8, 20, 40, 5, "#ffeb3b", 7, math.pi, math.pi)
        for x in (34, 116):
            out += text(x, cy - 18, "✦", 20, "#ffffff", OUTLINE, 3)
        return out
    out = ellipse(cx, cy + 2, 62, 13, "none", "#fff59d", 4, 'stroke-opacity="0.9"')
    out += ellipse(cx, cy + 2, 64, 15, "none", OUTLINE, 1.5, 'stroke-opacity="0.5"')
    out += burst(cx, cy - 10, 38, 56, 3, "#fff9c4", 6, math.pi + 0.2, math.pi - 0.4)
    return out


def star_item():
    pts = []
    for k in range(10):
        r = 36 if k % 2 == 0 else 16
        a = -math.pi / 2 + math.pi * k / 5
        pts.append((40 + r * math.cos(a), 41 + r * math.sin(a)))
    out = poly(pts, "#ffd740", OUTLINE, 3.5)
    inner = [(40 + (x - 40) * 0.55, 41 + (y - 41) * 0.55) for x, y in pts]
    out += poly(inner, "#fff59d", "none", 0)
    out += circle(33, 36, 3.2, OUTLINE, "none", 0) + circle(47, 36, 3.2, OUTLINE, "none", 0)
    out += path("M33,45 Q40,51 47,45", "none", OUTLINE, 2.2)
    return out


def cross_item():
    arm = [(31, 6), (49, 6), (49, 31), (74, 31), (74, 49), (49, 49), (49, 74), (31, 74), (31, 49),
           (6, 49), (6, 31), (31, 31)]
    out = circle(40, 40, 37, "#fffde7", "none", 0, 'fill-opacity="0.55"')
    out += poly(arm, "#ffb300", OUTLINE, 3.5)
    out += poly([(40 + (x - 40) * 0.6, 40 + (y - 40) * 0.6) for x, y in arm], "#ffe57f", "none", 0)
    out += text(40, 47, "+", 22, "#ffffff", OUTLINE, 0)
    return out


def skull_shape(cx, cy, s, glow=True):
    """A cartoon skull centred at cx,cy, s = scale (1.0 fits 80x80)."""
    out = ""
    if glow:
        out += circle(cx, cy, 37 * s, "#b388ff", "none", 0, 'fill-opacity="0.45"')
    out += path(
        f"M{cx - 26 * s:g},{cy + 4 * s:g} "
        f"C{cx - 30 * s:g},{cy - 30 * s:g} {cx + 30 * s:g},{cy - 30 * s:g} "
        f"{cx + 26 * s:g},{cy + 4 * s:g} "
        f"Q{cx + 24 * s:g},{cy + 14 * s:g} {cx + 16 * s:g},{cy + 16 * s:g} "
        f"L{cx + 16 * s:g},{cy + 27 * s:g} L{cx - 16 * s:g},{cy + 27 * s:g} "
        f"L{cx - 16 * s:g},{cy + 16 * s:g} "
        f"Q{cx - 24 * s:g},{cy + 14 * s:g} {cx - 26 * s:g},{cy + 4 * s:g} Z",
        "#f5f5f5", OUTLINE, 3.5 * s,
    )
    out += ellipse(cx - 11 * s, cy + 1 * s, 7 * s, 8 * s, "#4a148c", OUTLINE, 2 * s)
    out += ellipse(cx + 11 * s, cy + 1 * s, 7 * s, 8 * s, "#4a148c", OUTLINE, 2 * s)
    out += poly([(cx, cy + 9 * s), (cx - 4 * s, cy + 15 * s), (cx + 4 * s, cy + 15 * s)],
                OUTLINE, OUTLINE, 1)
    for k in (-8, 0, 8):
        out += line([(cx + k * s, cy + 19 * s), (cx + k * s, cy + 27 * s)], OUTLINE, 2 * s, 0)
    return out


def box_body(lamp):
    """Front wall of the rescue box (cell coordinates, 200x250); lamp colour on its corner."""
    out = rect(14, 128, 182, 96, "#21b3a4", OUTLINE, 3.5, 8)
    out += rect(14, 150, 182, 16, "#ffffff", "none", 0)
    for k in range(6):
        out += rect(20 + 30 * k, 150, 15, 16, "#ff5252", "none", 0)
    out += line([(14, 150), (196, 150)], OUTLINE, 2, 0)
    out += line([(14, 166), (196, 166)], OUTLINE, 2, 0)
    out += text(97, 205, "RESCUE", 30, "#ffffff", OUTLINE, 6)
    out += rect(150, 116, 18, 14, lamp, OUTLINE, 2.5, 5)
    return out


def box_rim_dark():
    return poly([(14, 130), (28, 106), (182, 106), (196, 130)], "#0f3f3a", OUTLINE, 3)


def box_lid_closed():
    return poly([(12, 131), (26, 104), (184, 104), (198, 131)], "#178a7e", OUTLINE, 3.5) + line(
        [(40, 118), (170, 118)], "#4fd8c9", 3, 0)


def box_lid_open():
    return poly([(28, 106), (182, 106), (172, 34), (38, 34)], "#178a7e", OUTLINE, 3.5) + line(
        [(56, 60), (154, 60)], "#4fd8c9", 3, 0)


def box_sheet():
    """Six 200x250 cells: closed/open/miss by front (row 0) and back (row 1) layer."""
    cells = {}
    cells[(0, 0)] = box_body("#9e9e9e")
    cells[(1, 0)] = box_body("#76ff03")
    cells[(0, 1)] = box_lid_closed()
    cells[(1, 1)] = box_lid_open() + box_rim_dark()
    # a jumper missed: the front flap is folded down, the inside shows, alarm lamp red
    inside = rect(14, 106, 182, 118, "#12463f", OUTLINE, 3.5, 6)
    inside += line([(30, 124), (180, 124)], "#1c5f56", 3, 0)
    flap = poly([(14, 222), (196, 222), (206, 246), (4, 246)], "#21b3a4", OUTLINE, 3.5)
    flap += text(97, 241, "RESCUE", 15, "#ffffff", OUTLINE, 4)
    cells[(2, 0)] = (box_lid_open() + inside + flap
                     + rect(150, 94, 18, 14, "#ff1744", OUTLINE, 2.5, 5))
    cells[(2, 0)] += burst(159, 100, 14, 22, 2.5, "#ff8a80", 8)
    # a skull got in: the box is closed, gloomy smoke and a skull sign
    gloom = ""
    for x, y, r in ((40, 86, 24), (80, 70, 30), (125, 78, 26), (165, 92, 20), (100, 96, 22)):
        gloom += circle(x, y, r, "#7e57c2", OUTLINE, 2.5, 'fill-opacity="0.9"')
    cells[(2, 1)] = gloom + box_lid_closed() + box_body("#ff1744").replace("#21b3a4", "#5e6f7a")
    cells[(2, 1)] += circle(97, 158, 25, "#311b92", OUTLINE, 3) + skull_shape(97, 156, 0.62, False)
    return "".join(group(body, 200 * c, 250 * r) for (c, r), body in cells.items())


def ornament():
    """A neutral decorative medallion: a flower of eight petals."""
    out = ""
    for k in range(8):
        a = 45 * k
        petal = ellipse(50, 24, 11, 20, "#ffb74d", OUTLINE, 2.5)
        out += f'<g transform="rotate({a} 50 50)">' + petal + "</g>"
    out += circle(50, 50, 17, "#fff176", OUTLINE, 3) + circle(50, 50, 7, "#ff7043", OUTLINE, 2)
    return out
