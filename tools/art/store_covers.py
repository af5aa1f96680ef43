"""The store's pictures: covers and backs of the sample shelves' DVDs, books and packs.

Each picture is drawn as a 240 x 336 SVG in the app's look (paper, leaves, lakes and birds)
and rasterised to JPEG by tools/make-art.  The file names are the ones the reference server's
sample store items name under "../assets/storeImages/".
"""
import os
import random

from artlib import *  # noqa: F401,F403

W, H = 240, 336
FLAMINGO = "#ee8fa0"
FLAMINGO_DEEP = "#c95b72"
DUSK = "#f2a65a"
ROCK = "#6f625a"
ROCK_DARK = "#4d433e"
SEA = "#2f6d90"


def flamingo(x, y, s=1.0, angle=0):
    """A flamingo in flight, facing left: neck stretched forward, legs trailing."""
    return (
        f'<g transform="translate({f(x)} {f(y)}) rotate({f(angle)}) scale({f(s)})">'
        f'<path d="M-26 -1 L-2 0 M14 0 L40 1.5" stroke="{FLAMINGO_DEEP}" stroke-width="1.6" stroke-linecap="round" fill="none"/>'
        f'<ellipse cx="6" cy="0" rx="10" ry="3.6" fill="{FLAMINGO}"/>'
        f'<circle cx="-27" cy="-1.5" r="2.6" fill="{FLAMINGO}"/>'
        f'<path d="M-29.5 -1 L-33 2 L-28 1 Z" fill="{BIRD}"/>'
        f'<path d="M6 -1 C2 -12 -6 -16 -10 -15 C-4 -9 0 -4 2 0 Z" fill="{FLAMINGO}"/>'
        f'<path d="M8 -1 C12 -12 20 -15 26 -13 C19 -8 14 -4 11 0 Z" fill="{FLAMINGO_DEEP}"/>'
        f'<path d="M-10 -15 C-8 -13 -6 -11 -5 -10 M26 -13 C23 -11 21 -10 19 -8" stroke="{BIRD}" stroke-width="2" stroke-linecap="round"/>'
        "</g>"
    )


def wader(x, y, s=1.0, flip=False, color=BIRD):
    """A long-legged wader standing in shallow water; (x, y) is where its feet meet the water."""
    sx = -s if flip else s
    return (
        f'<g transform="translate({f(x)} {f(y)}) scale({f(sx)} {f(s)})">'
        f'<path d="M-2 0 L0 -22 M4 0 L3 -22" stroke="{color}" stroke-width="1.4" stroke-linecap="round"/>'
        f'<path d="M-10 -26 C-8 -34 4 -36 12 -30 L20 -40 C22 -43 26 -43 27 -40 L25 -38 C22 -36 18 -33 16 -28 C12 -21 -2 -20 -10 -26 Z" fill="{color}"/>'
        f'<path d="M27 -40 L42 -37" stroke="{color}" stroke-width="1.5" stroke-linecap="round"/>'
        f'<circle cx="24" cy="-40.5" r="0.9" fill="#f6f1e0"/>'
        "</g>"
    )


def hummingbird(x, y, s=1.0):
    """A hummingbird hovering, facing left, wings raised."""
    body = "#2f9a6a"
    return (
        f'<g transform="translate({f(x)} {f(y)}) scale({f(s)})">'
        f'<path d="M2 -6 C10 -24 22 -30 30 -28 C22 -20 14 -10 8 -2 Z" fill="#a8d8c0" fill-opacity="0.85"/>'
        f'<path d="M-2 -4 C-10 -22 -4 -32 4 -34 C4 -22 4 -12 4 -4 Z" fill="#cfeee0" fill-opacity="0.8"/>'
        f'<path d="M-8 0 C-8 -6 0 -9 8 -6 C16 -3 22 4 26 12 C18 10 10 8 4 6 C-2 6 -8 4 -8 0 Z" fill="{body}"/>'
        f'<path d="M-6 2 C-2 4 2 5 6 5" stroke="#d94b4b" stroke-width="2.2" stroke-linecap="round"/>'
        f'<path d="M-8 -1 L-26 -4" stroke="{BIRD}" stroke-width="1.3" stroke-linecap="round"/>'
        f'<circle cx="-4" cy="-2" r="1.2" fill="#111111"/>'
        "</g>"
    )


