"""Small helpers for writing the game's vector art as SVG text: colours, outlined shapes, text."""

OUTLINE = "#2b1d2e"  # the one dark outline colour of every drawing
FONT = "DejaVu Sans"


def svg(width, height, body, defs=""):
    """A complete SVG document of the given size."""
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}"><defs>{defs}</defs>{body}</svg>'
    )


def group(body, dx=0, dy=0, scale=1.0, rotate=0.0, flip=False):
    """Moves, scales, turns (degrees) or mirrors a piece of drawing."""
    parts = []
    if dx or dy:
        parts.append(f"translate({dx:g},{dy:g})")
    if rotate:
        parts.append(f"rotate({rotate:g})")
    if scale != 1.0:
        parts.append(f"scale({scale:g})")
    if flip:
        parts.append("scale(-1,1)")
    if not parts:
        return body
    return f'<g transform="{" ".join(parts)}">{body}</g>'


def pts(points):
    return " ".join(f"{x:g},{y:g}" for x, y in points)


def line(points, colour, width, outline=3):
    """A round-capped polyline with a dark outline around it."""
    p = pts(points)
    out = ""
    if outline:
        out += (
            f'<polyline points="{p}" fill="none" stroke="{OUTLINE}" '
            f'stroke-width="{width + 2 * outline:g}" '
            'stroke-linecap="round" stroke-linejoin="round"/>'
        )
    out += (
        f'<polyline points="{p}" fill="none" stroke="{colour}" stroke-width="{width:g}" '
        'stroke-linecap="round" stroke-linejoin="round"/>'
    )
    return out


def poly(points, fill, stroke=OUTLINE, width=3, extra=""):
    return (
        f'<polygon points="{pts(points)}" fill="{fill}" stroke="{stroke}" stroke-width="{width:g}" '
        f'stroke-linejoin="round" {extra}/>'
    )


def circle(cx, cy, r, fill, stroke=OUTLINE, width=3, extra=""):
    return (f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{width:g}" {extra}/>')


def ellipse(cx, cy, rx, ry, fill, stroke=OUTLINE, width=3, extra=""):
    return (
        f'<ellipse cx="{cx:g}" cy="{cy:g}" rx="{rx:g}" ry="{ry:g}" fill="{fill}" '
        f'stroke="{stroke}" stroke-width="{width:g}" {extra}/>'
    )


def rect(x, y, w, h, fill, stroke=OUTLINE, width=3, r=0, extra=""):
    return (
        f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" rx="{r:g}" fill="{fill}" '
        f'stroke="{stroke}" stroke-width="{width:g}" {extra}/>'
    )


def path(d, fill, stroke=OUTLINE, width=3, extra=""):
    return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{width:g}" '
            f'stroke-linejoin="round" {extra}/>')


def text(x, y, s, size, fill, stroke=OUTLINE, width=0, anchor="middle", weight="bold", extra=""):
    """Text in the house font; a stroke is painted under the fill so letters keep their shape."""
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    common = (
        f'x="{x:g}" y="{y:g}" font-family="{FONT}" font-size="{size:g}" font-weight="{weight}" '
        f'text-anchor="{anchor}" {extra}'
    )
    out = ""
    if width:
        out += (
            f'<text {common} fill="{stroke}" stroke="{stroke}" stroke-width="{width:g}" '
            f'stroke-linejoin="round">{s}</text>'
        )
    out += f'<text {common} fill="{fill}">{s}</text>'
    return out


def linear_gradient(gid, stops, x1=0, y1=0, x2=0, y2=1):
    st = "".join(f'<stop offset="{o:g}" stop-color="{c}"/>' for o, c in stops)
    return (f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">'
            f'{st}</linearGradient>')


def radial_gradient(gid, stops):
    st = "".join(
        f'<stop offset="{o:g}" stop-color="{c}" stop-opacity="{a:g}"/>' for o, c, a in stops
    )
    return f'<radialGradient id="{gid}">{st}</radialGradient>'
