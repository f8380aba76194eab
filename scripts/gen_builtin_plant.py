#!/usr/bin/env python3
"""Writes src/caster/builtin_plant_tables.cpp: the numeric tables of the built-in plant
"Varnholm", a slab caster for 1500 x 200 mm at about 1 m/min.

Usage: python3 scripts/gen_builtin_plant.py  (from the repository root; rewrites the file)

How the plant is laid out (all positions in mm from the top of the mould):

* Machine: mould 900, straight part below it 2436, bending curve 1998 (9.5411 degrees), radius
  8000 with an arc of 65.3091 degrees, unbending 3193.11 (15.1498 degrees; the three angles make
  90), straight cage 5600, torch zone 2755: the unbending ends at Trunc(17645.98) = 17645, the
  cage at 23245 and the machine at Trunc(26000.98) = 26000 mm (STRAND_END). These parts are
  hand-written in builtin_plant.h.
* Segments: slot 0 is the mould (0-900, opening 211 -> 210); slot 1 (Seg.0, foot rolls and
  bender) runs 5-4767.13; slots 2-12 follow without gaps, each a whole number of roll pitches
  long, the pitch growing down the machine; slot 13 runs to 22895.99, inside the cage. Every
  segment, roll and spray row lies on the machine and so on the strand's mesh. Openings 200, no
  soft reduction.
* Rollers: one row per roll pair; the first small-radius roll at 1005 mm with diameter 140, the
  pitch 215 in Seg.0 growing to 335 in the last segment, the diameter 140 -> 270. The large-radius
  rolls face the small-radius ones; the narrow faces have three foot rolls.
* Spray rows: one row just below the mould and one between every two rolls, on both broad faces;
  three rows on the narrow face in the foot-roll zone.
* Loops: 1 foot rolls (broad faces), 2 narrow faces, 3-11 both broad faces together, 12-17 the
  upper (small-radius) and lower (large-radius) face apart in the straight part; each face meets
  its loops in increasing order along the strand.
* Water: each loop is given the flow per nozzle at 1 m/min; its cooling curve is
  flow(v) = flow(1) * (c + (1 - c) * v) with c from 0.45 at the top to 0.25 at the bottom, on
  eleven speeds from 0.4 to 1.9 m/min. The total at 1 m/min is 2382 l/min, about 1.0 l/kg for
  1500 x 200 mm at 1 m/min. The process table is the same flows as measured (within 1.2 %),
  with the water pressure the nozzle law gives for them.
* Nozzle types: 11 sizes (1.6 to 16 l/min at 3 bar) in each of four families -- hydraulic flat
  jet 90 and 120 degrees, air-mist 90 and 120 degrees -- plus one full-cone nozzle for the narrow
  faces. Water law flow = b * p^a (a = 0.5 at the first air pressure), air law
  air = b * e^(a * p). The script checks that every loop works inside the pressure and flow range
  of its nozzle type at every point of its curve.
"""

import math
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "src/caster/builtin_plant_tables.cpp"

# --- nozzle types ----------------------------------------------------------------------------
SIZES = [1.6, 2.0, 2.5, 3.2, 4.0, 5.0, 6.3, 8.0, 10.0, 12.5, 16.0]  # l/min at 3 bar
FAMILIES = [
    # name, air-mist, wide angle, narrow angle, width250, width500, limit_x, limit_z
    ("flat90", False, 90, 20, 470, 900, 700, 250),
    ("flat120", False, 120, 20, 800, 1520, 1100, 250),
    ("mist90", True, 90, 25, 470, 900, 700, 250),
    ("mist120", True, 120, 25, 800, 1520, 1100, 250),
]
AIR_PRESSURES = [1.5, 2.0, 2.5, 3.0]  # bar, air-mist curves


def law_factor(qn):
    """Water factor b of flow = b * p^0.5 for qn l/min at 3 bar."""
    return round(qn / math.sqrt(3.0), 4)


