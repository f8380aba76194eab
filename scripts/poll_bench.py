#!/usr/bin/env python3
"""Solver steps per second of `tavora serve --start` with no client, then with one client
polling /DATA.XLSX continuously, then with none again, in one run of the program. Usage:
    python3 scripts/poll_bench.py [build/tavora] [seconds per phase]
"""
import os, re, shutil, signal, socket, subprocess, sys, tempfile, threading, time

binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tavora")
phase = float(sys.argv[2]) if len(sys.argv) > 2 else 15.0


def get(port, path):
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\n\r\n".encode())
        chunks = []
        while True:
            b = s.recv(65536)
            if not b:
                return b"".join(chunks)
            chunks.append(b)


def steps(port):
    m = re.search(rb"\$G:(\d+)", get(port, "/"))
    return int(m.group(1))


def rate(port, seconds):
    # The counter returns to 0 above 1 000 000: sampled often, the wraps are counted.
    total, last, end = 0, steps(port), time.time() + seconds
    start = time.time()
    while time.time() < end:
        time.sleep(0.5)
        now = steps(port)
        total += now - last if now >= last else now + 1_000_001 - last
        last = now
    return total / (time.time() - start)


folder = tempfile.mkdtemp(prefix="tavora-poll-")
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
proc = subprocess.Popen([binary, "serve", "--start", "--data-port", str(port)], cwd=folder,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(300):
        try:
            steps(port)
            break
        except OSError:
            time.sleep(0.1)
    time.sleep(2)  # past the start
    idle = rate(port, phase)
    stop, fetched = threading.Event(), [0]

    def poll():
        while not stop.is_set():
            get(port, "/DATA.XLSX")
            fetched[0] += 1

    t = threading.Thread(target=poll)
    t.start()
    polled = rate(port, phase)
    stop.set()
    t.join()
    after = rate(port, phase)  # again without client: shows how much the machine's load varies
    print(f"steps/s without client: {idle:.1f} before, {after:.1f} after")
    print(f"steps/s with one client polling /DATA.XLSX: {polled:.1f} "
          f"({fetched[0]} workbooks, {100 * (2 * polled / (idle + after) - 1):+.1f} %)")
finally:
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=60)
    shutil.rmtree(folder, ignore_errors=True)
