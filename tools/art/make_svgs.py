#!/usr/bin/env python3
"""Writes every Tarvelo art piece as SVG.

  make_svgs.py ASSETS_DIR SOURCES_DIR

ASSETS_DIR receives the art pieces the app shows (app/assets and app/assets/skinImages);
SOURCES_DIR receives the drawings that tools/make-art rasterises (tab icons, splash,
wooden background, and the store pictures in SOURCES_DIR/storeImages).  The output is deterministic: every random choice uses a fixed seed.
"""
import os
import random
import sys

from artlib import *  # noqa: F401,F403
from scenes import *  # noqa: F401,F403
from store_covers import store_covers

# ---------------------------------------------------------------- layout facts the screens rely on
# (documented in app/assets/README.md; keep both in step)
SITES_ROW_TOP = 192          # first list row's top edge in Tarvelo_Sites
SITES_ROW_PITCH = 78         # row height
SITES_ROWS = 7
SITES_LIST_X = 20            # list left edge; list width 600
SITES_LIST_W = 600
LATEST_BTN_W = 142.753
LATEST_BTN_H = 46.7275
ADD_SITE_BTN = (466.015, 760.14, 137.985, 59.7119)   # x, y, w, h of the add-site button slot

# Open Sans Bold widths at 14 px of the caption pieces, measured with svgrender.
CAPTION_PIECES = [("L", 7.909), ("A", 9.659), ("T", 8.107), ("ES", 15.552), ("T", 8.107), (" INFO", 38.479)]
TIGHTEN = {0: 0.9, 1: 0.6}   # units taken off the gap after the first two letters


def latest_caption(svg, cx, cy, size=14):
    """LATEST INFO built from six text pieces, centred on (cx, cy)."""
    total = sum(wd for _, wd in CAPTION_PIECES) - sum(TIGHTEN.values())
    x = cx - total / 2
    base = cy + size * 0.357
    parts = []
    for i, (piece, wd) in enumerate(CAPTION_PIECES):
        parts.append(text(x, base, piece, size, LEAF_DEEP, bold=True, preserve=piece.startswith(" ")))
        x += wd - TIGHTEN.get(i, 0)
    svg.add('<g>' + "".join(parts) + '</g>')


def screen(name, seed, watermark, caption=None, wm_box=(170, 420, 300)):
    # details drawn in white are punched out in the paper's own colour instead
    wm = f'<g>{watermark.replace("#ffffff", "#f8f3e4")}</g>' if watermark else None
    svg, box = full_screen(name, seed, wm, caption=caption, wm_box=wm_box)
    return svg, box


WM = "#ece6d0"   # watermark ink: a shade of the paper, so overlapping strokes stay even


def tarvelo_sites(out):
    svg = Svg(640, 960.918, "Tarvelo_Sites")
    backdrop(svg, 21, 960.918)
    panel(svg, f'<g>{icon_pin(WM, "#f7f2e2")}</g>', (200, 300, 240))
    # faint row guides: separator lines under each of the seven rows
    for k in range(SITES_ROWS):
        y = SITES_ROW_TOP + SITES_ROW_PITCH * (k + 1) - 0.5
        svg.add(f'<path d="M{SITES_LIST_X + 10} {f(y)} H{SITES_LIST_X + SITES_LIST_W - 10}" stroke="#e2d6b6" stroke-width="1"/>')
    cx = SITES_LIST_X + SITES_LIST_W - 20 - LATEST_BTN_W + LATEST_CAPTION_CX
    for k in range(SITES_ROWS):
        cy = SITES_ROW_TOP + SITES_ROW_PITCH * k + SITES_ROW_PITCH / 2
        latest_caption(svg, cx, cy)
    # footer: divider, script caption and the slot the add-site button covers
    bx, by, bw, bh = ADD_SITE_BTN
    svg.add(f'<path d="M40 750 H600" stroke="#d8caa4" stroke-width="1.2"/>')
    svg.add(leaf(svg, 320, 750, -160, 0.45, 0) + leaf(svg, 320, 750, -20, 0.45, 1))
    svg.add(text(40, by + bh / 2 + 10, "Add New Site", 32, WOOD_DARK, family=SCRIPT))
    svg.add(f'<rect x="{f(bx - 3)}" y="{f(by - 3)}" width="{f(bw + 6)}" height="{f(bh + 6)}" rx="{f(bh / 2)}" fill="{WOOD_DEEP}" fill-opacity="0.08"/>')
    foreground(svg, 21, 960.918)
    box = title_board(svg, 21, "Map")
    svg.save(os.path.join(out, "Tarvelo_Sites.svg"))
    return box


