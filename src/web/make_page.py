#!/usr/bin/env python3
"""Makes the page: one self-contained HTML file that opens from file:// and
from any static host. The module is inlined gzipped in base64 (the page
unpacks it), the worker's script as text (the page starts it from a Blob),
and the screen's font as a subset of DejaVu Sans Mono holding the glyphs
of code page 437, so that every glyph is one cell wide on any machine.

    make_page.py TEMPLATE PAGE_JS WORKER_JS MODULE FONT OUT
"""
import base64
import gzip
import io
import sys

import logging

from fontTools import subset
from fontTools.ttLib import TTFont

# Code page 437's glyphs: the control bytes' pictures, then the rest.
CONTROLS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
           "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
GLYPHS = " " + CONTROLS + bytes(range(0x20, 0x100)).decode("cp437") + "\u2302"


def font_subset(path):
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # it names the tables it drops
    font = TTFont(path)
    options = subset.Options()
    options.flavor = "woff"
    options.layout_features = []
    options.name_IDs = []
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in GLYPHS])
    subsetter.subset(font)
    out = io.BytesIO()
    font.flavor = "woff"
    font.save(out)
    return out.getvalue()


def main(template, page_js, worker_js, module, font, out):
    def read(path, mode="r"):
        with open(path, mode) as f:
            return f.read()
    html = read(template)
    packed = base64.b64encode(gzip.compress(read(module, "rb"), 9, mtime=0)).decode()
    for name, value in (("@FONT@", base64.b64encode(font_subset(font)).decode()), ("@MODULE@", packed),
                        ("@WORKER@", read(worker_js)), ("@PAGE@", read(page_js))):
        if "</script" in value:
            sys.exit(f"make_page.py: {name} holds </script")
        html = html.replace(name, value)
    with open(out, "w") as f:
        f.write(html)


if __name__ == "__main__":
    main(*sys.argv[1:])