def flower(x, y, s=1.0):
    petals = "".join(
        f'<ellipse cx="0" cy="-7" rx="3.4" ry="7" fill="{BERRY}" transform="rotate({a})"/>' for a in (-40, -15, 10, 35)
    )
    return (
        f'<g transform="translate({f(x)} {f(y)}) scale({f(s)})">'
        f'<path d="M0 0 C2 14 -2 28 2 44" stroke="{LEAF_DARK}" stroke-width="2" fill="none"/>{petals}'
        f'<ellipse cx="0" cy="-2" rx="4" ry="3" fill="#f3c15c"/></g>'
    )


def acacia(x, base, s=1.0):
    """A flat-topped acacia in silhouette."""
    return (
        f'<g transform="translate({f(x)} {f(base)}) scale({f(s)})" fill="#3a2a22">'
        '<path d="M-2 0 L-1 -30 L-14 -44 L-12 -45 L0 -34 L2 -48 L4 -48 L3 -34 L16 -46 L18 -45 L4 -30 L3 0 Z"/>'
        '<ellipse cx="0" cy="-50" rx="34" ry="6"/><ellipse cx="-16" cy="-47" rx="16" ry="4.5"/>'
        '<ellipse cx="18" cy="-48" rx="18" ry="4.5"/></g>'
    )


def title_band(svg, lines, kind, y=228, script=False, dark=False):
    """The title on a paper band near the foot, with the kind's badge above it."""
    band = linear(svg, "band", [(0, PAPER, 0.96), (1, CREAM, 0.96)])
    svg.add(f'<rect x="0" y="{y}" width="{W}" height="{H - y}" fill="{WOOD_DEEP if dark else band}"/>')
    svg.add(f'<path d="M0 {y} H{W}" stroke="{LEAF_DARK}" stroke-width="3"/>')
    size = 25 if script else 19
    lead = 28 if script else 23
    top = y + (H - y - lead * len(lines)) / 2 + size * 0.8
    for k, line in enumerate(lines):
        svg.add(text(W / 2, top + k * lead, line, size, CREAM_TEXT if dark else LEAF_DEEP,
                     family=SCRIPT if script else SANS, anchor="middle", bold=not script))
    bw = 14 + 9.5 * len(kind)
    svg.add(f'<rect x="{f(W - bw - 10)}" y="{y - 15}" width="{f(bw)}" height="22" rx="11" fill="{LEAF_DARK}" stroke="{CREAM_TEXT}" stroke-width="1.5"/>')
    svg.add(text(W - 10 - bw / 2, y + 1, kind, 13, CREAM_TEXT, anchor="middle", bold=True))


def dvd_case(svg):
    """The case's dark top edge with its label."""
    svg.add(f'<rect x="0" y="0" width="{W}" height="20" fill="#1d2a22"/>')
    svg.add(text(12, 14.5, "DVD VIDEO", 11, CREAM_TEXT, bold=True, opacity=0.85))
    svg.add(f'<path d="M0 20 H{W}" stroke="{LEAF_LIGHT}" stroke-width="1.5"/>')


def sky(svg, ident, stops, top=0, bottom=H):
    fill = linear(svg, ident, stops)
    svg.add(f'<rect x="0" y="{f(top)}" width="{W}" height="{f(bottom - top)}" fill="{fill}"/>')


def text_lines(svg, x, y, w, count, pitch=9, color="#b9ab88", last=0.6):
    for k in range(count):
        lw = w * (last if k == count - 1 else (0.92 + 0.08 * ((k * 7) % 3) / 2))
        svg.add(f'<rect x="{f(x)}" y="{f(y + k * pitch)}" width="{f(lw)}" height="3.6" rx="1.8" fill="{color}"/>')