# Caption centre inside latestInfoBtnRaster (its left part; a chevron disc sits on the right).
LATEST_CAPTION_CX = 54.5


def latest_info_btn(out):
    w, h = LATEST_BTN_W, LATEST_BTN_H
    svg = Svg(w, h, "latestInfoBtnRaster")
    r = h / 2 - 2
    body = linear(svg, "body", [(0, "#ffffff", 0.3), (1, CREAM, 0.1)])
    svg.add(f'<rect x="1.5" y="2.5" width="{f(w - 3)}" height="{f(h - 4)}" rx="{f(r)}" fill="{WOOD_DEEP}" fill-opacity="0.12"/>')
    svg.add(f'<rect x="1.5" y="1.5" width="{f(w - 3)}" height="{f(h - 4)}" rx="{f(r)}" fill="{body}" stroke="{LEAF_DARK}" stroke-width="2"/>')
    disc = linear(svg, "disc", [(0, "#86bd5a"), (1, LEAF_DARK)])
    dcx = w - 4 - (h - 8) / 2
    dcy = (h - 1) / 2
    dr = (h - 8) / 2 - 1.5
    svg.add(f'<circle cx="{f(dcx)}" cy="{f(dcy)}" r="{f(dr)}" fill="{disc}" stroke="{LEAF_DEEP}" stroke-width="1.2"/>')
    svg.add(f'<path d="M{f(dcx - 3.5)} {f(dcy - 7)} L{f(dcx + 4)} {f(dcy)} L{f(dcx - 3.5)} {f(dcy + 7)}" fill="none" stroke="{CREAM_TEXT}" stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>')
    svg.save(os.path.join(out, "latestInfoBtnRaster.svg"))


def buttons(out, skin_out):
    svg = Svg(173, 59.7119, "extraInfoBtn")
    pill_button(svg, 173, 59.7119, "Site details", 19, icon=pin_icon(27), text_dx=16)
    svg.save(os.path.join(out, "extraInfoBtn.svg"))

    svg = Svg(117.985, 59.7119, "addBtn")
    pill_button(svg, 117.985, 59.7119, "Add", 22, icon=plus_icon(26), text_dx=15)
    svg.save(os.path.join(out, "addBtn.svg"))

    for dpi, detail in (("160", 1), ("240", 2), ("320", 3)):
        for state, pressed in (("Up", False), ("Down", True)):
            name = f"addSiteBtn{state}{dpi}"
            svg = Svg(137.985, 59.7119, name)
            pill_button(svg, 137.985, 59.7119, "Add site", 19, pressed=pressed, detail=detail,
                        icon=plus_icon(24, 9.5 if detail > 1 else 10.5), text_dx=14)
            svg.save(os.path.join(skin_out, name + ".svg"))


def checkboxes(out):
    for name, on in (("checkboxUnselected", False), ("checkboxSelected", True)):
        svg = Svg(34, 34, name)
        svg.add(f'<rect x="2" y="3" width="30" height="30" rx="7" fill="{WOOD_DEEP}" fill-opacity="0.35"/>')
        if on:
            fill = linear(svg, "on", [(0, "#86bd5a"), (1, LEAF_DARK)])
            svg.add(f'<rect x="2" y="2" width="30" height="30" rx="7" fill="{fill}" stroke="{LEAF_DEEP}" stroke-width="1.6"/>')
            svg.add('<path d="M9 17.5 L15 23.5 L25.5 10.5" fill="none" stroke="#2a4a22" stroke-opacity="0.45" stroke-width="4.6" stroke-linecap="round" stroke-linejoin="round" transform="translate(0.6 1)"/>')
            svg.add(f'<path d="M9 17.5 L15 23.5 L25.5 10.5" fill="none" stroke="{CREAM_TEXT}" stroke-width="4.2" stroke-linecap="round" stroke-linejoin="round"/>')
        else:
            fill = linear(svg, "off", [(0, "#fffdf6"), (1, CREAM)])
            svg.add(f'<rect x="2" y="2" width="30" height="30" rx="7" fill="{fill}" stroke="{WOOD}" stroke-width="2"/>')
            shade = linear(svg, "inset", [(0, WOOD_DEEP, 0.18), (1, WOOD_DEEP, 0)])
            svg.add(f'<rect x="3.5" y="3.5" width="27" height="9" rx="5" fill="{shade}"/>')
        svg.save(os.path.join(out, name + ".svg"))


