#!/usr/bin/env python3
"""Draws the brand marks and writes them as SVG documents and as the three
QML mark items.

    assets/make_marks.py            # rewrites assets/*.svg, resources/quilvaron.svg, qml/qml/*.qml

The letters are built from a few geometric pieces (stems, bowls, arches,
rings), so every outline is exact and the ink's bounding box is known:
each item's box is that bounding box, and its offset moves the ink's top left
corner to the origin.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def n(v):
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def pt(x, y):
    return f"{n(x)} {n(y)}"


def rect(x, y, w, h, clockwise=True):
    if clockwise:
        return f"M {pt(x, y)} H {n(x + w)} V {n(y + h)} H {n(x)} Z"
    return f"M {pt(x, y)} V {n(y + h)} H {n(x + w)} V {n(y)} Z"


def poly(points):
    head, *rest = points
    return "M " + pt(*head) + "".join(" L " + pt(*p) for p in rest) + " Z"


def ellipse(cx, cy, rx, ry, clockwise=True):
    s = 1 if clockwise else 0
    return (f"M {pt(cx, cy - ry)} A {n(rx)} {n(ry)} 0 1 {s} {pt(cx, cy + ry)} "
            f"A {n(rx)} {n(ry)} 0 1 {s} {pt(cx, cy - ry)} Z")


def pill(x, y, w, h):
    r = w / 2
    return (f"M {pt(x, y + r)} A {n(r)} {n(r)} 0 0 1 {pt(x + w, y + r)} V {n(y + h - r)} "
            f"A {n(r)} {n(r)} 0 0 1 {pt(x, y + h - r)} Z")


# ---- the product's symbol: eight pills, a level meter caught mid-swing ----
def symbol():
    left, top, width, height = 7.5, 17.0, 986.0, 965.0
    bars = 8
    w = 104.0
    step = (width - w) / (bars - 1)
    heights = [300, 560, 820, 965, 700, 880, 520, 340]
    mid = top + height / 2
    paths = []
    for i, h in enumerate(heights):
        paths.append(pill(left + i * step, mid - h / 2, w, h))
    return paths


# ---- the product's logotype: "quilvaron", lower case, one stroke width ----
class Logo:
    asc, xtop, base, desc = 60.0, 92.0, 178.5, 210.5
    t = 18.0

    def __init__(self):
        self.R = (self.base - self.xtop) / 2
        self.cy = self.xtop + self.R

    def bowl_with_stem(self, x, stem_bottom):
        """A round bowl whose right side is a stem (a, q). Outer outline
        counter-clockwise on screen, the counter clockwise."""
        R, t, cy = self.R, self.t, self.cy
        cx = x + R
        sr = cx + R          # stem's right edge
        sl = sr - t          # stem's left edge
        h = (R * R - (R - t) ** 2) ** 0.5
        outer = (f"M {pt(sr, self.xtop)} H {n(sl)} V {n(cy - h)} "
                 f"A {n(R)} {n(R)} 0 1 0 {pt(sl, cy + h)} V {n(stem_bottom)} H {n(sr)} Z")
        r = R - t
        inner = ellipse(cx, cy, r, r, clockwise=True)
        return outer + " " + inner, 2 * R

    def ring(self, x):
        R, t, cy = self.R, self.t, self.cy
        return ellipse(x + R, cy, R, R, clockwise=False) + " " + ellipse(x + R, cy, R - t, R - t), 2 * R

    def arch(self, x):
        R, t, cy, r = self.R, self.t, self.cy, self.R - self.t
        d = (f"M {pt(x, self.base)} V {n(cy)} A {n(R)} {n(R)} 0 0 1 {pt(x + 2 * R, cy)} V {n(self.base)} "
             f"H {n(x + 2 * R - t)} V {n(cy)} A {n(r)} {n(r)} 0 0 0 {pt(x + t, cy)} V {n(self.base)} Z")
        return d, 2 * R

    def cup(self, x):
        R, t, cy, r = self.R, self.t, self.cy, self.R - self.t
        d = (f"M {pt(x, self.xtop)} V {n(cy)} A {n(R)} {n(R)} 0 0 0 {pt(x + 2 * R, cy)} V {n(self.xtop)} "
             f"H {n(x + 2 * R - t)} V {n(cy)} A {n(r)} {n(r)} 0 0 1 {pt(x + t, cy)} V {n(self.xtop)} Z")
        return d, 2 * R

    def shoulder(self, x):
        R, t, cy, r = self.R, self.t, self.cy, self.R - self.t
        d = (f"M {pt(x, self.base)} V {n(cy)} A {n(R)} {n(R)} 0 0 1 {pt(x + R, self.xtop)} "
             f"V {n(self.xtop + t)} A {n(r)} {n(r)} 0 0 0 {pt(x + t, cy)} V {n(self.base)} Z")
        return d, R

    def stem(self, x, top):
        return rect(x, top, self.t, self.base - top), self.t

    def dotted_stem(self, x):
        t = self.t
        return rect(x, self.xtop, t, self.base - self.xtop) + " " + ellipse(x + t / 2, self.asc + t / 2, t / 2, t / 2), t

    def vee(self, x):
        w, d = 82.0, 21.0
        xm = x + w / 2
        f = (w / 2 - d) / (w / 2 - d / 2)
        apex = self.xtop + f * (self.base - self.xtop)
        return poly([(x, self.xtop), (x + d, self.xtop), (xm, apex), (x + w - d, self.xtop),
                     (x + w, self.xtop), (xm + d / 2, self.base), (xm - d / 2, self.base)]), w


def logotype():
    L = Logo()
    left, right = 86.5, 912.5
    glyphs = [
        lambda x: L.bowl_with_stem(x, L.desc),   # q
        L.cup,                                   # u
        L.dotted_stem,                           # i
        lambda x: L.stem(x, L.asc),              # l
        L.vee,                                   # v
        lambda x: L.bowl_with_stem(x, L.base),   # a
        L.shoulder,                              # r
        L.ring,                                  # o
        L.arch,                                  # n
    ]
    widths = [g(0)[1] for g in glyphs]
    gap = (right - left - sum(widths)) / (len(glyphs) - 1)
    pieces, x = [], left
    for g in glyphs:
        d, w = g(x)
        pieces.append(d)
        x += w + gap
    # Six paths: q, u, i+l, v, a+r, o+n.
    q, u, i, l, v, a, r, o, nn = pieces
    return [q, u, i + " " + l, v, a + " " + r, o + " " + nn]


# ---- the maker's wordmark: VELTRA over GONICS, tracked capitals ----
# Filled with the nonzero rule: every piece runs clockwise, every counter
# counter-clockwise, and pieces of one letter may overlap.
class Caps:
    t = 2.2

    def __init__(self, top, height):
        self.top, self.h = top, height
        self.bottom = top + height

    def V(self, x, w=9.5):
        t, top, bot = self.t, self.top, self.bottom
        d = t * 1.15
        xm = x + w / 2
        f = (w / 2 - d) / (w / 2 - d / 2)
        apex = top + f * (bot - top)
        return [poly([(x, top), (x + d, top), (xm, apex), (x + w - d, top), (x + w, top),
                      (xm + d / 2, bot), (xm - d / 2, bot)])], w

    def A(self, x, w=9.5):
        t, top, bot = self.t, self.top, self.bottom
        d = t * 1.15
        xm = x + w / 2
        f = (w / 2 - d) / (w / 2 - d / 2)
        apex = bot - f * (bot - top)
        outline = poly([(xm - d / 2, top), (xm + d / 2, top), (x + w, bot), (x + w - d, bot), (xm, apex),
                        (x + d, bot), (x, bot)])
        bar_y = top + self.h * 0.62
        bar = rect(x + w * 0.22, bar_y, w * 0.56, t * 0.9)
        return [outline + " " + bar], w

    def E(self, x, w=7.5):
        t, top, bot, h = self.t, self.top, self.bottom, self.h
        return [rect(x, top, t, h) + " " + rect(x, top, w, t) + " " + rect(x, top + h / 2 - t / 2, w * 0.85, t)
                + " " + rect(x, bot - t, w, t)], w

    def L(self, x, w=7.0):
        t, top, bot, h = self.t, self.top, self.bottom, self.h
        return [rect(x, top, t, h) + " " + rect(x, bot - t, w, t)], w

    def T(self, x, w=8.5):
        t, top, h = self.t, self.top, self.h
        return [rect(x, top, w, t) + " " + rect(x + w / 2 - t / 2, top, t, h)], w

    def I(self, x):
        return [rect(x, self.top, self.t, self.h)], self.t

    def R(self, x, w=8.5):
        t, top, bot, h = self.t, self.top, self.bottom, self.h
        bh = h * 0.56                   # bowl height
        r = bh / 2
        bx = x + w - 0.6 - r            # bowl's round part starts here
        ri = r - t
        bowl = (f"M {pt(x, top)} H {n(bx)} A {n(r)} {n(r)} 0 0 1 {pt(bx, top + bh)} H {n(x)} Z "
                f"M {pt(x + t, top + t)} V {n(top + bh - t)} H {n(bx)} A {n(ri)} {n(ri)} 0 0 0 {pt(bx, top + t)} Z")
        leg = poly([(bx - 1.6, top + bh - t), (bx - 1.6 + t * 1.2, top + bh - t), (x + w, bot), (x + w - t * 1.2, bot)])
        return [rect(x, top, t, h) + " " + bowl + " " + leg], w

    def O(self, x, w=10.5):
        t = self.t
        cx, cy, rx, ry = x + w / 2, self.top + self.h / 2, w / 2, self.h / 2
        return [ellipse(cx, cy, rx, ry) + " " + ellipse(cx, cy, rx - t, ry - t, clockwise=False)], w

    def _arc_band(self, cx, cy, rx, ry, a0, a1):
        """A band of the ellipse ring from angle a0 to a1 (degrees, screen
        coordinates, clockwise from the right), clockwise outline."""
        import math
        t = self.t
        ox, oy, ix, iy = rx, ry, rx - t, ry - t

        def at(ax, ay, a):
            return cx + ax * math.cos(math.radians(a)), cy + ay * math.sin(math.radians(a))
        large = 1 if (a1 - a0) % 360 > 180 else 0
        return (f"M {pt(*at(ox, oy, a0))} A {n(ox)} {n(oy)} 0 {large} 1 {pt(*at(ox, oy, a1))} "
                f"L {pt(*at(ix, iy, a1))} A {n(ix)} {n(iy)} 0 {large} 0 {pt(*at(ix, iy, a0))} Z")

    def C(self, x, w=9.5):
        cx, cy = x + w / 2, self.top + self.h / 2
        return [self._arc_band(cx, cy, w / 2, self.h / 2, 45, 315)], w

    def G(self, x, w=10.0):
        t = self.t
        cx, cy = x + w / 2, self.top + self.h / 2
        band = self._arc_band(cx, cy, w / 2, self.h / 2, 0, 315)
        bar = rect(cx, cy - t / 2, w / 2, t)
        return [band + " " + bar], w

    def N(self, x, w=9.5):
        t, top, bot, h = self.t, self.top, self.bottom, self.h
        d = t * 1.2
        return [rect(x, top, t, h) + " " + rect(x + w - t, top, t, h) + " "
                + poly([(x, top), (x + d, top), (x + w, bot), (x + w - d, bot)])], w

    def S(self, x, w=8.0):
        t = self.t
        rho = (self.h - t) / 4
        a, b = rho + t / 2, rho - t / 2
        rx = (w - t) / 2
        ax, bx = rx + t / 2, rx - t / 2
        cx = x + w / 2
        cy1 = self.top + a
        cy2 = cy1 + 2 * rho
        # Upper loop from its right end over the top and down to the middle,
        # the lower loop from the middle round the right to its left end.
        d = (f"M {pt(cx + bx, cy1)} A {n(bx)} {n(b)} 0 1 0 {pt(cx, cy1 + b)} "
             f"A {n(ax)} {n(a)} 0 1 1 {pt(cx - ax, cy2)} H {n(cx - bx)} "
             f"A {n(bx)} {n(b)} 0 1 0 {pt(cx, cy2 - b)} "
             f"A {n(ax)} {n(a)} 0 1 1 {pt(cx + ax, cy1)} Z")
        return [d], w


def wordmark():
    width = 66.0
    rows = []
    top = Caps(0.0, 12.0)
    bottom = Caps(14.0, 12.0)
    for caps, letters in ((top, "VELTRA"), (bottom, "GONICS")):
        glyphs = [getattr(caps, c) for c in letters]
        widths = [g(0)[1] for g in glyphs]
        gap = (width - sum(widths)) / (len(glyphs) - 1)
        x = 0.0
        for g in glyphs:
            d, w = g(x)
            rows.extend(d)
            x += w + gap
    return rows


def svg(paths, view, fill_rule, transform=None):
    vb = " ".join(n(v) for v in view)
    g_open = f'<g transform="{transform}">' if transform else "<g>"
    body = "\n".join(f'    <path d="{d}"/>' for d in paths)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{vb}">\n'
            f'  {g_open[:-1]} fill="#267ac8" fill-rule="{fill_rule}">\n{body}\n  </g>\n</svg>\n')


QML = """// Generated by assets/make_marks.py from {source}: edit the drawing there.
import QtQuick
import QtQuick.Shapes

