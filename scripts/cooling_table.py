#!/usr/bin/env python3
"""The cooling modes through a speed change on the built-in plant (default mesh).

    python3 scripts/cooling_table.py build/tavora [folder]

Warms the strand up at 1.0 m/min (curve mode, 2400 s, from molten steel), then runs every mode
from that state through the schedule 1.0 m/min for 5 min, a step to 1.4 m/min held 15 min, a
ramp over 2 min back to 1.0 m/min held 15 min (`tavora run --cooling MODE --transient FILE`), and
prints per mode and zone the largest deviation of the zone-end surface temperature from its
target after the first 3 min of each plateau, the range of the zone's flow over the schedule and
the range of the metallurgical length, read from each run's control log (Output/Control*.TSV).
"""
import csv
import glob
import os
import shutil
import subprocess
import sys

MODES = ["plant", "curve", "dynamic", "target", "length"]
STEP, RAMP_END, END = 300.0, 1320.0, 2220.0
PLATEAUS = [(STEP + 180, 1200.0), (RAMP_END + 180, END)]
SCHEDULE = "time,speed:linear\n0,1.0\n300,1.0\n300.5,1.4\n1200,1.4\n1320,1.0\n2220,1.0\n"


def run(binary, folder, args):
    result = subprocess.run([binary, "run", *args], cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"tavora run {' '.join(args)} failed in {folder}:\n{result.stdout}\n{result.stderr}")


def read_log(folder):
    logs = sorted(glob.glob(os.path.join(folder, "Output", "Control*.TSV")), key=os.path.getmtime)
    if not logs:
        sys.exit(f"no control log in {folder}/Output")
    with open(logs[-1], newline="") as f:
        return [{k: v for k, v in row.items()} for row in csv.DictReader(f, delimiter="\t")]


def zones_of(rows):
    return sorted({int(k[1:].split("_")[0]) for k in rows[0] if k.startswith("z") and k.endswith("_target_C")})


def reversals(values, tolerance=0.5):
    """Changes of direction of a series, ignoring moves below `tolerance`."""
    count, direction, last = 0, 0, values[0] if values else 0
    for v in values[1:]:
        if abs(v - last) < tolerance:
            continue
        d = 1 if v > last else -1
        if direction and d != direction:
            count += 1
        direction, last = d, v
    return count


def table(mode, rows):
    out = []
    for z in zones_of(rows):
        worst = []
        for lo, hi in PLATEAUS:
            d = [float(r[f"z{z}_computed_C"]) - float(r[f"z{z}_target_C"]) for r in rows
                 if lo <= float(r["time_s"]) <= hi and float(r[f"z{z}_target_C"]) > 0]
            worst.append(max(d, key=abs) if d else float("nan"))
        flows = [float(r[f"z{z}_flow_lpm"]) for r in rows]
        limit = any(r[f"z{z}_limit"] != "0" for r in rows if float(r["time_s"]) >= PLATEAUS[0][0])
        out.append((z, worst, min(flows), max(flows), limit))
    ml = [float(r["metallurgical_length_mm"]) for r in rows if float(r["time_s"]) >= STEP]
    # Sustained oscillation would show as set-points that keep reversing: the reversals of each
    # zone's flow in the last 5 min of a plateau (a flow that settles or drifts one way has none
    # or one).
    swing = []
    for lo, hi in PLATEAUS:
        late = [r for r in rows if hi - 300 <= float(r["time_s"]) <= hi]
        swing.append(max(reversals([float(r[f"z{z}_flow_lpm"]) for r in late]) for z in zones_of(rows)))
    return out, (min(ml), max(ml)), swing


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    root = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "cooling-table")
    warm = os.path.join(root, "warm")
    if not os.path.exists(os.path.join(warm, "Temp", "EEET01.BIN")):
        os.makedirs(warm, exist_ok=True)
        run(binary, warm, ["--cooling", "curve", "--time", "2400"])
    for mode in MODES:
        folder = os.path.join(root, mode)
        # A mode whose run has ended (its folder holds its control log) is only read again.
        if not glob.glob(os.path.join(folder, "Output", "Control*.TSV")):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(warm, folder)
            with open(os.path.join(folder, "schedule.csv"), "w") as f:
                f.write(SCHEDULE)
            run(binary, folder, ["--cooling", mode, "--transient", "schedule.csv"])
        rows = read_log(folder)
        zones, ml, swing = table(mode, rows)
        print(f"\n### {mode}\n")
        print("| zone | largest deviation at 1.4 m/min [K] | at 1.0 m/min [K] | flow range [l/min] | at a limit |")
        print("|---:|---:|---:|---:|:---|")
        for z, worst, lo, hi, limit in zones:
            print(f"| {z} | {worst[0]:+.1f} | {worst[1]:+.1f} | {lo:.1f} – {hi:.1f} | {'yes' if limit else ''} |")
        print(f"\nmetallurgical length {ml[0] / 1000:.2f} – {ml[1] / 1000:.2f} m; most of a "
              f"zone's flow reversals in the last 5 min of each plateau {swing[0]} / {swing[1]}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
