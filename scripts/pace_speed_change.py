#!/usr/bin/env python3
"""A live run on the built-in plant caught up to its steady state, then in real time: the casting
speed changed 1.0 -> 1.4 m/min through the heat editor's API, a forecast made at that moment, and
the live metallurgical length at every output over the next MINUTES of wall time against the
forecast at the same time since the change; also the program's processor load in real time.
Usage:
    python3 scripts/pace_speed_change.py BINARY [MINUTES, 20]
"""
import json, os, re, shutil, signal, subprocess, sys, tempfile, time, urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_serve  # noqa: E402

binary = os.path.abspath(sys.argv[1])
minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 20
ticks = os.sysconf("SC_CLK_TCK")
folder = tempfile.mkdtemp(prefix="tavora-speed-")
p, address = live_serve.start(binary, "catchup", folder)

def get(path):
    with urllib.request.urlopen(address + path, timeout=30) as r:
        return json.load(r)

token = get("/api/session")["token"]

def post(path, body):
    req = urllib.request.Request(address + path, data=json.dumps(body).encode(), method="POST",
                                 headers={"Content-Type": "application/json", "X-Tavora-Token": token,
                                          "Origin": address})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.load(r)

def cpu():
    with open(f"/proc/{p.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks

try:
    t0 = time.time()
    while get("/api/status")["pace"]["state"] != "realtime":
        time.sleep(1)
    print(f"caught up after {time.time() - t0:.0f} s of wall time", flush=True)
    time.sleep(25)  # one output in real time
    live = get("/api/forecast")["live"]
    print("live before:", live["speed"], live["now"], flush=True)
    post("/api/forecast/start", {"speed": 1.4, "horizon": minutes * 60})
    changed = time.time()
    post("/api/editor/heat", {"fields": {"CastSpeed": 1.4}})
    while get("/api/forecast")["running"]:
        time.sleep(2)
    result = get("/api/forecast")["result"]
    times = result["series"]["time"]
    mlmax = result["series"]["mlMax"]
    print(f"forecast: {len(times)} samples, step {result['step']} s, wall {result['wall']:.1f} s", flush=True)
    cpu_after_forecast = time.time(), cpu()
    rows = []
    last = -1
    while time.time() - changed < minutes * 60:
        s = get("/api/status")
        if s["output"] != last:
            last = s["output"]
            t = time.time() - changed
            ml = get("/api/forecast")["live"]["now"]["mlMax"]
            # The forecast at the same time since the change, interpolated.
            i = max(0, min(len(times) - 2, next((k for k, x in enumerate(times) if x >= t), len(times) - 1) - 1))
            f = mlmax[i] + (mlmax[i + 1] - mlmax[i]) * (t - times[i]) / (times[i + 1] - times[i])
            rows.append((t, s["pace"]["simulated"], ml, f))
            print(f"  t {t:7.1f} s  simulated {s['pace']['simulated']:8.1f} s  live ML {ml:8.0f} mm  forecast {f:8.0f} mm  diff {ml - f:6.0f} mm  ratio {s['pace']['ratio']:.2f}", flush=True)
        time.sleep(1)
    wall = time.time() - cpu_after_forecast[0]
    print(f"program processor load in real time (after the forecast): {100 * (cpu() - cpu_after_forecast[1]) / wall:.2f} % of one core over {wall:.0f} s")
    print(f"largest |live - forecast|: {max(abs(r[2] - r[3]) for r in rows):.0f} mm")
finally:
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=60)
    shutil.rmtree(folder, ignore_errors=True)