def marismas(out):
    svg = Svg(W, H, "Wings over the Marismas")
    rng = random.Random(81)
    sky(svg, "dusk", [(0, "#e9a36a"), (0.45, "#f4c98f"), (1, "#f7e6c4")], 0, 170)
    svg.add(sun(svg, 176, 150, 16))
    svg.add(water(svg, "marsh", 0, 164, W, 70, rng, ripples=10))
    svg.add(f'<path d="M0 168 C60 160 120 172 240 164 L240 174 L0 174 Z" fill="#6f8f55"/>')
    svg.add(reeds(rng, 0, 70, 232, 60, 14))
    svg.add(reeds(rng, 190, 240, 232, 50, 10))
    for (x, y, s, a) in ((70, 64, 1.0, -4), (120, 52, 0.85, -2), (160, 78, 0.9, -6), (104, 96, 0.7, -3),
                         (190, 44, 0.6, 0), (44, 104, 0.65, -5), (150, 116, 0.55, -2)):
        svg.add(flamingo(x, y, s, a))
    dvd_case(svg)
    title_band(svg, ["Wings over", "the Marismas"], "DVD", script=True)
    svg.save(os.path.join(out, "wings-over-the-marismas.svg"))


def marismas_back(out):
    svg = Svg(W, H, "Wings over the Marismas, back")
    rng = random.Random(82)
    svg.add(f'<rect width="{W}" height="{H}" fill="{FOREST}"/>')
    svg.add(f'<rect x="0" y="0" width="{W}" height="20" fill="#1d2a22"/>')
    svg.add(text(W / 2, 46, "A year in the Doñana wetlands", 14, CREAM_TEXT, anchor="middle", bold=True))
    # three stills from the film
    for k, (top, bottom) in enumerate((("#f0b27a", "#7fb0c8"), ("#bcdde9", "#4f92b6"), ("#f6d28c", "#6f8f55"))):
        x = 16 + k * 72
        g = linear(svg, f"still{k}", [(0, top), (1, bottom)])
        svg.add(f'<rect x="{x}" y="62" width="64" height="46" rx="4" fill="{g}" stroke="{CREAM_TEXT}" stroke-width="1.5"/>')
        svg.add(flamingo(x + 36, 80, 0.45, -3) if k != 1 else flying_bird(x + 20, 80, 0.6, -4, color="#ffffff"))
        svg.add(f'<path d="M{x} 98 C{x + 20} 94 {x + 44} 100 {x + 64} 96 L{x + 64} 108 L{x} 108 Z" fill="#3f6b3a" fill-opacity="0.8"/>')
    text_lines(svg, 20, 126, 200, 9, color="#8fae86")
    svg.add(leaf(svg, 120, 222, -160, 0.5, 0) + leaf(svg, 120, 222, -20, 0.5, 1))
    text_lines(svg, 20, 238, 140, 5, color="#6f9468")
    # bar code
    x = 176.0
    while x < 224:
        wd = rng.choice((1, 1.5, 2.5))
        svg.add(f'<rect x="{f(x)}" y="270" width="{f(wd)}" height="36" fill="#ffffff"/>')
        x += wd + rng.choice((1, 1.5, 2))
    svg.add(f'<rect x="170" y="264" width="58" height="48" fill="none" stroke="{CREAM_TEXT}" stroke-width="0.8" stroke-opacity="0.5"/>')
    svg.add(text(20, 318, "95 min", 11, CREAM_TEXT, opacity=0.8))
    svg.save(os.path.join(out, "wings-over-the-marismas-back.svg"))