# ---------------------------------------------------------------- the about pieces

def kingfisher(svg, x, y, s):
    """A perched kingfisher facing left; (x, y) is where its feet grip the branch."""
    back = linear(svg, "kf-back", [(0, "#3fa5dc"), (1, "#1b5f94")])
    wing = linear(svg, "kf-wing", [(0, "#2c86c0"), (1, "#174f7c")])
    belly = linear(svg, "kf-belly", [(0, "#f09a45"), (1, "#cf6a22")])
    parts = [
        # tail
        f'<path d="M70 80 L88 104 L95 100 L80 76 Z" fill="#1b5f94"/>',
        # body and back
        f'<path d="M36 36 C30 56 42 78 64 88 C74 92 84 86 84 74 C84 56 72 40 56 34 Z" fill="{back}"/>',
        # orange breast and belly
        f'<path d="M38 40 C34 58 44 76 62 86 C68 88 72 86 72 82 C58 74 50 58 48 42 Z" fill="{belly}"/>',
        # folded wing with pale spots
        f'<path d="M54 40 C70 42 82 58 84 74 C80 82 70 82 64 74 C58 64 55 52 54 40 Z" fill="{wing}"/>',
        '<circle cx="62" cy="50" r="1.6" fill="#9fd6f2"/><circle cx="67" cy="56" r="1.5" fill="#9fd6f2"/>'
        '<circle cx="60" cy="58" r="1.4" fill="#9fd6f2"/><circle cx="70" cy="63" r="1.4" fill="#9fd6f2"/>',
        # head
        f'<circle cx="46" cy="30" r="15" fill="{back}"/>',
        '<path d="M34 24 C40 18 50 17 56 22" fill="none" stroke="#7cc8ee" stroke-width="1.6" stroke-dasharray="2 2.5"/>',
        # cheek stripe, white neck patch, throat
        f'<path d="M36 31 C42 35 52 36 60 32 C58 38 50 40 42 38 Z" fill="{belly}"/>',
        '<ellipse cx="58" cy="38" rx="4.5" ry="3.2" fill="#fdf8ec"/>',
        '<path d="M33 35 C35 40 38 42 42 42 C40 39 38 37 37 35 Z" fill="#fdf8ec"/>',
        # long beak
        '<path d="M2 31 L34 25 C36 28 36 32 34 35 Z" fill="#2b2622"/>',
        '<path d="M2 31 L34 30" stroke="#58504a" stroke-width="0.8"/>',
        # eye
        '<circle cx="41" cy="28.5" r="3" fill="#161616"/><circle cx="40" cy="27.5" r="1" fill="#ffffff"/>',
        # feet
        '<path d="M56 88 L54 95 M62 89 L61 95" stroke="#d8572a" stroke-width="2.4" stroke-linecap="round"/>',
    ]
    svg.add(f'<g transform="translate({f(x)} {f(y)}) scale({f(s)}) translate(-58 -95)">' + "".join(parts) + "</g>")


