#!/usr/bin/env python3
"""Builds a TrueType (glyf) font from a glyph outline description.

    make_glyph_font.py SOURCE.glyphs.txt OUT.kvfont

The description is plain text (see fonts/README.md). Coordinates are
pixels at a font height of 16 with y growing downwards, relative to the
glyph's origin; one pixel is 64 font units (1024 per em). Every shape
becomes closed contours oriented so that the non-zero rule fills shapes
and cuts holes; overlapping shapes join.
"""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNIT = 64  # font units per source pixel
EM = 16 * UNIT


def fail(line_no, text):
    sys.exit(f"line {line_no}: {text}")


def point(text, line_no):
    try:
        x, y = text.split(",")
        return float(x), float(y)
    except ValueError:
        fail(line_no, f"not a point: {text!r}")


def area(pts):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1])) / 2


def oriented(pts, hole):
    # Source y grows downwards; in font units (y up) an outer contour runs
    # clockwise, which is a positive area in the source's frame.
    a = area(pts)
    if (a > 0) == hole:
        pts = list(reversed(pts))
    return pts


def circle_points(cx, cy, r, steps=None):
    steps = steps or max(16, int(r * 8))
    return [(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def arc_band(cx, cy, r, a0, a1, width):
    # A band of the given width along an arc, angles in degrees, clockwise on
    # screen (y down) from a0 to a1.
    steps = max(6, int(abs(a1 - a0) / 10))
    outer, inner = [], []
    for k in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * k / steps)
        outer.append((cx + (r + width / 2) * math.cos(a), cy + (r + width / 2) * math.sin(a)))
        inner.append((cx + (r - width / 2) * math.cos(a), cy + (r - width / 2) * math.sin(a)))
    return outer + list(reversed(inner))


def segment_band(p0, p1, width):
    (x0, y0), (x1, y1) = p0, p1
    d = math.hypot(x1 - x0, y1 - y0)
    if d == 0:
        return None
    nx, ny = -(y1 - y0) / d * width / 2, (x1 - x0) / d * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def parse(path):
    """Returns (font name, ascent, descent, glyphs); each glyph is
    (code, name, advance, [(points, hole)])."""
    name, ascent, descent = None, 13.0, 3.0
    glyphs, current = [], None
    turn, shift = 0.0, (0.0, 0.0)

    def place(pts):
        # Shapes after "rotate" and "move" are turned about the origin, then moved.
        c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
        return [(x * c - y * s + shift[0], x * s + y * c + shift[1]) for x, y in pts]

    def add(pts, hole):
        current[3].append((place(pts), hole))
    for line_no, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        op, args = words[0], words[1:]
        if op == "font":
            name = " ".join(args)
        elif op == "metrics":
            ascent, descent = float(args[0]), float(args[1])
        elif op == "glyph":
            if current:
                fail(line_no, "glyph inside a glyph")
            code = ord(args[0][1]) if args[0].startswith("'") else int(args[0])
            current = [code, args[1] if len(args) > 1 else f"g{code}", 0.0, []]
            turn, shift = 0.0, (0.0, 0.0)
        elif op == "end":
            if not current:
                fail(line_no, "end without glyph")
            glyphs.append(tuple(current))
            current = None
        elif current is None:
            fail(line_no, f"{op} outside a glyph")
        elif op == "rotate":
            turn = float(args[0])
        elif op == "move":
            shift = point(args[0], line_no)
        elif op == "advance":
            current[2] = float(args[0])
        elif op in ("poly", "hole"):
            pts = [point(a, line_no) for a in args]
            if len(pts) < 3:
                fail(line_no, "a contour needs three points")
            add(pts, op == "hole")
        elif op in ("rect", "recthole"):
            (x0, y0), (x1, y1) = point(args[0], line_no), point(args[1], line_no)
            add([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], op == "recthole")
        elif op in ("circle", "circlehole"):
            cx, cy = point(args[0], line_no)
            add(circle_points(cx, cy, float(args[1])), op == "circlehole")
        elif op == "ring":
            cx, cy = point(args[0], line_no)
            r, width = float(args[1]), float(args[2])
            add(circle_points(cx, cy, r + width / 2), False)
            add(circle_points(cx, cy, r - width / 2), True)
        elif op == "arc":
            cx, cy = point(args[0], line_no)
            r, a0, a1, width = (float(a) for a in args[1:5])
            add(arc_band(cx, cy, r, a0, a1, width), False)
        elif op == "line":
            width = float(args[0])
            pts = [point(a, line_no) for a in args[1:]]
            for p0, p1 in zip(pts, pts[1:]):
                band = segment_band(p0, p1, width)
                if band:
                    add(band, False)
            # Round joints so that a bent line has no notches.
            for p in pts[1:-1]:
                add(circle_points(p[0], p[1], width / 2, 12), False)
        else:
            fail(line_no, f"unknown word {op!r}")
    if current:
        sys.exit("the last glyph has no end")
    if not name:
        sys.exit("no font name")
    return name, ascent, descent, glyphs


def build(source, out):
    name, ascent, descent, glyphs = parse(source)
    order = [".notdef"] + [g[1] for g in glyphs]
    if len(set(order)) != len(order):
        sys.exit("two glyphs share a name")
    cmap, metrics, outlines = {}, {}, {}
    empty = TTGlyphPen(None)
    outlines[".notdef"] = empty.glyph()   # no ink: a missing code draws nothing
    metrics[".notdef"] = (1, 0)   # one unit: the OS/2 average needs a width
    for code, gname, advance, contours in glyphs:
        pen = TTGlyphPen(None)
        for pts, hole in contours:
            pts = oriented(pts, hole)
            fu = [(round(x * UNIT), round(-y * UNIT)) for x, y in pts]
            pen.moveTo(fu[0])
            for p in fu[1:]:
                pen.lineTo(p)
            pen.closePath()
        g = pen.glyph()
        cmap[code] = gname
        outlines[gname] = g
        g.recalcBounds(None)
        metrics[gname] = (round(advance * UNIT), getattr(g, "xMin", 0))
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(outlines)
    fb.setupHorizontalMetrics(metrics)
    asc, desc = round(ascent * UNIT), round(descent * UNIT)
    fb.setupHorizontalHeader(ascent=asc, descent=-desc)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=asc, sTypoDescender=-desc, usWinAscent=asc, usWinDescent=desc,
                sCapHeight=asc, sxHeight=asc)
    fb.setupPost()
    fb.font["head"].created = fb.font["head"].modified = 0   # the same bytes on every build
    fb.save(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build(sys.argv[1], sys.argv[2])
