"""Drawing helpers shared by the Tarvelo art pieces.

Every piece is plain SVG 1.1 that Qt Svg 6.4 renders as intended: paths, basic shapes,
linear and radial gradients, groups with transforms and opacity, and text elements.
No filters, masks, clip paths, patterns, style sheets or external references, and no
tspan positioning (Qt Svg ignores x/y on tspan), so every positioned text is its own
text element.  Texts name the typefaces "Myriad Pro" and "Lotta Script"; the app maps
these names onto the shipped Open Sans and Dancing Script fonts.
"""
import math
import random

# One palette for the whole app: wood, leaves, water, birds, paper.
WOOD_DEEP = "#4a2e17"
WOOD_DARK = "#6b4324"
WOOD = "#8c5b31"
WOOD_LIGHT = "#ad7744"
WOOD_HI = "#c8955e"
LEAF_DEEP = "#1f4a26"
LEAF_DARK = "#2f6a33"
LEAF = "#4f8f3c"
LEAF_LIGHT = "#7db352"
LEAF_PALE = "#b8d88c"
FOREST = "#21402a"
SAGE = "#e9f0de"
PAPER = "#fbf8ee"
CREAM = "#f6efdc"
CREAM_TEXT = "#fff7e2"
SKY_TOP = "#bcdde9"
SKY_LOW = "#eef3e3"
WATER = "#4f92b6"
WATER_DARK = "#2f6d90"
WATER_LIGHT = "#a9d3e5"
BIRD = "#263328"
INK = "#2a3a2c"
SUN = "#f3c15c"
BERRY = "#c8553d"

SANS = "Myriad Pro"
SCRIPT = "Lotta Script"


def f(v):
    """Short number text: three decimals at most, no trailing zeros."""
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Svg:
    """Collects the pieces of one drawing and writes it with its design size."""

    def __init__(self, width, height, title):
        self.w = width
        self.h = height
        self.title = title
        self.defs = []
        self.body = []
        self._ids = set()

    def define(self, ident, text):
        if ident not in self._ids:
            self._ids.add(ident)
            self.defs.append(text)
        return f"url(#{ident})"

    def add(self, text):
        self.body.append(text)

    def text(self):
        head = (
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.1" '
            f'width="{f(self.w)}" height="{f(self.h)}" viewBox="0 0 {f(self.w)} {f(self.h)}">\n'
            f"<title>{self.title}</title>\n"
        )
        defs = "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n" if self.defs else ""
        return head + defs + "\n".join(self.body) + "\n</svg>\n"

    def save(self, path):
        with open(path, "w", encoding="utf-8") as out:
            out.write(self.text())


# ---------------------------------------------------------------- gradients

def linear(svg, ident, stops, x1=0, y1=0, x2=0, y2=1, units=None, transform=None):
    extra = f' gradientUnits="{units}"' if units else ""
    if transform:
        extra += f' gradientTransform="{transform}"'
    body = "".join(
        f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
        for o, c, a in (s if len(s) == 3 else (s[0], s[1], None) for s in stops)
    )
    return svg.define(
        ident,
        f'<linearGradient id="{ident}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}"{extra}>{body}</linearGradient>',
    )


def radial(svg, ident, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None, transform=None):
    extra = f' gradientUnits="{units}"' if units else ""
    if fx is not None:
        extra += f' fx="{f(fx)}" fy="{f(fy)}"'
    if transform:
        extra += f' gradientTransform="{transform}"'
    body = "".join(
        f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
        for o, c, a in (s if len(s) == 3 else (s[0], s[1], None) for s in stops)
    )
    return svg.define(
        ident,
        f'<radialGradient id="{ident}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{extra}>{body}</radialGradient>',
    )


# ---------------------------------------------------------------- text

def text(x, y, s, size, fill, family=SANS, anchor="start", bold=False, opacity=None, preserve=False, extra=""):
    attrs = f'x="{f(x)}" y="{f(y)}" font-family="{family}" font-size="{f(size)}" fill="{fill}"'
    if anchor != "start":
        attrs += f' text-anchor="{anchor}"'
    if bold:
        attrs += ' font-weight="bold"'
    if opacity is not None:
        attrs += f' fill-opacity="{f(opacity)}"'
    if preserve:
        attrs += ' xml:space="preserve"'
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return f"<text {attrs}{extra}>{s}</text>"


# ---------------------------------------------------------------- motifs

