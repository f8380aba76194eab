#!/usr/bin/python3
"""Generates src/results/virtual_value_catalogue.cpp: the 871 value channels, one table row per
channel (ID, name, unit, abbreviation, group, type, minimum, maximum, decimals, width, standard,
from, to, save, active).

The channel families are described below as compactly as their names allow; the script expands
them, checks the counts that other code relies on (871 entries, the group sizes, the logged set
of 98 channels) and refuses to write a table that fails.

Values the channel list does not fix are chosen here: ranges and decimals of channels outside
the logged set follow their unit (temperatures 0…1600 °C with 1 decimal, lengths 0…26000 mm,
flows 0…1000 l/min …), width 8 unless given, standard 0, the display range from/to equal to
minimum/maximum, type 3 for identifiers and counters and 2 for measured or computed values.

Usage: scripts/gen_virtual_values.py [output file]
       (default: src/results/virtual_value_catalogue.cpp)
"""
import os
import sys

N = 871
entries = [None] * N  # index -> dict


def put(i, name, unit, abbr, group, typ=2):
    assert entries[i] is None, f"entry {i} set twice"
    entries[i] = dict(name=name, unit=unit, abbr=abbr, group=group, typ=typ)


def nn(n):
    return f"{n:02d}"


# --- times, lengths, heat ------------------------------------------------------------------------
put(0, "DateTime", "dd/mm/yy hh:mm:ss", "DateTime", "All", 1)
for i, (name, unit, abbr) in enumerate([
        ("CastTime", "hh:mm:ss", "CastTime"), ("CompTime", "hh:mm:ss", "CompTime"),
        ("CastLength", "mm", "CastLen"), ("CompLength", "mm", "CompLen"),
        ("DBLength", "mm", "DBLen"), ("TailLength", "mm", "TailLen")], start=1):
    put(i, name, unit, abbr, "All")
put(7, "Sequnce", " ", "Seq", "All", 3)
put(8, "Heat", " ", "Heat", "All", 3)
put(9, "Mode", " ", "Mode", "All", 3)

tech = [("Operative Mode", "-", "OpMode", 3), ("LadleStopper", "%", "LStopper", 2),
        ("TundishStopper", "%", "TStopper", 2), ("NetWeightSteelLadle", "kg", "WLadle", 2),
        ("NetWeightSteelTundish", "kg", "WTundish", 2), ("LadleTemperature", "°C", "TLadle", 2),
        ("STROperationMode", "-", "STROpMode", 3), ("STRStrandCasting", "-", "STRCast", 3),
        ("STRCloseWarning", "-", "STRCloseW", 3), ("STRCloseStrand", "-", "STRClose", 3),
        ("DRVStrandLength", "mm", "DRVLen", 2), ("DRVTailoutLength", "mm", "DRVTailLen", 2),
        ("DRVCastingSpeed", "m/min", "DRVSpeed", 2)]
for i, (name, unit, abbr, typ) in enumerate(tech, start=10):
    put(i, name, unit, abbr, "Technology", typ)
put(23, "Speed", "m/min", "Speed", "Technology")
put(24, "CastTemperature", "°C", "Tcast", "Technology")

# --- mould -----------------------------------------------------------------------------------------
mould = [("MoldLevel", "mm", "Level", 2), ("Oscillation Frequency", "1/min", "OscFreq", 2),
         ("Oscillation Amplitude", "mm", "OscAmpl", 2), ("Thickness", "mm", "Thick", 2),
         ("ActualWidth", "mm", "Width", 2), ("WidthChangeMode", "-", "WChMode", 3),
         ("OldWidth", "mm", "OldWidth", 2), ("NewWidth", "mm", "NewWidth", 2),
         ("IDPowder", "-", "IDPowder", 3), ("MoldTWaterInput", "°C", "MTwIn", 2),
         ("MoldPressureWaterInput", "MPa", "MPwIn", 2)]
for i, (name, unit, abbr, typ) in enumerate(mould, start=25):
    put(i, name, unit, abbr, "Mold", typ)