def seabird_cliffs(out):
    svg = Svg(W, H, "Seabird Cliffs of Britain")
    rng = random.Random(83)
    sky(svg, "seasky", [(0, "#a9cfe0"), (1, "#e8f1ec")], 0, 170)
    svg.add(water(svg, "sea", 0, 168, W, 62, rng, ripples=12))
    svg.add(f'<path d="M240 20 L150 28 C138 60 146 90 130 120 C122 140 130 160 118 178 L240 178 Z" fill="{ROCK}"/>')
    svg.add(f'<path d="M240 20 L196 24 C186 60 192 110 176 178 L240 178 Z" fill="{ROCK_DARK}" fill-opacity="0.6"/>')
    for k in range(7):
        y = 44 + k * 18
        x0 = 146 - (k % 3) * 4
        svg.add(f'<path d="M{x0} {y} H{x0 + 84}" stroke="#e8e2d4" stroke-width="1.4" stroke-opacity="0.7"/>')
        for j in range(5):
            svg.add(f'<ellipse cx="{f(x0 + 8 + j * 16 + rng.uniform(-3, 3))}" cy="{y - 2}" rx="2.4" ry="1.6" fill="#ffffff"/>')
    for (x, y, s, a) in ((34, 60, 0.9, -6), (74, 42, 0.7, 4), (96, 84, 0.6, -3), (20, 110, 0.5, 2)):
        svg.add(flying_bird(x, y, s, a, color="#ffffff"))
        svg.add(f'<path transform="translate({f(x)} {f(y)}) rotate({f(a)}) scale({f(s)})" d="M0 0 C2 -3 4 -4 6 -4 M38 0 C36 -3 34 -4 32 -4" stroke="{BIRD}" stroke-width="2.2" fill="none"/>')
    # a puffin on a rock in front
    svg.add(f'<path d="M10 232 C14 204 60 196 84 206 C96 212 100 224 100 232 Z" fill="{ROCK_DARK}"/>')
    svg.add(perched_bird(44, 206, 1.05, color="#1b1b1b"))
    svg.add('<ellipse cx="68" cy="173" rx="6" ry="5" fill="#f4f1ea"/>')
    svg.add('<path d="M76 170 L88 175 L76 179 Z" fill="#f08a2a"/>')
    svg.add('<path d="M46 205 L44 210 M52 205 L52 210" stroke="#f08a2a" stroke-width="2.4" stroke-linecap="round"/>')
    dvd_case(svg)
    title_band(svg, ["Seabird Cliffs", "of Britain"], "DVD")
    svg.save(os.path.join(out, "seabird-cliffs.svg"))


EUROPE = ("M40 150 C36 130 48 118 60 120 C64 104 76 96 88 100 C92 84 108 76 122 84 C130 70 150 66 160 78 "
          "C172 72 190 80 192 96 C204 104 202 124 190 132 C196 148 184 162 168 160 C160 176 140 180 128 170 "
          "C116 184 94 184 88 170 C72 178 54 172 52 160 C44 160 40 156 40 150 Z")


def where_to_watch(out):
    svg = Svg(W, H, "Where to Watch Birds in Europe")
    bg = linear(svg, "cover", [(0, "#3f7a45"), (1, LEAF_DEEP)])
    svg.add(f'<rect width="{W}" height="{H}" fill="{bg}"/>')
    svg.add(f'<rect x="8" y="8" width="{W - 16}" height="{H - 16}" rx="6" fill="none" stroke="{LEAF_PALE}" stroke-width="1.2" stroke-opacity="0.6"/>')
    svg.add(f'<g fill="none" stroke="{LEAF_PALE}" stroke-opacity="0.25" stroke-width="1">'
            + "".join(f'<path d="M20 {y} H220"/>' for y in range(40, 220, 24))
            + "".join(f'<path d="M{x} 30 V214"/>' for x in range(36, 220, 30)) + "</g>")
    svg.add(f'<path d="{EUROPE}" fill="{LEAF_PALE}" stroke="{CREAM_TEXT}" stroke-width="1.5"/>')
    svg.add('<path d="M70 126 C78 132 84 128 90 134" fill="none" stroke="#4f92b6" stroke-width="2"/>')
    for (x, y) in ((66, 146), (100, 120), (140, 100), (168, 130), (122, 160)):
        svg.add(f'<g transform="translate({x - 7} {y - 18}) scale(0.14)">{icon_pin(BERRY, CREAM_TEXT)}</g>')
    svg.add(f'<path d="M66 146 Q84 126 100 120 Q120 104 140 100 Q158 110 168 130" fill="none" stroke="{CREAM_TEXT}" stroke-width="1.5" stroke-dasharray="3 3"/>')
    svg.add(f'<g transform="translate(20 30) scale(0.34)">{icon_binoculars(CREAM_TEXT)}</g>')
    svg.add(flying_bird(176, 46, 0.7, -6, color=CREAM_TEXT))
    title_band(svg, ["Where to Watch", "Birds in Europe"], "BOOK")
    svg.save(os.path.join(out, "where-to-watch-europe.svg"))