def landscape(svg, seed, top, h, w, birds=True, sun_at=None, bird_band=None):
    """A lakeside landscape from y=top down to h: sky, sun, hills, treeline, lake, reeds."""
    rng = random.Random(seed)
    sky = linear(svg, f"lsky{seed}", [(0, "#9fcfe2"), (0.55, "#dcedea"), (1, "#f5efd8")], y1=top / h if False else 0)
    svg.add(f'<rect x="0" y="{f(top)}" width="{f(w)}" height="{f(h - top)}" fill="{sky}"/>')
    if sun_at:
        svg.add(sun(svg, sun_at[0], sun_at[1], sun_at[2]))
    lake_y = top + (h - top) * 0.66
    svg.add(hills(svg, f"lh{seed}", lake_y - 110, w, lake_y + 2, [
        (0, 26, "#bcd2a9", seed + 1), (34, 22, "#93b97c", seed + 2)]))
    # treeline: rounded crowns and a few firs
    crowns = []
    x = -10
    while x < w + 10:
        r = rng.uniform(12, 22)
        crowns.append(f'<circle cx="{f(x)}" cy="{f(lake_y - r * 0.6)}" r="{f(r)}"/>')
        if rng.random() < 0.3:
            fx = x + r
            fh = rng.uniform(40, 64)
            crowns.append(f'<path d="M{f(fx - 11)} {f(lake_y)} L{f(fx)} {f(lake_y - fh)} L{f(fx + 11)} {f(lake_y)} Z"/>')
        x += r * 1.3
    svg.add(f'<g fill="#4d7f45">{"".join(crowns)}</g>')
    svg.add(f'<rect x="0" y="{f(lake_y - 6)}" width="{f(w)}" height="8" fill="#4d7f45"/>')
    svg.add(water(svg, f"llake{seed}", 0, lake_y, w, h - lake_y, rng, ripples=int(w / 24)))
    # reflection of the treeline
    svg.add(f'<rect x="0" y="{f(lake_y)}" width="{f(w)}" height="14" fill="#2f6d5a" fill-opacity="0.35"/>')
    svg.add(reeds(rng, 0, w * 0.2, h, (h - lake_y) * 0.9, 18))
    svg.add(reeds(rng, w * 0.82, w, h, (h - lake_y) * 0.75, 14))
    if birds:
        for (bx, by, s, a) in ((0.30, 0.16, 1.1, -8), (0.40, 0.10, 0.8, 6), (0.47, 0.2, 0.65, -3), (0.7, 0.13, 0.55, 4)):
            band = by if bird_band is None else bird_band[0] + (bird_band[1] - bird_band[0]) * (by - 0.1) / 0.1
            svg.add(flying_bird(w * bx, top + (lake_y - top) * band, s, a, opacity=0.9))
    return lake_y