i = 36
for face, short in (("SR", "SR"), ("LR", "LR"), ("SideL", "L"), ("SideR", "R")):
    put(i, "MoldTwInput" + face, "°C", "MTwIn" + short, "Mold")
    put(i + 1, "MoldTwOutput" + face, "°C", "MTwOut" + short, "Mold")
    put(i + 2, "MoldFlow" + face, "l/min", "MFlow" + short, "Mold")
    i += 3

# --- steel -----------------------------------------------------------------------------------------
put(48, "IDSteel", " ", "IDSteel", "Steel", 3)
put(49, "IDGroup", " ", "IDGroup", "Steel", 3)
ELEMENTS = ["C", "Si", "S", "P", "Mn", "Ni", "Cu", "Cr", "Co", "Al", "Mo", "N", "Nb", "Ti", "V",
            "Ca", "B", "O", "H"]
for k, el in enumerate(ELEMENTS):
    put(50 + k, el, "%", el, "Steel")

# --- secondary cooling -----------------------------------------------------------------------------
for i, (name, unit, abbr) in enumerate([
        ("TempInputAir", "°C", "TAirIn"), ("TempInputWater", "°C", "TWaterIn"),
        ("PressureInputWater", "kPa", "PWaterIn"), ("WaterFlowPerStrand", "l/min", "FlowStrand")],
        start=69):
    put(i, name, unit, abbr, "Secondary")
for n in range(1, 21):
    put(72 + n, "SecFlow_" + nn(n), "l/min", "SF_" + nn(n), "Secondary")
    put(92 + n, "SecPressure_" + nn(n), "kPa", "SP_" + nn(n), "Secondary")
    put(112 + n, "AirPressure_" + nn(n), "kPa", "AP_" + nn(n), "Secondary")

# --- rollers ---------------------------------------------------------------------------------------
put(133, "RollerTemperatureInputWater", "°C", "RTwIn", "Roller")
put(134, "RollerPressureInputWater", "kPa", "RPwIn", "Roller")
put(135, "WaterFlowPerAllRoller", "l/min", "RFlowAll", "Roller")
for n in range(1, 21):
    b = 136 + 3 * (n - 1)
    put(b, "RollerWaterFlow_" + nn(n), "l.min" if n in (7, 17) else "l/min", "RF_" + nn(n),
        "Roller")
    put(b + 1, "RollerWaterPressure_" + nn(n), "kPa", "RP_" + nn(n), "Roller")
    put(b + 2, "RollerTemperatureOutputWater_" + nn(n), "°C", "RTwOut_" + nn(n), "Roller")

# --- drives and segments ---------------------------------------------------------------------------
QUAD = [("DRVDriveForce_", "N", "DrvF_"), ("SegmentPressure_", "kPa", "SegP_"),
        ("SegmentSoftRedIn_", "-", "SoftIn_"), ("SegmentSoftRedout_", "-", "SoftOut_")]
for n in range(1, 18):
    for q, (name, unit, abbr) in enumerate(QUAD):
        put(196 + 4 * (n - 1) + q, name + nn(n), unit, abbr + nn(n), "Driver")
tail = [(0, 8), (1, 8), (2, 1), (3, 1), (0, 9), (1, 9), (2, 1), (3, 1), (0, 10), (1, 10), (2, 1)]
for k, (q, n) in enumerate(tail):
    name, unit, abbr = QUAD[q]
    put(264 + k, name + nn(n), unit, abbr + nn(n), "Driver")

# --- pyrometers ------------------------------------------------------------------------------------
for k in range(5):
    put(275 + k, f"MeasurePyrometerTemperature_{k}", "°C", f"Tpm_{k}", "Pyrometer")
junk = (["Aux", "A", "A", "A", "AeasurePyrometerTemperature_4"] +
        [f"AeasurePyrometerTemperature_{k}" for k in range(5)] * 2 +
        ["AeasurePyrometerTemperature_0", "A", "A", "Aux", "Aux"])
for k, name in enumerate(junk):
    abbr = "Apm_" + name[-1] if name.startswith("Aeasure") else name
    put(280 + k, name, "°C", abbr, "Pyrometer")
