#!/usr/bin/python3
"""Small TrueType files for the font reader's tests, written with fontTools.

  symbolmap.ttf    character map only (3, 0) format 4 at U+F041..U+F043, as
                   icon fonts carry it: three squares of different widths.
  splitkern.ttf    'kern' in three horizontal format 0 subtables: pairs only
                   in the first, only in the second, in both (summed), one
                   replaced by an override subtable, and a subtable of
                   minimum values that is not kerning.
  bigkern.ttf      a first subtable of 11025 pairs, whose 16-bit length
                   field overflows, followed by a second small subtable.

Usage: make_test_fonts.py OUTDIR
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, table__c_m_a_p
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0, table__k_e_r_n


def square(width):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((width - 50, 700))
    pen.lineTo((width - 50, 0))
    pen.closePath()
    return pen.glyph()


def build(names, widths, family, mapping):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    if isinstance(mapping, dict):
        fb.setupCharacterMap(mapping)
    else:
        fb.font["cmap"] = mapping
    fb.setupGlyf({n: square(w) for n, w in zip(names, widths)})
    fb.setupHorizontalMetrics({n: (w, 50) for n, w in zip(names, widths)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupPost()
    fb.setupMaxp()
    fb.setupHead(unitsPerEm=1000)
    return fb


def kern_subtable(pairs, coverage=1):
    t = KernTable_format_0()
    t.version = 0
    t.format = 0
    t.coverage = coverage
    t.tupleIndex = None
    t.apple = False
    t.kernTable = dict(pairs)
    return t


def kern_table(subtables):
    k = table__k_e_r_n()
    k.version = 0
    k.kernTables = subtables
    return k


def symbol_map(out):
    names = [".notdef", "one", "two", "three"]
    sub = cmap_format_4(4)
    sub.platformID = 3
    sub.platEncID = 0
    sub.language = 0
    sub.cmap = {0xF041: "one", 0xF042: "two", 0xF043: "three"}
    cmap = table__c_m_a_p()
    cmap.tableVersion = 0
    cmap.tables = [sub]
    fb = build(names, [500, 400, 600, 800], "Symbol Map Test", cmap)
    fb.font.save(os.path.join(out, "symbolmap.ttf"))


def split_kern(out):
    names = [".notdef", "A", "V", "T", "o", "W"]
    fb = build(names, [500, 600, 600, 600, 500, 700], "Split Kern Test", {ord(n): n for n in names[1:]})
    fb.font["kern"] = kern_table([
        kern_subtable({("A", "V"): -80, ("T", "o"): -40}),
        kern_subtable({("V", "A"): -70, ("T", "o"): -15, ("W", "o"): -30}),
        kern_subtable({("W", "o"): -5}, coverage=1 | 8),   # replaces the sum so far
        kern_subtable({("A", "T"): -500}, coverage=1 | 2),  # minimum values: no kerning
    ])
    fb.font.save(os.path.join(out, "splitkern.ttf"))


def big_kern(out):
    count = 105
    names = [".notdef"] + ["g%d" % i for i in range(count)]
    fb = build(names, [500] * len(names), "Big Kern Test", {0x100 + i: "g%d" % i for i in range(count)})
    first = {}
    for i in range(count):
        for j in range(count):
            first[("g%d" % i, "g%d" % j)] = -((i * count + j) % 97 + 1)
    fb.font["kern"] = kern_table([
        kern_subtable(first),
        kern_subtable({("g0", "g1"): -1000, ("g104", "g104"): 7}),
    ])
    fb.font.save(os.path.join(out, "bigkern.ttf"))


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    symbol_map(out)
    split_kern(out)
    big_kern(out)