def about_pieces(out):
    # Full-screen backdrop: the wooden title board over a lakeside landscape.
    svg = Svg(640, 960, "Tarvelo_About_NoContent")
    landscape(svg, 41, 0, 960, 640, sun_at=(500, 430, 26), bird_band=(0.3, 0.55))
    title_board(svg, 41, None, branch=True)
    svg.save(os.path.join(out, "Tarvelo_About_NoContent.svg"))

    # The about card: a framed vignette of a kingfisher above a calm paper area.
    w, h = 492, 693
    svg = Svg(w, h, "Tarvelo_About_Content")
    rng = random.Random(42)
    svg.add(f'<rect x="4" y="8" width="{w - 8}" height="{h - 10}" rx="22" fill="{WOOD_DEEP}" fill-opacity="0.35"/>')
    frame = linear(svg, "frame", [(0, WOOD_HI), (0.5, WOOD), (1, WOOD_DARK)], x1=0, y1=0, x2=1, y2=1)
    svg.add(f'<rect x="2" y="2" width="{w - 4}" height="{h - 8}" rx="22" fill="{frame}" stroke="{WOOD_DEEP}" stroke-width="2"/>')
    svg.add(wood_grain(rng, 4, 4, w - 8, 16, lines=4, knots=0, opacity=0.3))
    svg.add(wood_grain(rng, 4, h - 26, w - 8, 16, lines=4, knots=0, opacity=0.3))
    paper = linear(svg, "cardpaper", [(0, PAPER), (1, CREAM)])
    svg.add(f'<rect x="18" y="18" width="{w - 36}" height="{h - 40}" rx="12" fill="{paper}" stroke="{WOOD_DEEP}" stroke-width="1.5"/>')
    for (nx, ny) in ((10, 10), (w - 10, 10), (10, h - 16), (w - 10, h - 16)):
        svg.add(nail(nx, ny, 3))
    # the vignette window (a frame of its own, since clipping is not available)
    vx, vy, vw, vh = 34, 34, w - 68, 300
    landscape_svg_top = vy
    sky = linear(svg, "vsky", [(0, "#9fcfe2"), (0.7, "#e3f0e8"), (1, "#f5efd8")])
    svg.add(f'<rect x="{vx}" y="{vy}" width="{vw}" height="{vh}" rx="10" fill="{sky}"/>')
    svg.add(sun(svg, vx + vw * 0.78, vy + 86, 18))
    lake_y = vy + 196
    svg.add(f'<path d="M{vx} {lake_y} L{vx} {lake_y - 46} C{vx + 90} {lake_y - 90} {vx + 170} {lake_y - 40} {vx + 230} {lake_y - 62} '
            f'C{vx + 300} {lake_y - 88} {vx + 360} {lake_y - 50} {vx + vw} {lake_y - 70} L{vx + vw} {lake_y} Z" fill="#b9d0a6"/>')
    svg.add(f'<path d="M{vx} {lake_y} L{vx} {lake_y - 22} C{vx + 80} {lake_y - 44} {vx + 200} {lake_y - 14} {vx + 280} {lake_y - 34} '
            f'C{vx + 340} {lake_y - 48} {vx + 390} {lake_y - 26} {vx + vw} {lake_y - 30} L{vx + vw} {lake_y} Z" fill="#86b06f"/>')
    lake = linear(svg, "vlake", [(0, WATER_LIGHT), (0.5, WATER), (1, WATER_DARK)])
    svg.add(f'<path d="M{vx} {lake_y} H{vx + vw} V{vy + vh - 10} Q{vx + vw} {vy + vh} {vx + vw - 10} {vy + vh} H{vx + 10} Q{vx} {vy + vh} {vx} {vy + vh - 10} Z" fill="{lake}"/>')
    for _ in range(12):
        rx_ = rng.uniform(vx + 10, vx + vw - 60)
        ry_ = rng.uniform(lake_y + 10, vy + vh - 10)
        ln = rng.uniform(20, 50)
        svg.add(f'<path d="M{f(rx_)} {f(ry_)} q{f(ln / 4)} -2 {f(ln / 2)} 0 t{f(ln / 2)} 0" fill="none" stroke="#ffffff" stroke-width="1.3" stroke-opacity="0.45" stroke-linecap="round"/>')
    svg.add(reeds(rng, vx + 26, vx + 76, vy + vh - 4, 90, 12))
    svg.add(reeds(rng, vx + vw - 60, vx + vw - 26, vy + vh - 4, 70, 8))
    for (bx, by, s, a) in ((vx + 120, vy + 60, 0.9, -6), (vx + 160, vy + 44, 0.65, 5), (vx + 190, vy + 70, 0.5, -2)):
        svg.add(flying_bird(bx, by, s, a))
    # branch reaching in from the right, with the kingfisher on it
    svg.add(twig(f"M{vx + vw + 4} {vy + 150} C{vx + vw - 80} {vy + 160} {vx + vw - 170} {vy + 178} {vx + vw - 250} {vy + 172}", 6))
    svg.add(twig(f"M{vx + vw - 150} {vy + 174} C{vx + vw - 160} {vy + 196} {vx + vw - 150} {vy + 214} {vx + vw - 136} {vy + 226}", 2.5))
    for (lx, ly, a, s, t) in ((vx + vw - 10, vy + 150, 200, 1.0, 0), (vx + vw - 40, vy + 156, 140, 0.9, 2), (vx + vw - 70, vy + 160, 250, 0.8, 1),
                              (vx + vw - 136, vy + 226, 70, 0.8, 0), (vx + vw - 150, vy + 204, 160, 0.7, 2), (vx + vw - 246, vy + 172, 190, 0.8, 1),
                              (vx + vw - 225, vy + 174, 120, 0.7, 0)):
        svg.add(leaf(svg, lx, ly, a, s, t))
    kingfisher(svg, vx + vw - 190, vy + 175, 1.15)
    svg.add(f'<rect x="{vx}" y="{vy}" width="{vw}" height="{vh}" rx="10" fill="none" stroke="{WOOD_DARK}" stroke-width="3"/>')
    # calm paper area below, with a leaf sprig as divider and a faint feather at the foot
    dy = vy + vh + 34
    svg.add(f'<path d="M70 {dy} H{w / 2 - 34} M{w / 2 + 34} {dy} H{w - 70}" stroke="#cdbb8f" stroke-width="1.4"/>')
    svg.add(leaf(svg, w / 2, dy, -160, 0.6, 0) + leaf(svg, w / 2, dy, -20, 0.6, 1) + leaf(svg, w / 2, dy + 1, -90, 0.45, 2))
    svg.add(f'<g transform="translate({w / 2 - 60} {h - 190}) scale(1.2)"><g>{icon_feather("#ece4cc")}</g></g>')
    svg.add(f'<path d="M70 {h - 56} H{w - 70}" stroke="#e0d3b0" stroke-width="1" stroke-dasharray="3 5"/>')
    svg.save(os.path.join(out, "Tarvelo_About_Content.svg"))