def wood_grain(rng, x, y, w, h, lines=14, color=WOOD_DEEP, knots=1, opacity=0.22):
    """Horizontal wood grain: wavy lines that swerve around a few knots."""
    out = []
    knot_list = []
    for _ in range(knots):
        knot_list.append((x + rng.uniform(0.15, 0.85) * w, y + rng.uniform(0.3, 0.7) * h, rng.uniform(5, 9)))
    for i in range(lines):
        base = y + (i + rng.uniform(0.2, 0.8)) * h / lines
        amp = rng.uniform(0.4, 1.6)
        phase = rng.uniform(0, 6.28)
        freq = rng.uniform(0.6, 1.5) / w * 6.28
        pts = []
        steps = 24
        for s in range(steps + 1):
            px = x + w * s / steps
            py = base + amp * math.sin(px * freq + phase)
            for kx, ky, kr in knot_list:
                d = (px - kx) / (kr * 4.0)
                push = kr * 1.6 * math.exp(-d * d)
                py += push if py >= ky else -push
            pts.append((px, min(max(py, y + 0.6), y + h - 0.6)))
        d = f"M{f(pts[0][0])} {f(pts[0][1])}" + "".join(f" L{f(a)} {f(b)}" for a, b in pts[1:])
        op = opacity * rng.uniform(0.5, 1.0)
        sw = rng.uniform(0.5, 1.3)
        out.append(f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{f(sw)}" stroke-opacity="{f(op)}"/>')
    for kx, ky, kr in knot_list:
        out.append(f'<ellipse cx="{f(kx)}" cy="{f(ky)}" rx="{f(kr * 1.7)}" ry="{f(kr * 0.7)}" fill="{WOOD_DARK}" fill-opacity="0.45"/>')
        out.append(f'<ellipse cx="{f(kx)}" cy="{f(ky)}" rx="{f(kr * 2.6)}" ry="{f(kr * 1.15)}" fill="none" stroke="{WOOD_DEEP}" stroke-width="0.9" stroke-opacity="0.3"/>')
        out.append(f'<ellipse cx="{f(kx)}" cy="{f(ky)}" rx="{f(kr * 0.8)}" ry="{f(kr * 0.3)}" fill="{WOOD_DEEP}" fill-opacity="0.55"/>')
    return "\n".join(out)


def plank(svg, rng, x, y, w, h, ident, rx=0, lines=14, knots=1, nails=True):
    """One wooden board with grain, a lit upper edge, a shaded lower edge and nails."""
    fill = linear(svg, f"{ident}-fill", [(0, WOOD_HI), (0.18, WOOD_LIGHT), (0.7, WOOD), (1, WOOD_DARK)])
    out = [f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(rx)}" fill="{fill}"/>']
    out.append(wood_grain(rng, x, y, w, h, lines=lines, knots=knots))
    out.append(f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="1.6" fill="#ffe9c4" fill-opacity="0.45"/>')
    out.append(f'<rect x="{f(x)}" y="{f(y + h - 2.2)}" width="{f(w)}" height="2.2" fill="{WOOD_DEEP}" fill-opacity="0.6"/>')
    if nails:
        for nx in (x + 16, x + w - 16):
            out.append(nail(nx, y + h / 2))
    return "\n".join(out)


def nail(cx, cy, r=3.2):
    return (
        f'<circle cx="{f(cx)}" cy="{f(cy + 0.8)}" r="{f(r)}" fill="{WOOD_DEEP}" fill-opacity="0.55"/>'
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="#8d8a80"/>'
        f'<circle cx="{f(cx - r * 0.3)}" cy="{f(cy - r * 0.3)}" r="{f(r * 0.45)}" fill="#d8d4c8"/>'
    )


LEAF_PATH = "M0 0 C6 -7 18 -9 30 -5 C36 -3 40 0 42 0 C40 0 36 3 30 5 C18 9 6 7 0 0 Z"


def leaf(svg, x, y, angle, scale=1.0, tone=0):
    """A leaf whose stalk starts at (x, y) and points along angle (degrees)."""
    tones = [(LEAF_LIGHT, LEAF_DARK), (LEAF_PALE, LEAF), (LEAF, LEAF_DEEP)]
    a, b = tones[tone % len(tones)]
    fill = linear(svg, f"leaf{tone}", [(0, a), (1, b)], x1=0, y1=0, x2=0, y2=1)
    return (
        f'<g transform="translate({f(x)} {f(y)}) rotate({f(angle)}) scale({f(scale)})">'
        f'<path d="{LEAF_PATH}" fill="{fill}" stroke="{LEAF_DEEP}" stroke-width="0.6" stroke-opacity="0.5"/>'
        f'<path d="M1 0 C14 -1 28 -1 41 0" fill="none" stroke="{LEAF_DEEP}" stroke-width="0.9" stroke-opacity="0.55"/>'
        f'<path d="M12 -0.6 L18 -5 M20 -0.6 L26 -5.5 M12 0.6 L18 5 M20 0.6 L26 5.5" fill="none" stroke="{LEAF_DEEP}" stroke-width="0.5" stroke-opacity="0.4"/>'
        "</g>"
    )


def twig(d, width=3.0):
    return (
        f'<path d="{d}" fill="none" stroke="{WOOD_DEEP}" stroke-width="{f(width + 1.2)}" stroke-linecap="round" stroke-opacity="0.5"/>'
        f'<path d="{d}" fill="none" stroke="{WOOD_DARK}" stroke-width="{f(width)}" stroke-linecap="round"/>'
    )


FLYING_BIRD = "M0 0 C4 -6 10 -8 15 -4 C17 -2 18 0 19 1 C20 0 21 -2 23 -4 C28 -8 34 -6 38 0 C33 -3 27 -3 23 0 C21 1.5 20 3 19 4 C18 3 17 1.5 15 0 C11 -3 5 -3 0 0 Z"


def flying_bird(x, y, scale=1.0, angle=0, color=BIRD, opacity=1.0):
    return (
        f'<path transform="translate({f(x)} {f(y)}) rotate({f(angle)}) scale({f(scale)})" d="{FLYING_BIRD}" '
        f'fill="{color}" fill-opacity="{f(opacity)}"/>'
    )


# A small songbird sitting on a perch, facing right, feet at (0, 0).
PERCHED_BIRD = (
    "M-26 -6 L-12 -12 C-10 -22 -2 -30 9 -30 C13 -36 21 -38 26 -33 C28 -31 29 -29 29 -28 "
    "L37 -26 L29 -24 C30 -14 24 -5 13 -3 C6 -1.5 -3 -2 -9 -5 Z"
)


def perched_bird(x, y, scale=1.0, color=BIRD, flip=False):
    sx = -scale if flip else scale
    return (
        f'<g transform="translate({f(x)} {f(y)}) scale({f(sx)} {f(scale)})">'
        f'<path d="{PERCHED_BIRD}" fill="{color}"/>'
        f'<path d="M2 -3 L0 0 M7 -3 L6 0" fill="none" stroke="{color}" stroke-width="1.6" stroke-linecap="round"/>'
        f'<circle cx="23" cy="-31" r="1.4" fill="#f6f1e0"/>'
        "</g>"
    )


def hills(svg, ident, y0, w, h, layers):
    """Rolling hills across the width; layers are (offset, amplitude, colour, seed)."""
    out = []
    for i, (off, amp, color, seed) in enumerate(layers):
        rng = random.Random(seed)
        top = y0 + off
        d = f"M0 {f(h)} L0 {f(top + rng.uniform(-amp, amp))}"
        n = 4
        xs = [w * k / n for k in range(n + 1)]
        prev_x = 0
        prev_y = top
        for k in range(1, n + 1):
            nx = xs[k]
            ny = top + rng.uniform(-amp, amp)
            c1x = prev_x + (nx - prev_x) * 0.4
            c2x = prev_x + (nx - prev_x) * 0.6
            c1y = prev_y - amp * rng.uniform(0.2, 1.0)
            c2y = ny - amp * rng.uniform(0.2, 1.0)
            d += f" C{f(c1x)} {f(c1y)} {f(c2x)} {f(c2y)} {f(nx)} {f(ny)}"
            prev_x, prev_y = nx, ny
        d += f" L{f(w)} {f(h)} Z"
        out.append(f'<path d="{d}" fill="{color}"/>')
    return "\n".join(out)


def water(svg, ident, x, y, w, h, rng, ripples=16):
    fill = linear(svg, ident, [(0, WATER_LIGHT), (0.45, WATER), (1, WATER_DARK)])
    out = [f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" fill="{fill}"/>']
    for _ in range(ripples):
        rx = x + rng.uniform(0, w - 40)
        ry = y + rng.uniform(6, h - 4)
        ln = rng.uniform(18, 60)
        out.append(
            f'<path d="M{f(rx)} {f(ry)} q{f(ln / 4)} -2 {f(ln / 2)} 0 t{f(ln / 2)} 0" fill="none" '
            f'stroke="#ffffff" stroke-width="1.4" stroke-linecap="round" stroke-opacity="{f(rng.uniform(0.25, 0.55))}"/>'
        )
    return "\n".join(out)


def reeds(rng, x0, x1, base, height, count, color=FOREST, cattails=True):
    out = []
    for _ in range(count):
        x = rng.uniform(x0, x1)
        hgt = height * rng.uniform(0.55, 1.0)
        bend = rng.uniform(-12, 12)
        tip_x = x + bend
        d = f"M{f(x)} {f(base)} Q{f(x + bend * 0.2)} {f(base - hgt * 0.6)} {f(tip_x)} {f(base - hgt)}"
        out.append(f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{f(rng.uniform(1.4, 2.4))}" stroke-linecap="round"/>')
        if cattails and rng.random() < 0.35:
            cx = x + bend * 0.55
            cy = base - hgt * 0.78
            out.append(
                f'<rect x="{f(cx - 3)}" y="{f(cy - 11)}" width="6" height="22" rx="3" fill="{WOOD_DEEP}" '
                f'transform="rotate({f(bend * 0.9)} {f(cx)} {f(cy)})"/>'
            )
    # a few long blades
    for _ in range(count // 2):
        x = rng.uniform(x0, x1)
        hgt = height * rng.uniform(0.4, 0.8)
        bend = rng.uniform(-20, 20)
        d = (f"M{f(x - 2)} {f(base)} Q{f(x + bend * 0.3)} {f(base - hgt * 0.6)} {f(x + bend)} {f(base - hgt)} "
             f"Q{f(x + bend * 0.3 + 2)} {f(base - hgt * 0.55)} {f(x + 2)} {f(base)} Z")
        out.append(f'<path d="{d}" fill="{LEAF_DARK}"/>')
    return "\n".join(out)


def sun(svg, cx, cy, r):
    glow = radial(svg, "sunglow", [(0, "#fff6d2", 0.95), (0.35, SUN, 0.55), (1, SUN, 0)])
    return (
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 3)}" fill="{glow}"/>'
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="#fbe3a0"/>'
    )


# ---------------------------------------------------------------- watermark icons (unit box 0..100)

def icon_globe(color, sw=4):
    return (
        f'<g fill="none" stroke="{color}" stroke-width="{sw}" stroke-linecap="round">'
        '<circle cx="50" cy="50" r="44"/>'
        '<ellipse cx="50" cy="50" rx="20" ry="44"/>'
        '<path d="M6 50 H94 M12 28 H88 M12 72 H88 M50 6 V94"/>'
        "</g>"
    )


def icon_pin(color, hole="#ffffff"):
    return (
        f'<path d="M50 96 C38 76 18 58 18 38 C18 20 32 6 50 6 C68 6 82 20 82 38 C82 58 62 76 50 96 Z" fill="{color}"/>'
        f'<circle cx="50" cy="38" r="13" fill="{hole}"/>'
    )


def icon_compass(color, sw=3):
    return (
        f'<g fill="none" stroke="{color}" stroke-width="{sw}">'
        '<circle cx="50" cy="50" r="44"/><circle cx="50" cy="50" r="36"/>'
        "</g>"
        f'<path d="M50 8 L58 50 L50 92 L42 50 Z" fill="{color}"/>'
        f'<path d="M8 50 L50 42 L92 50 L50 58 Z" fill="{color}" fill-opacity="0.6"/>'
    )


def icon_binoculars(color):
    return (
        f'<g fill="{color}">'
        '<rect x="14" y="22" width="24" height="22" rx="6"/><rect x="62" y="22" width="24" height="22" rx="6"/>'
        '<rect x="40" y="36" width="20" height="14" rx="4"/>'
        '<path d="M10 44 H42 L46 80 C46 90 6 90 6 80 Z"/><path d="M58 44 H90 L94 80 C94 90 54 90 54 80 Z"/>'
        "</g>"
    )


def icon_feather(color):
    return (
        f'<path d="M84 8 C52 14 30 38 24 70 L18 92 L22 93 L30 74 C58 70 78 50 84 8 Z" fill="{color}"/>'
        '<path d="M80 14 C60 34 44 54 26 84" fill="none" stroke="#ffffff" stroke-width="2.5" stroke-opacity="0.7"/>'
    )


def icon_gear(color):
    teeth = []
    for k in range(8):
        teeth.append(f'<rect x="43" y="2" width="14" height="20" rx="3" transform="rotate({45 * k} 50 50)"/>')
    return (
        f'<g fill="{color}">' + "".join(teeth) + '<circle cx="50" cy="50" r="34"/></g>'
        '<circle cx="50" cy="50" r="13" fill="#ffffff"/>'
    )


def icon_basket(color):
    return (
        f'<g fill="{color}">'
        '<path d="M8 40 H92 L82 90 H18 Z"/>'
        "</g>"
        f'<path d="M26 40 C26 12 74 12 74 40" fill="none" stroke="{color}" stroke-width="7" stroke-linecap="round"/>'
        '<path d="M30 52 L34 80 M50 52 V80 M70 52 L66 80" stroke="#ffffff" stroke-width="4" stroke-linecap="round" fill="none"/>'
    )


def icon_pin_plus(color):
    return icon_pin(color) + (
        '<path d="M50 30 V46 M42 38 H58" stroke="' + color + '" stroke-width="5" stroke-linecap="round"/>'
    )
