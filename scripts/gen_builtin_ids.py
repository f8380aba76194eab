#!/usr/bin/python3
"""Generates src/material/builtin_ids_data.inc: the body of the built-in property text of the
default low-carbon steel (everything after the title line, which carries the steel identifier
and is added by builtin_ids.cpp).

The text has the layout of a solidification-analysis output: 17 header lines (title, composition,
column names) and 383 data lines from 1600 degC down to 25 degC, hottest first.

Anchor rows (the KNOTS table) are fixed; the rows between them are made here so that they are
physically consistent:
  * enthalpy H is a monotone piecewise cubic Hermite curve through the anchors whose slope at
    each anchor is the anchor's capacity, so dH/dT is continuous outside the mushy zone;
    between the liquidus (LIQ) and the solidus (SOL) H is linear between the anchors, which
    releases the latent heat over the solidification interval;
  * capacity C is dH/dT of that curve outside the mushy zone (it therefore shows the apparent
    capacity peak of the solid-state transformations) and, inside the mushy zone, the sensible
    capacity interpolated linearly between the anchors;
  * conductivity, density, contraction and expansion are interpolated linearly between anchors;
  * viscosity is interpolated in the liquid and mushy zone and is 5.9e18 (solid) below SOL.

The script checks its own result (row count, strictly increasing enthalpy, plausible ranges,
anchor rows reproduced exactly) and refuses to write a text that fails.

Usage: scripts/gen_builtin_ids.py [output file]   (default: src/material/builtin_ids_data.inc)
"""
import math
import os
import sys

# T, H (J/g), C (J/gK), K (W/mK), D (kg/m3), Cont (%), Alfa (1e-6/K), V (mPas), event
KNOTS = [
    (1600.00, 1348.17, 0.8417, 34.992, 6972.65, 0.0000, 0.00, 4.963e+00, "*"),
    (1590.00, 1339.77, 0.8381, 34.992, 6980.98, 0.0000, 39.80, 5.055e+00, "*"),
    (1532.08, 1291.85, 0.8165, 34.992, 7029.22, 0.0000, 39.56, 5.651e+00, "LIQ_fer+"),
    (1522.86, 1090.03, 0.7544, 34.486, 7231.88, 0.9520, 358.11, 5.612e+00, "zst"),
    (1504.55, 1029.65, 0.7371, 34.122, 7289.77, 1.2206, 60.30, 5.685e+00, "SOL"),
    (1447.10, 986.45, 0.7291, 33.597, 7317.55, 1.3490, 20.94, 5.900e+18, "aus+"),
    (1382.80, 923.05, 0.6822, 33.017, 7392.66, 1.6946, 23.91, 5.900e+18, "fer-"),
    (1360.00, 907.51, 0.6785, 32.812, 7404.30, 1.7479, 22.76, 5.900e+18, "MnS"),
    (1000.00, 673.33, 0.6226, 29.568, 7586.33, 2.5750, 22.22, 5.900e+18, "endH"),
    (900.00, 611.84, 0.6073, 28.667, 7636.89, 2.8024, 22.08, 5.900e+18, "Ae3"),
    (850.90, 582.21, 0.5998, 28.224, 7661.72, 2.9137, 22.03, 5.900e+18, "prf+"),
    (721.63, 453.80, 0.8820, 34.019, 7648.79, 2.8557, 2.88, 5.900e+18, "pea+"),
    (687.13, 406.51, 0.9009, 35.565, 7639.40, 2.8137, 10.56, 5.900e+18, "pea-"),
    (25.00, -0.53, 0.4463, 73.909, 7863.00, 3.8071, 12.73, 5.900e+18, "endL"),
]
T_LIQ = 1532.08
T_SOL = 1504.55
SOLID_VISCOSITY = 5.900e+18
DATA_ROWS = 383

COMPOSITION = [("Cr", 0.0210), ("Ni", 0.0210), ("Mn", 0.2300), ("Mo", 0.0010), ("Si", 0.0160),
               ("Nb", 0.0030), ("Ti", 0.0060), ("Cu", 0.0210), ("V", 0.0080), ("Al", 0.0450),
               ("P", 0.0110), ("C", 0.0450), ("S", 0.0130)]
COLUMN_LINE = ("#  T(C)   H(J/g) C(J/gK) K(W/Km) D(kg/m3)  Cont(%)    Alfa(1/K)    V(mPas)  Event")


def temperature_grid(fine_floor):
    """Temperatures, hottest first: 10 K in the liquid, 1 K from the liquidus down to
    fine_floor, 10 K below with 2 K through the austenite decomposition (850 .. 680 degC),
    and a last step of 15 K to 25 degC."""
    temps = set(k[0] for k in KNOTS)
    temps.update(range(1600, 1539, -10))
    temps.update(range(1531, fine_floor - 1, -1))
    temps.update(range(fine_floor - fine_floor % 10, 39, -10))
    temps.update(range(850, 679, -2))
    return sorted(temps, reverse=True)