def where_to_watch_inside(out):
    svg = Svg(W, H, "Where to Watch Birds in Europe, inside")
    svg.add(f'<rect width="{W}" height="{H}" fill="{WOOD_LIGHT}"/>')
    svg.add(wood_grain(random.Random(84), 0, 0, W, H, lines=20, knots=1, opacity=0.2))
    svg.add(f'<rect x="14" y="42" width="216" height="256" rx="4" fill="{WOOD_DEEP}" fill-opacity="0.35"/>')
    page = linear(svg, "page", [(0, PAPER), (1, CREAM)])
    svg.add(f'<rect x="10" y="36" width="110" height="256" fill="{page}"/>')
    svg.add(f'<rect x="120" y="36" width="110" height="256" fill="{page}"/>')
    crease = linear(svg, "crease", [(0, WOOD_DEEP, 0), (0.5, WOOD_DEEP, 0.28), (1, WOOD_DEEP, 0)], x1=0, y1=0, x2=1, y2=0)
    svg.add(f'<rect x="108" y="36" width="24" height="256" fill="{crease}"/>')
    # left page: a site map with its pins
    svg.add(text(20, 56, "Coto Doñana", 11, LEAF_DEEP, bold=True))
    svg.add(f'<rect x="20" y="64" width="88" height="96" rx="3" fill="#dcebd0" stroke="#b7cfa6"/>')
    svg.add('<path d="M24 120 C40 104 56 130 72 112 C84 100 96 112 104 104 L104 156 L24 156 Z" fill="#a9d3e5"/>')
    for (x, y) in ((44, 96), (80, 86), (62, 138)):
        svg.add(f'<g transform="translate({x - 6} {y - 14}) scale(0.12)">{icon_pin(BERRY, CREAM_TEXT)}</g>')
    text_lines(svg, 20, 172, 88, 12, color="#c9bb96")
    # right page: text with a small bird
    svg.add(text(130, 56, "When to go", 11, LEAF_DEEP, bold=True))
    text_lines(svg, 130, 66, 88, 8, color="#c9bb96")
    svg.add(f'<rect x="130" y="144" width="88" height="60" rx="3" fill="#eef3e3"/>')
    svg.add(perched_bird(168, 188, 0.8, color=LEAF_DARK))
    svg.add(f'<path d="M140 189 H206" stroke="{WOOD_DARK}" stroke-width="2"/>')
    text_lines(svg, 130, 214, 88, 8, color="#c9bb96")
    svg.save(os.path.join(out, "where-to-watch-europe-inside.svg"))


