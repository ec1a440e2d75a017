#!/usr/bin/python3
"""Makes the small fonts the font tests and the font_data fuzz target use,
all cut from DejaVu Sans (Debian package fonts-dejavu-core):

  tests/fuzz/corpus/font_data/*.ttf   seeds: a few glyphs each
  tests/data/fonts/dejavu_a.ttf       only "A" and the space (no U+FFFD)
  tests/data/fonts/dejavu_colr.ttf    "A" and "B" as colour glyphs (COLR/CPAL)

Run from the repository root with python3-fonttools installed:
  tools/gen/gen_font_seeds.py [path of DejaVuSans.ttf]
The outputs are committed; the font's licence travels with them.
"""

import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.colorLib.builder import buildCOLR, buildCPAL

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"


def cut(source, text, unicodes, out, keep_kern=True):
    options = subset.Options()
    options.layout_features = ["kern"] if keep_kern else []
    options.legacy_kern = keep_kern
    options.name_IDs = [1, 2]
    options.hinting = True
    options.notdef_outline = True
    options.drop_tables += ["FFTM", "GSUB", "GPOS"] if not keep_kern else ["FFTM", "GSUB"]
    font = TTFont(source)
    sub = subset.Subsetter(options)
    sub.populate(text=text, unicodes=unicodes)
    sub.subset(font)
    font.save(out)


def add_colour(path, chars):
    """Turns the glyphs of chars into one-layer colour glyphs."""
    font = TTFont(path)
    cmap = font.getBestCmap()
    layers = {}
    for i, ch in enumerate(chars):
        glyph = cmap[ord(ch)]
        layers[glyph] = [(glyph, i)]
    font["COLR"] = buildCOLR(layers, version=0)
    font["CPAL"] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 0.5)]])
    font.save(path)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    corpus = "tests/fuzz/corpus/font_data"
    data = "tests/data/fonts"
    os.makedirs(corpus, exist_ok=True)
    os.makedirs(data, exist_ok=True)

    # Seeds: kerning pairs, composites, U+FFFD, digits, a mark.
    cut(source, "AV", [], os.path.join(corpus, "kern_av.ttf"))
    cut(source, "Hello, é!", [0xFFFD], os.path.join(corpus, "hello_fffd.ttf"))
    cut(source, "0123456789", [], os.path.join(corpus, "digits.ttf"), keep_kern=False)
    cut(source, "Wo\u0301", [0x20], os.path.join(corpus, "mark.ttf"), keep_kern=False)
    colr = os.path.join(corpus, "colr_ab.ttf")
    cut(source, "AB", [], colr, keep_kern=False)
    add_colour(colr, "AB")

    # Test fixtures.
    cut(source, "A ", [], os.path.join(data, "dejavu_a.ttf"), keep_kern=False)
    shutil.copy(colr, os.path.join(data, "dejavu_colr.ttf"))

    for folder in (corpus, data):
        shutil.copy(LICENCE, os.path.join(folder, "DejaVu-LICENSE"))


if __name__ == "__main__":
    main()