def pick_grid():
    # The 1 K zone reaches a little below 1400 degC so that the text has its 383 rows.
    for floor in range(1400, 1300, -1):
        grid = temperature_grid(floor)
        if len(grid) == DATA_ROWS:
            return grid
    raise SystemExit("no fine-zone floor gives %d rows" % DATA_ROWS)


def knot_interval(t):
    """Index i of the anchors with KNOTS[i+1].T <= t <= KNOTS[i].T (anchors are hottest first)."""
    for i in range(len(KNOTS) - 1):
        if KNOTS[i + 1][0] <= t <= KNOTS[i][0]:
            return i
    raise ValueError(t)


def in_mushy_zone(lo, hi):
    return lo >= T_SOL - 1e-9 and hi <= T_LIQ + 1e-9


def enthalpy_and_slope(t):
    i = knot_interval(t)
    hi, lo = KNOTS[i], KNOTS[i + 1]
    t0, h0, m0 = lo[0], lo[1], lo[2]
    t1, h1, m1 = hi[0], hi[1], hi[2]
    dt = t1 - t0
    if in_mushy_zone(t0, t1):
        return h0 + (h1 - h0) * (t - t0) / dt, None
    s = (t - t0) / dt
    h00 = 2 * s**3 - 3 * s**2 + 1
    h10 = s**3 - 2 * s**2 + s
    h01 = -2 * s**3 + 3 * s**2
    h11 = s**3 - s**2
    h = h00 * h0 + h10 * dt * m0 + h01 * h1 + h11 * dt * m1
    d00 = (6 * s**2 - 6 * s) / dt
    d10 = 3 * s**2 - 4 * s + 1
    d01 = (-6 * s**2 + 6 * s) / dt
    d11 = 3 * s**2 - 2 * s
    slope = d00 * h0 + d10 * m0 + d01 * h1 + d11 * m1
    return h, slope


def linear(t, column):
    i = knot_interval(t)
    hi, lo = KNOTS[i], KNOTS[i + 1]
    f = (t - lo[0]) / (hi[0] - lo[0])
    return lo[column] + (hi[column] - lo[column]) * f


def row(t):
    knot = next((k for k in KNOTS if abs(k[0] - t) < 1e-9), None)
    if knot is not None:
        return knot
    h, slope = enthalpy_and_slope(t)
    c = slope if slope is not None else linear(t, 2)
    v = linear(t, 7) if t > T_SOL else SOLID_VISCOSITY
    return (t, h, c, linear(t, 3), linear(t, 4), linear(t, 5), linear(t, 6), v, "*")


def format_row(r):
    t, h, c, k, d, cont, alfa, v, event = r
    return "%9.2f%10.2f%8.4f%9.3f%10.2f%9.4f%10.2fe-06%11.3e  %s" % (
        t, h, c, k, d, cont, alfa, v, event)


def check(rows, lines):
    if len(rows) != DATA_ROWS:
        raise SystemExit("expected %d rows, got %d" % (DATA_ROWS, len(rows)))
    parsed = [[float(w) for w in line.split()[:8]] for line in lines]
    for a, b in zip(parsed, parsed[1:]):  # hottest first
        if not b[0] < a[0]:
            raise SystemExit("temperatures not descending at %s" % a[0])
        if not b[1] < a[1]:
            raise SystemExit("enthalpy not increasing with temperature at %s" % b[0])
    for p in parsed:
        t, h, c, k, d = p[:5]
        if not (0.4 <= c <= 2.0 and 25 <= k <= 80 and 6900 <= d <= 7900):
            raise SystemExit("implausible row at %s: %s" % (t, p))
    for knot in KNOTS:
        line = format_row(knot)
        if line not in lines:
            raise SystemExit("anchor row missing: %s" % line)
    latent = (parsed_at(parsed, T_LIQ)[1] - parsed_at(parsed, T_SOL)[1])
    if latent < 200:
        raise SystemExit("too little latent heat between LIQ and SOL: %s J/g" % latent)


def parsed_at(parsed, t):
    return next(p for p in parsed if abs(p[0] - t) < 1e-9)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src", "material",
        "builtin_ids_data.inc")
    rows = [row(t) for t in pick_grid()]
    data = [format_row(r) for r in rows]
    check(rows, data)

    header = ["#"]
    for symbol, value in COMPOSITION:
        header.append("#" + " " * 21 + "%-2s = %6.4f wt%%" % (symbol, value))
    header.append("#")
    header.append(COLUMN_LINE)
    assert len(header) == 16  # plus the title line: 17 header lines

    body = "\n".join(header + data) + "\n"
    with open(out, "w", encoding="ascii") as f:
        f.write("// Generated by scripts/gen_builtin_ids.py; edit the script, not this file.\n")
        f.write("// Body of the built-in property text (all lines after the title line).\n")
        f.write('R"IDS(' + body + ')IDS"\n')
    print("wrote %s: %d header lines, %d data lines" % (out, len(header) + 1, len(data)))


if __name__ == "__main__":
    main()