for k in range(5):
    put(422 + k, f"CalcPyrometerTemperature_{k}", "°C", f"Tpc_{k}", "Pyrometer")
    put(427 + k, f"ErrorPyrometerTemperature_{k}", "°C", f"errTp_{k}", "Pyrometer")

# --- BPS -------------------------------------------------------------------------------------------
bps = (list(range(1, 40)) + list(range(30, 45)) + list(range(5, 11)) + list(range(1, 11)) * 4)
for k, n in enumerate(bps):
    put(300 + k, "Temp BPS_" + nn(n), "°C", "BPS_" + nn(n), "BPS")

# --- counters, solidification ----------------------------------------------------------------------
put(400, "GlobalCounterSpeed", "-", "GCSpeed", "Mould", 3)
put(401, "GlobalCounterCooling", "-", "GCCooling", "Mould", 3)
for i, (name, unit, abbr) in enumerate([
        ("MetallurgicalLengthMax", "mm", "MetLenMax"), ("LiquidPoolLengthMax", "mm", "LiqLenMax"),
        ("MetallurgicalLengthCenter", "mm", "MetLenC"), ("LiquidPoolLengthCenter", "mm", "LiqLenC"),
        ("SolidificationConst", "-", "SolConst"), ("SolidifyTimeMax", "s", "SolTimeMax")],
        start=402):
    put(i, name, unit, abbr, "Solidify")

# --- mould temperature rise ------------------------------------------------------------------------
DT = [("MoldDtSR", "DtSR"), ("MoldDtLR", "DtLR"), ("MoldDtSideL", "DtL"), ("MoldDtSideR", "DtR")]
for rep in range(3):
    for k, (name, abbr) in enumerate(DT):
        put(408 + 4 * rep + k, name, "°C", abbr, "Mold")
put(420, "NegativeStrip", "s", "NegStrip", "Mold")
put(421, "Thickness", "mm", "Thick", "Mold")

# --- set points, surface temperature targets -------------------------------------------------------
for n in range(1, 21):
    put(431 + n, "SecCurveFlow_" + nn(n), "l/min", "SCF_" + nn(n), "Secondary")
    put(451 + n, "SecTavoraFlow_" + nn(n), "l/min", "STF_" + nn(n), "Secondary")
    put(471 + n, "SecTavoraFlow_" + nn(n), "l/min", "STF_" + nn(n), "Secondary")
for i, (name, unit, abbr) in enumerate([
        ("TemperatureUnbendig", "°C", "TUnbend"), ("TemperatureEnd", "°C", "TEnd"),
        ("SetTemperatureUnbendigMin", "°C", "TUnbMin"), ("SetTemperatureUnbendigMax", "°C", "TUnbMax"),
        ("SetTemperatureEndMin", "°C", "TEndMin"), ("SetTemperatureEndMax", "°C", "TEndMax"),
        ("ErrorTemperatureUnbendig", "°C", "errTUnb"), ("ErrorTemperatureEnd", "°C", "errTEnd"),
        ("SetLiquidLengthMin", "mm", "SetLiqMin"), ("SetMetalurgicalLengthMax", "mm", "SetMetMax")],
        start=492):
    put(i, name, unit, abbr, "Secondary")
for k in range(6):
    put(502 + k, "Aux", "°C", "Aux", "Secondary")
put(508, "Tsuper", "°C", "Tsuper", "Technology")
put(509, "TLikvidus", "°C", "TLiq", "Technology")
put(510, "Tsolidus", "°C", "TSol", "Technology")