def kenyan_rift(out):
    svg = Svg(W, H, "Birds of the Kenyan Rift")
    rng = random.Random(85)
    sky(svg, "savanna", [(0, "#f0b463"), (0.6, "#f7dca0"), (1, "#f6ecd0")], 0, 160)
    svg.add(sun(svg, 70, 96, 18))
    svg.add(f'<path d="M0 120 L40 110 L70 96 L110 104 L150 84 L200 92 L240 80 L240 160 L0 160 Z" fill="#a98a78"/>')
    svg.add(f'<path d="M0 136 C50 128 120 140 240 126 L240 160 L0 160 Z" fill="#8c7a5e"/>')
    svg.add(water(svg, "rift", 0, 156, W, 76, rng, ripples=8))
    for k in range(26):
        x = 14 + k * 8.4 + rng.uniform(-2, 2)
        y = 176 + rng.uniform(-4, 5)
        svg.add(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="3.4" ry="2" fill="{FLAMINGO}"/>')
        svg.add(f'<path d="M{f(x - 2)} {f(y - 1)} C{f(x - 4)} {f(y - 6)} {f(x - 1)} {f(y - 8)} {f(x - 2)} {f(y - 10)}" stroke="{FLAMINGO}" stroke-width="1" fill="none"/>')
    svg.add(f'<path d="M0 226 C60 214 120 222 240 212 L240 232 L0 232 Z" fill="#c8a868"/>')
    svg.add(acacia(184, 214, 1.2))
    svg.add(flying_bird(120, 46, 0.8, -4))
    svg.add(flying_bird(150, 60, 0.55, 5))
    title_band(svg, ["Birds of the", "Kenyan Rift"], "BOOK", script=True)
    svg.save(os.path.join(out, "kenyan-rift.svg"))


def forest_layers(svg, top, bottom):
    sky(svg, "mist", [(0, "#dfeee6"), (1, "#b9d8c4")], top, bottom)
    for k, (y, color, seed) in enumerate(((90, "#9fc9a9", 1), (118, "#6fa77e", 2), (150, "#3f7a55", 3), (184, FOREST, 4))):
        rng = random.Random(86 + seed)
        crowns = "".join(f'<circle cx="{f(x)}" cy="{f(y + rng.uniform(-6, 6))}" r="{f(rng.uniform(14, 24))}"/>'
                         for x in range(-10, W + 20, 22))
        svg.add(f'<g fill="{color}">{crowns}<rect x="0" y="{y}" width="{W}" height="{f(bottom - y)}"/></g>')
        svg.add(f'<rect x="0" y="{y - 8}" width="{W}" height="14" fill="#ffffff" fill-opacity="0.28"/>')


def cloud_forest_pack(out):
    svg = Svg(W, H, "Cloud Forest Explorer Pack")
    forest_layers(svg, 0, 228)
    svg.add(flower(56, 150, 1.1))
    svg.add(hummingbird(118, 118, 1.6))
    svg.add(f'<path d="M0 0 H{W} V10 H0 Z" fill="{WOOD_DARK}"/>')
    title_band(svg, ["Cloud Forest", "Explorer Pack"], "PACK", dark=True)
    svg.save(os.path.join(out, "cloud-forest-pack.svg"))


def disc(svg, cx, cy, r):
    shine = radial(svg, "disc", [(0, "#f4f4f0"), (0.55, "#c9ccd0"), (0.8, "#eef0f2"), (1, "#a9adb4")])
    return (
        f'<circle cx="{f(cx + 3)}" cy="{f(cy + 4)}" r="{f(r)}" fill="{WOOD_DEEP}" fill-opacity="0.35"/>'
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{shine}" stroke="#8c9096" stroke-width="1"/>'
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 0.62)}" fill="{LEAF_DARK}"/>'
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 0.2)}" fill="#d8dbe0" stroke="#8c9096"/>'
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 0.09)}" fill="{WOOD_LIGHT}"/>'
    )