Item {{
    id: root

    property color color: "#ffffff"
    readonly property real viewWidth: {vw}
    readonly property real viewHeight: {vh}

    implicitWidth: viewWidth
    implicitHeight: viewHeight

    // The shapes are drawn by the geometry renderer into a multisampled
    // layer of the item's own size, which smooths their edges.
    layer.enabled: true
    layer.samples: 4
    layer.smooth: true

    Shape {{
        anchors.fill: parent
        antialiasing: true
        smooth: true

        transform: [
{transforms}
        ]

{paths}
    }}
}}
"""


def qml(name, paths, vw, vh, offset, fill_rule, source):
    transforms = []
    if offset:
        transforms.append(f"            Translate {{ x: {n(offset[0])}; y: {n(offset[1])} }},")
    transforms.append("            Scale { xScale: root.width / root.viewWidth; yScale: root.height / root.viewHeight }")
    rule = "ShapePath.OddEvenFill" if fill_rule == "evenodd" else "ShapePath.WindingFill"
    body = []
    for d in paths:
        body.append(f"""        ShapePath {{
            fillColor: root.color
            strokeColor: "transparent"
            fillRule: {rule}
            PathSvg {{ path: "{d}" }}
        }}""")
    text = QML.format(source=source, vw=n(vw), vh=n(vh), transforms="\n".join(transforms), paths="\n".join(body))
    with open(os.path.join(ROOT, "qml", "qml", name + ".qml"), "w") as f:
        f.write(text)


def write(path, text):
    with open(os.path.join(ROOT, path), "w") as f:
        f.write(text)


def main():
    mark = symbol()
    logo = logotype()
    word = wordmark()
    write("assets/quilvaron-mark.svg", svg(mark, (0, 0, 1000, 1000), "evenodd"))
    write("resources/quilvaron.svg", svg(mark, (0, 0, 1000, 1000), "evenodd").replace("#267ac8", "#000000"))
    write("assets/quilvaron-logotype.svg", svg(logo, (86.5, 60, 826, 150.5), "evenodd"))
    write("assets/veltragonics-wordmark.svg", svg(word, (0, 0, 66, 26), "nonzero"))
    qml("QuilvaronMark", mark, 986, 965, (-7.5, -17), "evenodd", "assets/quilvaron-mark.svg")
    qml("QuilvaronLogotype", logo, 826, 150.5, (-86.5, -60), "evenodd", "assets/quilvaron-logotype.svg")
    qml("VeltragonicsWordmark", word, 66, 26, None, "nonzero", "assets/veltragonics-wordmark.svg")


if __name__ == "__main__":
    main()