def label(family, qn):
    code = 400 + round(qn * 10)
    orifice = round(1.2 * math.sqrt(qn), 1)
    if family == "flat90":
        return f"612.{code}.16"
    if family == "flat120":
        return f"1.612.{code}.17"
    if family == "mist90":
        return f"AMV {orifice:.1f}-90"
    return f"AMV {orifice:.1f}-120"


types = []  # dicts
labels = []
for fam, mist, aw, al, w250, w500, lx, lz in FAMILIES:
    for qn in SIZES:
        b = law_factor(qn)
        pmin, pmax = (0.5, 8.0) if mist else (0.5, 10.0)
        curves = []
        if mist:
            for c, pa in enumerate(AIR_PRESSURES):
                curves.append((pa, round(0.5 + 0.02 * c, 2), round(b * (1 - 0.06 * c), 4), -0.08,
                               round(3 + 4 * pa, 1), 0))
        else:
            curves.append((0.0, 0.5, b, 0.0, 0.0, 0))
            curves += [(0.0, 0.0, 0.0, 0.0, 0.0, 0)] * 3
        types.append(dict(id=len(types) + 1, qn=qn, b=b, pmin=pmin, pmax=pmax,
                          minf=round(b * math.sqrt(pmin), 2), maxf=round(b * math.sqrt(pmax), 2),
                          air=16.0 if mist else 0.0, aw=aw, al=al, w250=w250, w500=w500, lx=lx,
                          lz=lz, hy=0, curves=curves, family=fam))
        labels.append(label(fam, qn))
# Type 45: full cone for the narrow faces (map across the thickness), not labelled.
b45 = law_factor(10.0)
types.append(dict(id=45, qn=10.0, b=b45, pmin=0.5, pmax=10.0, minf=round(b45 * math.sqrt(0.5), 2),
                  maxf=round(b45 * math.sqrt(10.0), 2), air=0.0, aw=60, al=60, w250=270, w500=530,
                  lx=400, lz=500, hy=1,
                  curves=[(0.0, 0.5, b45, 0.0, 0.0, 0)] + [(0.0, 0.0, 0.0, 0.0, 0.0, 0)] * 3,
                  family="cone60"))
assert len(types) == 45 and len(labels) == 44


def type_of(family, qn):
    return next(t for t in types if t["family"] == family and t["qn"] == qn)


# --- segments and rollers ----------------------------------------------------------------------
STRAND_END = 26000.0
END_CAGE = 23245.0
segments = [(0.0, 900.0, 211.0, 210.0), (5.0, 4767.13, 200.0, 200.0)]
# slots 2..12: (rolls, pitch)
SEG_ROLLS = [(6, 225), (6, 232), (6, 240), (5, 255), (5, 265), (5, 275), (5, 285), (5, 295),
             (5, 305), (5, 315), (5, 325)]
start = 4767.13
for n, p in SEG_ROLLS:
    segments.append((round(start, 2), round(start + n * p, 2), 200.0, 200.0))
    start += n * p
segments.append((round(start, 2), 22895.99, 200.0, 200.0))
assert len(segments) == 14
assert all(s[1] <= END_CAGE for s in segments)

rolls = []  # (z, slot)
n1 = 18
p1 = (4767.13 - 1005.0) / (n1 - 0.5)
for i in range(n1):
    rolls.append((round(1005.0 + i * p1, 2), 1))
for k, (n, p) in enumerate(SEG_ROLLS):
    s0 = segments[k + 2][0]
    for i in range(n):
        rolls.append((round(s0 + p / 2 + i * p, 2), k + 2))
s13 = segments[13][0]
for i in range(2):
    rolls.append((round(s13 + 335 / 2 + i * 335, 2), 13))
assert len(rolls) == 78
assert all(z < STRAND_END for z, _ in rolls)


