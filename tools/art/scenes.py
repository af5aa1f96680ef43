"""Shared compositions: the full-screen backdrop with its wooden title board, and the buttons."""
import random

from artlib import *  # noqa: F401,F403  (palette and motifs)

HEADER_H = 112          # wooden title board: y 0 .. 112
PANEL = (16, 134, 608, 700)   # content panel x, y, width, height (y 134 .. 834)


def backdrop(svg, seed, h=960):
    """Sky and far hills behind the content panel."""
    w = svg.w
    sky = linear(svg, "sky", [(0, SKY_TOP), (0.6, SKY_LOW), (1, "#f3f0e0")])
    svg.add(f'<rect width="{f(w)}" height="{f(h)}" fill="{sky}"/>')
    svg.add(hills(svg, "hills", h - 128, w, h, [
        (0, 14, "#b7cfa6", seed + 1),
        (20, 12, "#8fb57a", seed + 2),
    ]))


def foreground(svg, seed, h=960):
    """Near hill, lake, reeds and birds in front of the panel's lower edge."""
    w = svg.w
    rng = random.Random(seed)
    svg.add(hills(svg, "nearhill", h - 84, w, h, [(0, 8, "#5f9350", seed + 3)]))
    svg.add(water(svg, "lake", 0, h - 52, w, 52, rng, ripples=12))
    svg.add(reeds(rng, 0, 110, h, 96, 16))
    svg.add(reeds(rng, w - 100, w, h, 80, 12))
    for (bx, by, s, a) in ((w * 0.40, h - 104, 0.8, -6), (w * 0.47, h - 114, 0.62, 4), (w * 0.52, h - 100, 0.5, -2)):
        svg.add(flying_bird(bx, by, s, a, opacity=0.85))


def panel(svg, watermark=None, wm_box=(170, 420, 300), x=None, y=None, width=None, height=None):
    """The calm paper panel that lists and forms sit on, with a faint picture watermark."""
    px, py, pw, ph = PANEL
    px = px if x is None else x
    py = py if y is None else y
    pw = pw if width is None else width
    ph = ph if height is None else height
    paper = linear(svg, "paper", [(0, PAPER, 0.97), (1, CREAM, 0.93)])
    svg.add(f'<rect x="{f(px + 2)}" y="{f(py + 4)}" width="{f(pw)}" height="{f(ph)}" rx="18" fill="{WOOD_DEEP}" fill-opacity="0.16"/>')
    svg.add(f'<rect x="{f(px)}" y="{f(py)}" width="{f(pw)}" height="{f(ph)}" rx="18" fill="{paper}" stroke="#d8caa4" stroke-width="1.5"/>')
    svg.add(f'<rect x="{f(px + 7)}" y="{f(py + 7)}" width="{f(pw - 14)}" height="{f(ph - 14)}" rx="13" fill="none" stroke="#e4d9ba" stroke-width="1" stroke-dasharray="2 4"/>')
    if watermark:
        wx, wy, ws = wm_box
        svg.add(f'<g transform="translate({f(wx)} {f(wy)}) scale({f(ws / 100)})">{watermark}</g>')


def title_board(svg, seed, caption=None, branch=True):
    """Wooden title board across the top; the screen writes its title in the middle.

    caption: a text for a small green tag in the top right corner (where an action-bar
    button sits), or None.  Returns the tag's box (x, y, w, h) or None.
    """
    w = svg.w
    rng = random.Random(seed * 7 + 3)
    shade = linear(svg, "boardshade", [(0, WOOD_DEEP, 0.4), (1, WOOD_DEEP, 0)])
    svg.add(f'<rect x="0" y="{HEADER_H}" width="{f(w)}" height="14" fill="{shade}"/>')
    svg.add(plank(svg, rng, 0, 0, w, 56, "boardA", lines=9, knots=1, nails=False))
    svg.add(plank(svg, rng, 0, 56, w, HEADER_H - 56, "boardB", lines=9, knots=1, nails=False))
    for nx in (14, w - 14):
        svg.add(nail(nx, 28))
        svg.add(nail(nx, 84))
    box = None
    if caption:
        box = corner_tag(svg, caption)
    if branch:
        leafy_branch(svg)
    return box


CAPTION_WIDTHS = {"Map": 49.72, "Add info": 94.26}   # Open Sans at 24 px, measured with svgrender


def corner_tag(svg, caption):
    tw = CAPTION_WIDTHS[caption]
    bw = tw + 40
    bh = 56
    bx = svg.w - 14 - 12 - bw
    by = (HEADER_H - bh) / 2
    fill = linear(svg, "tagfill", [(0, "#6fa64a"), (0.5, LEAF), (1, LEAF_DARK)])
    svg.add(f'<rect x="{f(bx)}" y="{f(by + 3)}" width="{f(bw)}" height="{f(bh)}" rx="14" fill="{WOOD_DEEP}" fill-opacity="0.45"/>')
    svg.add(f'<rect x="{f(bx)}" y="{f(by)}" width="{f(bw)}" height="{f(bh)}" rx="14" fill="{fill}" stroke="{LEAF_DEEP}" stroke-width="1.5"/>')
    svg.add(f'<rect x="{f(bx + 3)}" y="{f(by + 2.5)}" width="{f(bw - 6)}" height="{f(bh / 2 - 4)}" rx="11" fill="#ffffff" fill-opacity="0.16"/>')
    svg.add(text(bx + bw / 2, by + bh / 2 + 8.5, caption, 24, CREAM_TEXT, anchor="middle"))
    return (bx, by, bw, bh)