def cloud_forest_contents(out):
    svg = Svg(W, H, "Cloud Forest Explorer Pack, contents")
    svg.add(f'<rect width="{W}" height="{H}" fill="{WOOD}"/>')
    svg.add(wood_grain(random.Random(87), 0, 0, W, H, lines=22, knots=2, opacity=0.25))
    svg.add(disc(svg, 86, 112, 66))
    svg.add(text(86, 92, "Monteverde", 12, CREAM_TEXT, anchor="middle", bold=True))
    svg.add(hummingbird(96, 126, 0.7))
    # the pocket guide, lying over the disc
    svg.add(f'<rect x="112" y="132" width="104" height="150" rx="4" fill="{WOOD_DEEP}" fill-opacity="0.35" transform="rotate(6 164 207)"/>')
    guide = linear(svg, "guide", [(0, "#3f7a55"), (1, FOREST)])
    svg.add(f'<g transform="rotate(4 164 207)">'
            f'<rect x="108" y="126" width="104" height="150" rx="4" fill="{guide}" stroke="{CREAM_TEXT}" stroke-width="1.2"/>'
            + text(160, 152, "Hummingbirds", 12, CREAM_TEXT, anchor="middle", bold=True)
            + text(160, 167, "of Costa Rica", 11, CREAM_TEXT, anchor="middle")
            + flower(134, 236, 0.7) + hummingbird(174, 214, 0.9) + "</g>")
    svg.add(text(W / 2, 318, "DVD and pocket guide", 14, CREAM_TEXT, anchor="middle", bold=True))
    svg.save(os.path.join(out, "cloud-forest-pack-contents.svg"))


def wetland_starter_pack(out):
    svg = Svg(W, H, "Wetland Birder's Starter Pack")
    rng = random.Random(88)
    sky(svg, "wetsky", [(0, SKY_TOP), (1, SKY_LOW)], 0, 140)
    svg.add(hills(svg, "wethills", 110, W, 150, [(0, 10, "#b7cfa6", 3), (14, 8, "#8fb57a", 4)]))
    svg.add(water(svg, "shallows", 0, 140, W, 90, rng, ripples=12))
    for (x, y, s, flip) in ((60, 196, 1.3, False), (120, 176, 1.0, True), (176, 204, 1.4, False)):
        svg.add(wader(x, y, s, flip))
        svg.add(f'<path d="M{x - 10} {y + 1} q5 -2 10 0 t10 0" stroke="#ffffff" stroke-width="1.2" fill="none" stroke-opacity="0.6"/>')
    svg.add(reeds(rng, 0, 40, 230, 70, 10))
    # the waterproof checklist, tucked in at the corner
    svg.add(f'<g transform="rotate(-8 196 86)">'
            f'<rect x="166" y="38" width="62" height="88" rx="3" fill="#ffffff" stroke="#9fb8c8" stroke-width="1.2"/>'
            + "".join(f'<rect x="174" y="{50 + k * 13}" width="7" height="7" rx="1" fill="none" stroke="{LEAF_DARK}" stroke-width="1.2"/>'
                      f'<rect x="186" y="{52 + k * 13}" width="34" height="3" rx="1.5" fill="#c4d2da"/>' for k in range(6))
            + f'<path d="M175 54 L178 57 L183 50 M175 67 L178 70 L183 63" stroke="{BERRY}" stroke-width="1.6" fill="none"/>'
            + "</g>")
    svg.add(flying_bird(40, 44, 0.7, -5))
    title_band(svg, ["Wetland Birder's", "Starter Pack"], "PACK")
    svg.save(os.path.join(out, "wetland-starter-pack.svg"))


# The file names the sample store items use, without the extension.
COVERS = [
    ("wings-over-the-marismas", marismas),
    ("wings-over-the-marismas-back", marismas_back),
    ("seabird-cliffs", seabird_cliffs),
    ("where-to-watch-europe", where_to_watch),
    ("where-to-watch-europe-inside", where_to_watch_inside),
    ("kenyan-rift", kenyan_rift),
    ("cloud-forest-pack", cloud_forest_pack),
    ("cloud-forest-pack-contents", cloud_forest_contents),
    ("wetland-starter-pack", wetland_starter_pack),
]


def store_covers(out):
    os.makedirs(out, exist_ok=True)
    for _, draw in COVERS:
        draw(out)
    return [name for name, _ in COVERS]