def diameter(index, slot):
    if slot == 1:
        return (140, 160, 180)[index // 6]
    if slot <= 4:
        return 200
    if slot <= 8:
        return 230
    if slot <= 12:
        return 250
    return 270


def roll_temperature(slot):
    return 180 if slot == 1 else (220 if slot <= 7 else 260)


rollers_sr = []
for i, (z, slot) in enumerate(rolls):
    rollers_sr.append((z, diameter(i, slot), 1900, 1 if slot == 1 else 2, 400, roll_temperature(slot),
                       45, slot - 1))
rollers_lr = [r[:7] + (0,) for r in rollers_sr]
rollers_side = [(rolls[i][0], 100, 250, 3, 400, 180, 45, 0) for i in range(3)]

# --- loops and spray rows ----------------------------------------------------------------------
# loop: (family, per-nozzle flow at 1 m/min, nozzles per row, pitch, distance)
LOOP_SPEC = {
    1: ("flat90", 5.5, 6, 250, 180),
    2: ("cone60", 9.0, 1, 0, 150),
    3: ("flat90", 4.5, 5, 300, 200),
    4: ("flat120", 3.8, 5, 300, 200),
    5: ("mist90", 4.8, 4, 375, 250),
    6: ("mist90", 4.3, 4, 375, 250),
    7: ("mist90", 3.8, 4, 375, 250),
    8: ("mist90", 3.4, 4, 375, 250),
    9: ("mist120", 3.8, 3, 500, 280),
    10: ("mist120", 3.3, 3, 500, 280),
    11: ("mist120", 2.9, 3, 500, 280),
    12: ("mist120", 3.0, 3, 500, 280),
    13: ("mist120", 3.8, 3, 500, 280),
    14: ("mist120", 2.6, 3, 500, 280),
    15: ("mist120", 3.3, 3, 500, 280),
    16: ("mist120", 2.2, 3, 500, 280),
    17: ("mist120", 2.8, 3, 500, 280),
}


def loop_of_row(i, face):
    """Loop feeding spray row i (0 = just below the mould) of a broad face."""
    if i < 6:
        return 1
    if i < 12:
        return 3
    if i < 18:
        return 4
    if i < 60:
        return 5 + (i - 18) // 6
    pair = 12 + 2 * ((i - 60) // 6)
    return pair if face == "SR" else pair + 1


row_z = [round((900.0 + 1005.0) / 2, 2)] + [round((rolls[i - 1][0] + rolls[i][0]) / 2, 2)
                                            for i in range(1, 78)]
side_z = [row_z[0], round((rolls[0][0] + rolls[1][0]) / 2, 2),
          round((rolls[1][0] + rolls[2][0]) / 2, 2)]


def slot_of(z):
    for k in range(1, 14):
        if segments[k][0] <= z < segments[k][1]:
            return k
    raise ValueError(z)


CURVE_SPEEDS = [0.4, 0.55, 0.7, 0.85, 1.0, 1.15, 1.3, 1.45, 1.6, 1.75, 1.9]


def pick_type(loop):
    """The nozzle size whose pressure at 1 m/min is nearest 3 bar and that stays inside its
    range over the loop's curve."""
    fam, q1 = LOOP_SPEC[loop][0], LOOP_SPEC[loop][1]
    if fam == "cone60":
        return types[44]
    c = curve_c(loop)
    best = None
    for t in (t for t in types if t["family"] == fam):
        lo, hi = q1 * (c + (1 - c) * CURVE_SPEEDS[0]), q1 * (c + (1 - c) * CURVE_SPEEDS[-1])
        if lo < t["minf"] * 1.02 or hi > t["maxf"] / 1.02:
            continue
        p = (q1 / t["b"]) ** 2
        if best is None or abs(p - 3) < abs((q1 / best["b"]) ** 2 - 3):
            best = t
    assert best is not None, loop
    return best


def curve_c(loop):
    return round(0.45 - 0.2 * (loop - 1) / 16, 4)


loop_type = {loop: pick_type(loop) for loop in LOOP_SPEC}

rows = {"SR": [], "LR": [], "Side": []}
for face in ("SR", "LR"):
    for i, z in enumerate(row_z):
        loop = loop_of_row(i, face)
        fam, q1, n, pitch, dist = LOOP_SPEC[loop]
        t = loop_type[loop]
        sr = face == "SR"
        rows[face].append((z, t["id"], 0.0, n, loop, pitch, dist, 0, slot_of(z) - 1 if sr else 0,
                           float(t["aw"]) if sr else 0.0))
for z in side_z:
    fam, q1, n, pitch, dist = LOOP_SPEC[2]
    rows["Side"].append((z, 45, 0.0, n, 2, pitch, dist, 0, 0, 0.0))

# A side row sprays both narrow faces: its nozzles count twice in the loop that feeds it.
loop_nozzles = {loop: 0 for loop in LOOP_SPEC}
for face, face_rows in rows.items():
    for r in face_rows:
        loop_nozzles[r[4]] += r[3] * (2 if face == "Side" else 1)

DEVIATION = [0.8, -0.6, 1.1, -0.4, 0.3, -1.2, 0.5, -0.2, 0.9, -0.7, 0.2, -0.9, 1.2, -0.3, 0.6,
             -1.0, 0.4]  # % of the measured flow against the set point
loops, process, curves = [], [], []
for loop in range(1, 18):
    fam, q1, n, pitch, dist = LOOP_SPEC[loop]
    t = loop_type[loop]
    N = loop_nozzles[loop]
    c = curve_c(loop)
    flows = [round(q1 * N * (c + (1 - c) * v), 1) for v in CURVE_SPEEDS]
    for f in flows:
        assert t["minf"] <= f / N <= t["maxf"], (loop, f / N, t["minf"], t["maxf"])
    flow1 = flows[CURVE_SPEEDS.index(1.0)]
    min_flow = max(math.floor(flows[0] * 0.8), math.ceil(t["minf"] * N))
    max_flow = min(math.ceil(flows[-1] * 1.15), math.floor(t["maxf"] * N))
    p1 = round((flow1 / N / t["b"]) ** 2, 2)
    air = AIR_PRESSURES[0] if fam.startswith("mist") else 0.0
    loops.append((30.0, flow1, N, p1, air, 1.0, 1.0, float(min_flow), float(max_flow), 45.0))
    measured = round(flow1 * (1 + DEVIATION[loop - 1] / 100), 1)
    pm = round((measured / N / t["b"]) ** 2, 2)
    assert t["pmin"] <= pm <= t["pmax"]
    process.append((measured, pm))
    curves.append((1, 1.0, float(min_flow), float(max_flow), CURVE_SPEEDS, flows))

total = sum(l[1] for l in loops)
assert 1500 < total < 3000, total


# --- output ------------------------------------------------------------------------------------
def num(x):
    if isinstance(x, int):
        return str(x)
    s = repr(float(x))
    return s[:-2] if s.endswith(".0") else s


def row(values, widths=None):
    cells = [num(v) for v in values]
    if widths:
        cells = [c.rjust(w) for c, w in zip(cells, widths)]
    return "{" + ", ".join(cells) + "},"


out = []
w = out.append
w("// The numeric tables of the built-in plant \"Varnholm\". Written by scripts/gen_builtin_plant.py,")
w("// which explains the layout; edit the script and run it again rather than this file.")
w("// clang-format off")
w('#include "caster/builtin_plant.h"')
w("")
w("namespace tavora::builtin_plant {")
w("namespace {")
w("")
w("// start, end, opening at entry and exit, soft reduction, SR openings (entry min/max, exit min/max)")
w("constexpr SegmentRecord kSegments[] = {")
for s in segments:
    w("    " + row((s[0], s[1], s[2], s[3], 0, 0.0, 0.0, 0.0, 0.0), [8, 9, 4, 4, 2, 2, 2, 2, 2]))
w("};")
w("")
for name, table, what in (("kRollersSR", rollers_sr, "small-radius face"),
                          ("kRollersLR", rollers_lr, "large-radius face (facing the small-radius rolls)"),
                          ("kRollersSide", rollers_side, "narrow faces (foot rolls)")):
    w(f"// {what}: z, diameter, length, type, htc, roll temperature, ambient, segment")
    w(f"constexpr RollerRecord {name}[] = {{")
    for r in table:
        w("    " + row(r, [9, 4, 5, 2, 4, 4, 3, 3]))
    w("};")
    w("")
for name, table, what in (("kNozzleRowsSR", rows["SR"], "small-radius face"),
                          ("kNozzleRowsLR", rows["LR"], "large-radius face"),
                          ("kNozzleRowsSide", rows["Side"], "narrow faces")):
    w(f"// {what}: z, type, eccentricity, nozzles, loop, pitch, distance, experiment, segment, angle")
    w(f"constexpr NozzleRowRecord {name}[] = {{")
    for r in table:
        w("    " + row(r, [9, 3, 2, 2, 3, 4, 4, 2, 3, 4]))
    w("};")
    w("")
w("// id, flow range (l/min), pressure range (bar), air flow limit, spray angles, widths at 250 and")
w("// 500 mm, map extents, narrow face; then per air pressure: air pressure, water exponent and")
w("// factor, air exponent and factor, experiment")
w("constexpr NozzleTypeRecord kNozzleTypes[] = {")
for t in types:
    head = row((t["id"], t["minf"], t["maxf"], t["pmin"], t["pmax"], t["air"], t["aw"], t["al"],
                t["w250"], t["w500"], t["lx"], t["lz"], t["hy"]),
               [2, 5, 5, 3, 4, 2, 3, 2, 3, 4, 4, 3, 1])[:-2]
    w("    " + head + ",")
    w("     {{" + ", ".join(row(c)[:-1] for c in t["curves"]) + "}}},")
w("};")
w("")
w("constexpr const char* kNozzleLabels[] = {")
for i in range(0, 44, 4):
    w("    " + " ".join(f'"{l}",'.ljust(16) for l in labels[i:i + 4]).rstrip())
w("};")
w("")
w("// water temperature, flow, nozzles, water pressure, air pressure, correction, speed,")
w("// min and max flow, ambient temperature")
w("constexpr LoopRecord kLoops[] = {")
for l in loops:
    w("    " + row(l, [2, 6, 3, 4, 3, 1, 1, 5, 5, 2]))
w("};")
w("")
w("// measured flow and water pressure at 1 m/min")
w("constexpr LoopProcessRecord kLoopProcess[] = {")
for p in process:
    w("    " + row(p, [6, 4]))
w("};")
w("")
w("// curve, intensity, set-point clamp (min, max); speeds; flows")
w("constexpr CurveRecord kCurves[] = {")
for c in curves:
    w("    {" + ", ".join(num(v) for v in c[:4]) + ",")
    w("     {" + ", ".join(num(v) for v in c[4]) + "},")
    w("     {" + ", ".join(num(v) for v in c[5]) + "}},")
w("};")
w("")
w("}  // namespace")
w("")
for fn, arr, typ in (("Segments", "kSegments", "SegmentRecord"), ("RollersSR", "kRollersSR", "RollerRecord"),
                     ("RollersLR", "kRollersLR", "RollerRecord"), ("RollersSide", "kRollersSide", "RollerRecord"),
                     ("NozzleRowsSR", "kNozzleRowsSR", "NozzleRowRecord"),
                     ("NozzleRowsLR", "kNozzleRowsLR", "NozzleRowRecord"),
                     ("NozzleRowsSide", "kNozzleRowsSide", "NozzleRowRecord"),
                     ("NozzleTypes", "kNozzleTypes", "NozzleTypeRecord"),
                     ("NozzleLabels", "kNozzleLabels", "const char* const"),
                     ("Loops", "kLoops", "LoopRecord"), ("LoopProcess", "kLoopProcess", "LoopProcessRecord"),
                     ("Curves", "kCurves", "CurveRecord")):
    w(f"std::span<const {typ.replace('const ', '', 1) if typ.startswith('const char') else typ}> {fn}() {{ return {arr}; }}"
      if not typ.startswith("const char") else f"std::span<const char* const> {fn}() {{ return {arr}; }}")
w("")
w("}  // namespace tavora::builtin_plant")
w("// clang-format on")
OUT.write_text("\n".join(out) + "\n")
print(f"wrote {OUT} ({len(types)} nozzle types, {sum(len(v) for v in rows.values())} spray rows, "
      f"total {total:.1f} l/min at 1 m/min)")