def screens(out):
    svg, _ = screen("Tarvelo_Countries", 11, icon_globe(WM, 3))
    svg.save(os.path.join(out, "Tarvelo_Countries.svg"))
    svg, box = screen("Tarvelo_Latest_info", 12, icon_binoculars(WM), caption="Add info", wm_box=(190, 470, 260))
    svg.save(os.path.join(out, "Tarvelo_Latest_info.svg"))
    svg, _ = screen("Tarvelo_Extra_Info", 13, icon_compass(WM), wm_box=(170, 430, 300))
    svg.save(os.path.join(out, "Tarvelo_Extra_Info.svg"))
    svg, _ = screen("Tarvelo_AddNewSite", 14, icon_pin_plus(WM), wm_box=(200, 440, 240))
    svg.save(os.path.join(out, "Tarvelo_AddNewSite.svg"))
    svg, _ = screen("Tarvelo_Add_info", 15, icon_feather(WM), wm_box=(190, 440, 260))
    svg.save(os.path.join(out, "Tarvelo_Add_info.svg"))
    svg, _ = screen("Tarvelo_EStore", 16, icon_basket(WM), wm_box=(190, 450, 260))
    svg.save(os.path.join(out, "Tarvelo_EStore.svg"))
    svg, _ = screen("Tarvelo_Settings_Edit", 17, icon_gear(WM), wm_box=(190, 450, 260))
    # one text element holding a single blank (kept by xml:space), a placeholder of the drawing
    svg.add(text(320, 480, " ", 24, INK, anchor="middle", preserve=True))
    svg.save(os.path.join(out, "Tarvelo_Settings_Edit.svg"))
    return box


# ---------------------------------------------------------------- rasterised sources

def tab_icons(out):
    def icon(name, body):
        svg = Svg(64, 64, f"{name} tab icon")
        svg.add(body(svg) if callable(body) else body)
        svg.save(os.path.join(out, f"icon-{name}.svg"))

    g = LEAF_DARK
    icon("about",
         f'<circle cx="32" cy="32" r="27" fill="{g}"/>'
         f'<circle cx="32" cy="32" r="23" fill="none" stroke="{LEAF_PALE}" stroke-width="1.5"/>'
         f'<circle cx="32" cy="18.5" r="4.2" fill="{CREAM_TEXT}"/>'
         f'<path d="M26 27 H35 V44 H39 V48 H25 V44 H29 V31 H26 Z" fill="{CREAM_TEXT}"/>')
    icon("countries",
         f'<circle cx="32" cy="32" r="27" fill="{WATER}"/>'
         f'<path d="M14 20 C20 14 28 16 30 22 C32 28 26 30 26 36 C26 42 20 44 16 40 C11 34 10 26 14 20 Z" fill="{LEAF}"/>'
         f'<path d="M36 12 C44 12 52 18 54 26 C50 30 44 26 40 30 C36 34 42 40 40 46 C38 52 32 54 30 50 C34 44 30 38 34 34 C38 30 32 24 34 18 Z" fill="{LEAF}"/>'
         f'<g fill="none" stroke="{CREAM_TEXT}" stroke-width="1.3" stroke-opacity="0.75">'
         '<ellipse cx="32" cy="32" rx="11" ry="27"/><path d="M5 32 H59 M9 19 H55 M9 45 H55"/></g>'
         f'<circle cx="32" cy="32" r="27" fill="none" stroke="{LEAF_DEEP}" stroke-width="3"/>')
    icon("store", lambda svg:
         f'<path d="M20 26 C20 10 44 10 44 26" fill="none" stroke="{WOOD_DARK}" stroke-width="4.5" stroke-linecap="round"/>'
         f'<path d="M7 24 H57 L51 56 C50.5 58 49 59 47 59 H17 C15 59 13.5 58 13 56 Z" fill="{g}"/>'
         f'<path d="M7 24 H57 L56 30 H8 Z" fill="{LEAF_DEEP}"/>'
         f'<path d="M21 35 L23 52 M32 35 V52 M43 35 L41 52" stroke="{LEAF_PALE}" stroke-width="3" stroke-linecap="round"/>'
         + leaf(svg, 46, 20, -60, 0.45, 0))
    teeth = "".join(f'<rect x="27" y="3" width="10" height="14" rx="2.5" transform="rotate({45 * k} 32 32)"/>' for k in range(8))
    icon("settings",
         f'<g fill="{g}">{teeth}<circle cx="32" cy="32" r="21"/></g>'
         f'<circle cx="32" cy="32" r="15" fill="none" stroke="{LEAF_PALE}" stroke-width="1.5"/>'
         f'<circle cx="32" cy="32" r="8" fill="{CREAM_TEXT}"/>')