# --- boundaries, zones -----------------------------------------------------------------------------
FACES = ["SR", "LR", "Side"]
for f, face in enumerate(FACES):
    for k in range(20):
        put(511 + 20 * f + k, f"SegmentSurfaceTemperature_{face}_{nn(k)}", "°C",
            f"T_{face}_{nn(k)}", "Temperature")
        put(571 + 20 * f + k, f"SegmentShell_{face}_{nn(k)}", "mm", f"Shell_{face}_{nn(k)}",
            "Shell")
        put(631 + 20 * f + k, f"CoolingSurfaceTemperature_{face}_{nn(k)}", "°C",
            f"Tc{face}_{nn(k)}", "Temperature")
        cface = "LS" if (face == "LR" and k == 1) else face
        put(691 + 20 * f + k, f"CoolingShell_{cface}_{nn(k)}", "mm", f"CShell_{cface}_{nn(k)}",
            "Shell")
for q, (name, abbr) in enumerate([("TemperatureFall_", "T_fall_"), ("TemperatureGrad_", "T_Grad_"),
                                  ("TemperatureProfile_", "T_Profile_"),
                                  ("TemperatureEnd_", "T_End_")]):
    for k in range(20):
        put(751 + 20 * q + k, name + nn(k), "°C", abbr + nn(k), "Temperature")
for k in range(20):
    put(831 + k, "HeatLost_" + nn(k), "J", "HeatLost_" + nn(k), "Temperature")
    put(851 + k, "SecFlowPerkg_" + nn(k + 1), "l/min/kg", "SFkg_" + nn(k + 1), "Secondary")

assert all(e is not None for e in entries), [i for i, e in enumerate(entries) if e is None]


# --- IDs ---------------------------------------------------------------------------------------------
def channel_id(i):
    if i == 247:
        return 242
    if i == 562:
        return 560
    if i == 801:
        return 800
    if i in (635, 655, 675) or 792 <= i <= 800:
        return i + 9
    if 461 <= i <= 538:
        return i + 2
    for lo, hi in ((539, 561), (563, 634), (636, 654), (656, 674), (676, 791), (802, 870)):
        if lo <= i <= hi:
            return i + 8
    return i + 1


# --- save / active -----------------------------------------------------------------------------------
def ranges(*spans):
    out = set()
    for s in spans:
        if isinstance(s, int):
            out.add(s)
        else:
            out.update(range(s[0], s[1] + 1))
    return out


LOGGED = ranges((0, 9), 21, (23, 68), 70, (73, 85), (93, 105), 275, (400, 407), 492, 493,
                (508, 510))
# Active but not saved: the calculated and error pyrometer temperatures of the first slots.
ACTIVE_ONLY = ranges((422, 429))
# Neither: channels without a source and the filler entries, the zones 14 … 20 of the zone
# flow families and the segment-boundary entries 17 … 19 (beyond the segments a caster has).
soft_out = {196 + 4 * (n - 1) + 3 for n in range(1, 11)}
zones_14_20 = set()
for first in (73, 93, 432, 452, 851):  # zone 1 of SecFlow, SecPressure, SecCurveFlow, ...
    zones_14_20 |= set(range(first + 13, first + 20))
boundaries_17_19 = {first + k for first in range(511, 631, 20) for k in (17, 18, 19)}
NEITHER = ranges(69, 71, 72, (113, 132), (166, 195), (236, 274), (280, 399), (412, 419),
                 (472, 491), (502, 507)) | soft_out | zones_14_20 | boundaries_17_19
assert not (LOGGED & ACTIVE_ONLY) and not (LOGGED & NEITHER) and not (ACTIVE_ONLY & NEITHER)


# --- display ranges ----------------------------------------------------------------------------------
def by_unit(e):
    u = e["unit"]
    if u == "°C":
        return 0, 1600, 1
    if u == "mm":
        return 0, 26000, 1
    if u in ("l/min", "l.min"):
        return 0, 1000, 1
    if u == "l/min/kg":
        return 0, 10, 3
    if u == "kPa":
        return 0, 1000, 1
    if u == "MPa":
        return 0, 10, 2
    if u == "%":
        return 0, 100, 2
    if u == "kg":
        return 0, 300000, 0
    if u == "m/min":
        return 0, 2, 2
    if u == "N":
        return 0, 1000000, 0
    if u == "J":
        return 0, 1e12, 0
    if u == "s":
        return 0, 1000, 1
    if u == "1/min":
        return 0, 300, 1
    return 0, 9999999, 0