def leafy_branch(svg):
    """A twig along the lower left edge of the board, with leaves and a perched bird."""
    svg.add(twig("M-6 104 C40 98 80 112 128 104 C150 100 168 104 184 112", 4))
    svg.add(twig("M70 106 C78 116 84 122 96 126", 2.2))
    svg.add(twig("M128 104 C134 94 140 90 150 88", 2))
    for (x, y, a, s, t) in ((18, 102, 70, 0.8, 0), (36, 101, 120, 0.9, 2), (54, 104, 80, 0.75, 1),
                            (96, 126, 30, 0.8, 0), (88, 118, 100, 0.7, 2), (112, 106, 60, 0.85, 1),
                            (150, 88, -30, 0.7, 0), (160, 104, 95, 0.8, 2), (176, 108, 40, 0.7, 0),
                            (0, 104, 20, 0.9, 1)):
        svg.add(leaf(svg, x, y, a, s, t))
    svg.add(f'<circle cx="66" cy="112" r="3.2" fill="{BERRY}"/><circle cx="72" cy="115" r="2.8" fill="{BERRY}"/>')
    svg.add(perched_bird(122, 105, 0.72))


def full_screen(name, seed, watermark=None, caption=None, h=960, wm_box=(170, 420, 300), panel_box=None):
    """A complete 640-wide screen background; returns (svg, tag box)."""
    svg = Svg(640, h, name)
    backdrop(svg, seed, h)
    if panel_box is None:
        panel(svg, watermark, wm_box)
    else:
        panel(svg, watermark, wm_box, *panel_box)
    foreground(svg, seed, h)
    box = title_board(svg, seed, caption)
    return svg, box


# ---------------------------------------------------------------- buttons

def pill_button(svg, w, h, caption, size, pressed=False, icon=None, detail=2, text_dx=0, ident="btn"):
    """A raised green button (or its pressed look) with a cream caption.

    detail: 1 keeps strokes broad for low-density screens, 3 adds fine gloss for high density.
    """
    m = 2.0                      # room for the drop shadow
    r = (h - 2 * m) / 2 - 4
    top = m
    bh = h - 2 * m - (0 if pressed else 3)
    dy = 2.5 if pressed else 0
    if pressed:
        fill = linear(svg, f"{ident}-fill", [(0, LEAF_DEEP), (0.5, LEAF_DARK), (1, "#3f7d38")])
    else:
        fill = linear(svg, f"{ident}-fill", [(0, "#86bd5a"), (0.45, LEAF), (1, LEAF_DARK)])
    sw = {1: 2.2, 2: 1.6, 3: 1.2}[detail]
    if not pressed:
        svg.add(f'<rect x="{f(m)}" y="{f(top + 3)}" width="{f(w - 2 * m)}" height="{f(bh)}" rx="{f(r)}" fill="{LEAF_DEEP}"/>')
    svg.add(f'<rect x="{f(m)}" y="{f(top + dy)}" width="{f(w - 2 * m)}" height="{f(bh)}" rx="{f(r)}" fill="{fill}" stroke="{LEAF_DEEP}" stroke-width="{f(sw)}"/>')
    if pressed:
        inner = linear(svg, f"{ident}-inset", [(0, "#000000", 0.35), (1, "#000000", 0)])
        svg.add(f'<rect x="{f(m + 1)}" y="{f(top + dy + 1)}" width="{f(w - 2 * m - 2)}" height="{f(bh * 0.45)}" rx="{f(r)}" fill="{inner}"/>')
    else:
        gloss = linear(svg, f"{ident}-gloss", [(0, "#ffffff", 0.45 if detail >= 2 else 0.3), (1, "#ffffff", 0.04)])
        svg.add(f'<rect x="{f(m + 4)}" y="{f(top + 2)}" width="{f(w - 2 * m - 8)}" height="{f(bh * 0.46)}" rx="{f(r * 0.8)}" fill="{gloss}"/>')
        if detail >= 3:
            svg.add(f'<path d="M{f(m + r)} {f(top + 1.2)} H{f(w - m - r)}" stroke="#ffffff" stroke-opacity="0.5" stroke-width="0.8"/>')
    cy = top + dy + bh / 2
    if icon:
        svg.add(icon(cy))
    # the caption is the drawing's only text element: no second copy as a shadow
    svg.add(text(w / 2 + text_dx, cy + size * 0.36, caption, size, CREAM_TEXT, anchor="middle", bold=True))
    return svg


def leaf_icon(svg, x):
    def draw(cy):
        return (leaf(svg, x, cy + 6, -50, 0.42, 1) + leaf(svg, x + 2, cy + 6, -100, 0.34, 1))
    return draw


def plus_icon(x, r=9.5):
    def draw(cy):
        return (
            f'<circle cx="{f(x)}" cy="{f(cy)}" r="{f(r)}" fill="{CREAM_TEXT}" fill-opacity="0.92"/>'
            f'<path d="M{f(x - r * 0.52)} {f(cy)} H{f(x + r * 0.52)} M{f(x)} {f(cy - r * 0.52)} V{f(cy + r * 0.52)}" '
            f'stroke="{LEAF_DARK}" stroke-width="{f(r * 0.33)}" stroke-linecap="round"/>'
        )
    return draw


def pin_icon(x):
    def draw(cy):
        return (
            f'<g transform="translate({f(x - 9)} {f(cy - 12)}) scale(0.18 0.24)">'
            f'<path d="M50 96 C38 76 18 58 18 38 C18 20 32 6 50 6 C68 6 82 20 82 38 C82 58 62 76 50 96 Z" fill="{CREAM_TEXT}"/>'
            f'<circle cx="50" cy="38" r="13" fill="{LEAF_DARK}"/></g>'
        )
    return draw