def splash(out):
    svg = Svg(640, 960, "Tarvelo splash")
    landscape(svg, 51, 0, 960, 640, sun_at=(470, 520, 30))
    svg.add(f'<rect x="0" y="0" width="640" height="960" fill="#ffffff" fill-opacity="0.0"/>')
    svg.add(text(323, 333, "Tarvelo", 124, "#ffffff", family=SCRIPT, anchor="middle", opacity=0.6))
    svg.add(text(320, 330, "Tarvelo", 124, LEAF_DEEP, family=SCRIPT, anchor="middle"))
    svg.add(text(320, 388, "birding sites and sightings", 26, WOOD_DARK, anchor="middle"))
    svg.add(twig("M-6 752 C60 760 150 770 260 762", 6))
    kingfisher(svg, 205, 763, 1.3)
    for (lx, ly, a, s, t) in ((0, 752, 20, 1.0, 0), (40, 757, 110, 0.9, 2), (90, 762, 60, 0.9, 1), (255, 762, -20, 0.8, 0), (236, 765, 80, 0.8, 2)):
        svg.add(leaf(svg, lx, ly, a, s, t))
    svg.save(os.path.join(out, "splash.svg"))


def wood_background(out):
    """Five weathered vertical boards with grain, seams and nails."""
    w, h = 640, 960
    svg = Svg(w, h, "wooden background")
    rng = random.Random(77)
    svg.add(f'<rect width="{w}" height="{h}" fill="{WOOD_DEEP}"/>')
    tones = [(WOOD_HI, WOOD_LIGHT, WOOD), (WOOD_LIGHT, WOOD, WOOD_DARK), ("#c08a52", "#9c6a3a", "#7d5029"),
             (WOOD_LIGHT, "#93613a", WOOD_DARK), ("#c4905a", WOOD_LIGHT, "#85552d")]
    bw = w / 5
    for i in range(5):
        x = i * bw
        a, b, c = tones[i]
        g = linear(svg, f"board{i}", [(0, c), (0.08, b), (0.4, a), (0.75, b), (1, c)], x1=0, y1=0, x2=1, y2=0)
        svg.add(f'<rect x="{f(x + 1.5)}" y="0" width="{f(bw - 3)}" height="{h}" fill="{g}"/>')
        # grain drawn along a horizontal board, turned upright
        grain = wood_grain(rng, 0, 0, h, bw - 3, lines=26, knots=rng.choice((1, 2, 2, 3)), opacity=0.28)
        svg.add(f'<g transform="translate({f(x + 1.5 + bw - 3)} 0) rotate(90)">{grain}</g>')
        svg.add(f'<rect x="{f(x + 1.5)}" y="0" width="2" height="{h}" fill="#ffe2b8" fill-opacity="0.25"/>')
        svg.add(f'<rect x="{f(x + bw - 4.5)}" y="0" width="3" height="{h}" fill="{WOOD_DEEP}" fill-opacity="0.5"/>')
        for ny in (40, h - 40):
            svg.add(nail(x + bw / 2, ny, 4))
    vignette = radial(svg, "vignette", [(0, "#000000", 0), (0.7, "#000000", 0.08), (1, "#000000", 0.4)], r=0.75)
    svg.add(f'<rect width="{w}" height="{h}" fill="{vignette}"/>')
    svg.save(os.path.join(out, "woodBackground.svg"))


def main():
    assets, sources = sys.argv[1], sys.argv[2]
    skins = os.path.join(assets, "skinImages")
    for d in (assets, skins, sources):
        os.makedirs(d, exist_ok=True)
    screens(assets)
    tarvelo_sites(assets)
    latest_info_btn(assets)
    buttons(assets, skins)
    checkboxes(assets)
    about_pieces(assets)
    tab_icons(sources)
    splash(sources)
    wood_background(sources)
    store_covers(os.path.join(sources, "storeImages"))


if __name__ == "__main__":
    main()