for i, e in enumerate(entries):
    lo, hi, dec = by_unit(e)
    e.update(min=lo, max=hi, dec=dec, width=8)
WIDTHS0 = [17, 8, 8, 10, 10, 10, 10, 6, 6, 3]
DEC0 = [0, 2, 2, 0, 0, 0, 0, 0, 0, 0]
for i in range(10):
    entries[i].update(min=0, max=0, dec=DEC0[i], width=WIDTHS0[i])
entries[23].update(min=0, max=2, dec=2)
entries[24].update(min=1200, max=1600, dec=1)
entries[25].update(min=0, max=200, dec=1)
for i in range(34, 48):
    entries[i].update(min=5, max=80, dec=1)
for i in range(50, 69):
    entries[i].update(min=0, max=100, dec=2)
for i in (48, 49):
    entries[i].update(min=1, max=9999999, dec=0)
for i in list(range(73, 86)) + list(range(93, 106)):
    entries[i].update(min=0, max=100, dec=2)
entries[70].update(min=0, max=50, dec=1)
entries[275].update(min=600, max=1400, dec=1)
for i in (400, 401):
    entries[i].update(min=0, max=1000000, dec=0)
for i in range(402, 406):
    entries[i].update(min=1, max=26000, dec=0)
entries[406].update(min=0, max=100, dec=3)
entries[407].update(min=0, max=26, dec=3)
for i in (492, 493):
    entries[i].update(min=600, max=1400, dec=1)
for i in (508, 509, 510):
    entries[i].update(min=1200, max=1600, dec=1)

for i, e in enumerate(entries):
    e["id"] = channel_id(i)
    e["save"] = 1 if (i in LOGGED or (i not in NEITHER and i not in ACTIVE_ONLY)) else 0
    e["active"] = 1 if (i in LOGGED or i in ACTIVE_ONLY) else 0

# --- checks ------------------------------------------------------------------------------------------
GROUPS = {"All": 10, "Technology": 18, "Mold": 37, "Mould": 2, "Steel": 21, "Secondary": 160,
          "Roller": 63, "Driver": 79, "Pyrometer": 35, "BPS": 100, "Solidify": 6,
          "Temperature": 220, "Shell": 120}
count = {}
for e in entries:
    count[e["group"]] = count.get(e["group"], 0) + 1
assert count == GROUPS, count
split = [0, 0, 0, 0]
for e in entries:
    s, a = e["save"] > 0, e["active"] > 0
    split[0 if s and a else 1 if s else 3 if a else 2] += 1
assert split == [98, 456, 309, 8], split


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def num(x):
    return repr(float(x)) if not float(x).is_integer() else f"{int(x)}"


out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "src", "results",
    "virtual_value_catalogue.cpp")
lines = [
    "// The catalogue of the 871 value channels, one row per channel.",
    "// Generated by scripts/gen_virtual_values.py; edit the script, not this file.",
    '#include "results/virtual_values.h"',
    "",
    "namespace tavora {",
    "",
    "namespace {",
    "",
    "// ID, name, unit, abbreviation, group, type, minimum, maximum, decimals, width, standard,",
    "// from, to, save, active",
    "constexpr TVirtualValueEntry kCatalogue[kVirtualValueCount] = {",
]
for i, e in enumerate(entries):
    lines.append(
        f"    {{{e['id']}, {cstr(e['name'])}, {cstr(e['unit'])}, {cstr(e['abbr'])}, "
        f"{cstr(e['group'])}, {e['typ']}, {num(e['min'])}, {num(e['max'])}, {e['dec']}, "
        f"{e['width']}, 0, {num(e['min'])}, {num(e['max'])}, {e['save']}, {e['active']}}},"
        f"  // {i}")
lines += [
    "};",
    "",
    "}  // namespace",
    "",
    "const TVirtualValueEntry& VirtualValueEntry(int index) { return kCatalogue[index]; }",
    "",
    "}  // namespace tavora",
    "",
]
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(lines))
print(f"wrote {out}: {len(entries)} channels, split {split}")
