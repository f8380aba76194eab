#!/usr/bin/env python3
"""Runs the off-line study of the built-in plant with two builds of the program, each in a
scratch folder of its own, and compares what they leave: the result workbook (every part of the
.xlsx except the document properties, which carry the time of writing), the enthalpy state file,
the six boundary files and the printed summary (without its timing line). Prints the wall time
of each run and one line per file; exit status 0 when everything is the same. Usage:
    python3 scripts/compare_study.py BEFORE_BINARY AFTER_BINARY [simulated seconds, 1800]

Each run draws its own heat number, which names two of the files and stands in some cells: it
is replaced by "<heat>" in names and contents before they are compared. Values that follow the
clock (the time of the last output, the clock time between outputs) differ from one run to the
next of the same program; the comparison lists those cells separately and checks them only for
being present in both.
"""
import glob, os, re, shutil, subprocess, sys, tempfile, time, zipfile

before = os.path.abspath(sys.argv[1])
after = os.path.abspath(sys.argv[2])
seconds = sys.argv[3] if len(sys.argv) > 3 else "1800"


def run(binary, folder):
    start = time.time()
    p = subprocess.run([binary, "run", "--time", seconds], cwd=folder, capture_output=True,
                       text=True)
    wall = time.time() - start
    if p.returncode != 0:
        sys.exit(f"{binary} failed ({p.returncode}):\n{p.stderr}")
    return wall, p.stdout


def heat_number(folder):
    names = glob.glob(os.path.join(folder, "Output", "Field-*-*.xlsx"))
    m = re.search(r"Field-(\d+)-", os.path.basename(names[0])) if names else None
    return m.group(1) if m else None


def files(folder, heat):
    out = {}
    for path in glob.glob(os.path.join(folder, "**", "*"), recursive=True):
        rel = os.path.relpath(path, folder)
        if os.path.isfile(path) and (rel.upper().endswith((".DAT", ".BIN")) or
                                     re.search(r"Output/.*\.xlsx$", rel, re.I)):
            out[rel.replace(heat, "<heat>") if heat else rel] = path
    return out


def xlsx_parts(path, heat):
    number = re.compile(rb"(?<![0-9.])" + heat.encode() + rb"(?![0-9])") if heat else None
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist() if not n.startswith("docProps/")}
    return {n: number.sub(b"<heat>", v) if number else v for n, v in parts.items()}


# Cells that carry clock time: serial dates of today (about 46000), and texts of a date and time.
CLOCK = re.compile(rb"<c r=\"([A-Z]+\d+)\"[^>]*><v>(4[5-9]\d{3}\.\d+)</v></c>")
STAMP = re.compile(rb"<t>(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)</t>")


def compare_xlsx(a, b, heats):
    pa, pb = xlsx_parts(a, heats[0]), xlsx_parts(b, heats[1])
    if pa.keys() != pb.keys():
        return "parts differ: " + str(sorted(pa.keys() ^ pb.keys()))
    bad, clock = [], []
    for name in sorted(pa):
        if pa[name] == pb[name]:
            continue
        ca, cb = CLOCK.findall(pa[name]), CLOCK.findall(pb[name])
        sa, sb = (STAMP.sub(b"<stamp/>", CLOCK.sub(b"<clock/>", p[name])) for p in (pa, pb))
        if sa == sb and [c for c, _ in ca] == [c for c, _ in cb]:
            stamps = len(STAMP.findall(pa[name]))
            clock.append(f"{name}: {len(ca)} clock cells, {stamps} time stamps")
        else:
            bad.append(name)
    if bad:
        return "different: " + ", ".join(bad)
    return "same" + (f" (clock cells only: {'; '.join(clock)})" if clock else "")


def summary(text, heat):
    lines = (l for l in text.splitlines() if not l.startswith("Simulated "))
    return "\n".join(l.replace(heat, "<heat>") if heat else l for l in lines)


def main():
    work = tempfile.mkdtemp(prefix="tavora-compare-")
    try:
        results = {}
        for name, binary in (("before", before), ("after", after)):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            wall, out = run(binary, folder)
            results[name] = (folder, wall, out)
            print(f"{name}: {binary}: {wall:.1f} s wall for {seconds} s of casting")
        heats = [heat_number(results[k][0]) for k in ("before", "after")]
        fa, fb = files(results["before"][0], heats[0]), files(results["after"][0], heats[1])
        ok = True
        for rel in sorted(set(fa) | set(fb)):
            if rel not in fa or rel not in fb:
                print(f"  {rel}: only {'after' if rel in fb else 'before'}")
                ok = False
                continue
            if rel.lower().endswith(".xlsx"):
                word = compare_xlsx(fa[rel], fb[rel], heats)
            else:
                with open(fa[rel], "rb") as x, open(fb[rel], "rb") as y:
                    word = "same" if x.read() == y.read() else "different"
            ok &= word.startswith("same")
            print(f"  {rel}: {word}")
        same = summary(results["before"][2], heats[0]) == summary(results["after"][2], heats[1])
        ok &= same
        print(f"  summary: {'same' if same else 'different'}")
        if not same:
            print(results["before"][2], results["after"][2], sep="\n")
        print("ALL SAME" if ok else "DIFFERENCES")
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


sys.exit(main())
