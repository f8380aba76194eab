#!/usr/bin/env python3
"""Measures a live run in real time as a user starts it: `tavora serve --start --pace PACE` on the
built-in plant in a scratch folder. Once the run follows the clock (after a catch-up, if any) it
samples for SECONDS of wall time: the processor time of the program and of its busiest thread
(the solver's) against the wall clock, and at every output the simulated time against the wall
clock since the first sampled output. Usage:
    python3 scripts/pace_load.py BINARY [SECONDS, 120] [PACE, realtime]
Prints one line per output and a summary; the program is ended with SIGTERM.
"""
import json, os, re, shutil, signal, subprocess, sys, tempfile, time, urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_serve  # noqa: E402

binary = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0
pace = sys.argv[3] if len(sys.argv) > 3 else "realtime"
ticks = os.sysconf("SC_CLK_TCK")


def cpu_of(stat_path):
    """utime + stime of a process or thread, s."""
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def threads(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            out[tid] = cpu_of(f"/proc/{pid}/task/{tid}/stat")
        except OSError:
            pass
    return out


folder = tempfile.mkdtemp(prefix="tavora-pace-")
program, address = live_serve.start(binary, pace, folder)


def status():
    with urllib.request.urlopen(address + "/api/status", timeout=10) as r:
        return json.load(r)


try:
    started = time.time()
    while status()["pace"]["state"] != "realtime":
        if time.time() - started > 600:
            sys.exit("no real time within 10 minutes")
        time.sleep(1)
    print(f"real time after {time.time() - started:.1f} s of wall time", flush=True)

    wall0, cpu0, threads0 = time.time(), cpu_of(f"/proc/{program.pid}/stat"), threads(program.pid)
    first = None
    last_output = -1
    worst = 0.0
    while time.time() - wall0 < seconds:
        s = status()
        if s["output"] != last_output:
            last_output = s["output"]
            now, simulated = time.time(), s["pace"]["simulated"]
            if first is None:
                first = (now, simulated)
            deviation = (simulated - first[1]) - (now - first[0])
            worst = max(worst, abs(deviation))
            print(f"  output {s['output']:5d}  simulated {simulated - first[1]:8.1f} s  "
                  f"wall {now - first[0]:8.1f} s  ratio {s['pace']['ratio']:5.2f}  "
                  f"lag {s['pace']['lag']:.2f} s", flush=True)
        time.sleep(0.5)
    wall = time.time() - wall0
    cpu = cpu_of(f"/proc/{program.pid}/stat") - cpu0
    after = threads(program.pid)
    busiest = max((after[t] - threads0.get(t, 0.0) for t in after), default=0.0)
    print(f"over {wall:.0f} s of wall time in real time:")
    print(f"  program  {100 * cpu / wall:6.2f} % of one core")
    print(f"  busiest thread (the solver) {100 * busiest / wall:6.2f} % of one core")
    print(f"  simulated time against the clock at the outputs: at most {worst:.2f} s apart "
          f"(status polled every 0.5 s)")
finally:
    program.send_signal(signal.SIGTERM)
    program.wait(timeout=60)
    shutil.rmtree(folder, ignore_errors=True)
