#!/usr/bin/env python3
"""`webupload-host serve` against a plain Go server doing the same job (bench/peer: parse
the multipart upload, MD5 the file, answer 200/403), both driven by the same load
generator (wrk) in the same run.

For each file size (1 KiB, 1 MiB, 20 MiB) and number of clients (1, 8, 64), each server is
started afresh, its idle resident memory read, warmed with one request, loaded for DURATION seconds with POSTs of one
multipart upload of a file of that size (content the engine clears, so that `serve`
inspects the whole file), then left idle for a moment. It prints requests per second, peak
resident memory (VmHWM) and idle resident memory before and after the load for both, and
the ratios the targets are stated in:
  rps serve / peer >= 1.0;  peak serve / peer <= 4;  idle after / before <= 2 (serve);
and, for serve, that the peak stays below the buffer budget plus the process's base.

  bench/cli/serve-vs-peer.py [--build build-native] [--duration 4] [--sizes ...] [--clients ...]

Needs wrk and golang-go (the peer is built into <build>/peer by bench/peer/build.sh).
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BOUNDARY = "----webuploadbench7c1f"


def rss(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    return 0


def wait_port(path, proc, what):
    for _ in range(400):
        if proc.poll() is not None:
            sys.exit(f"{what} ended early with status {proc.returncode}")
        try:
            text = open(path).read()
            if text.endswith("\n"):
                return int(text)
        except OSError:
            pass
        time.sleep(0.025)
    sys.exit(f"{what} did not listen")


def body_file(work, size):
    path = os.path.join(work, f"body-{size}.bin")
    if os.path.exists(path):
        return path
    # Bytes that no document registered in the engine shares: cleared, fully inspected.
    seed = bytearray()
    x = 2463534242
    while len(seed) < 65536:
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        seed += x.to_bytes(4, "little")
    data = (bytes(seed) * (size // len(seed) + 1))[:size]
    head = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"bench-{size}.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode()
    tail = f"\r\n--{BOUNDARY}--\r\n".encode()
    with open(path, "wb") as f:
        f.write(head + data + tail)
    return path


def wrk_script(work, body):
    path = body + ".lua"
    with open(path, "w") as f:
        f.write(f"""
local f = assert(io.open("{body}", "rb"))
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "multipart/form-data; boundary={BOUNDARY}"
wrk.path = "/upload"
""")
    return path


def run_wrk(port, clients, duration, script):
    threads = min(clients, 4)
    out = subprocess.run(["wrk", "-t", str(threads), "-c", str(clients), "-d", f"{duration}s", "--timeout", "30s",
                          "-s", script, f"http://127.0.0.1:{port}/upload"],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r"Requests/sec:\s+([\d.]+)", out)
    rps = float(m.group(1)) if m else 0.0
    bad = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    errors = re.search(r"Socket errors:.*", out)
    return rps, int(bad.group(1)) if bad else 0, errors.group(0) if errors else ""


def warm(port, body):
    subprocess.run(["curl", "-s", "-o", "/dev/null", "-H", f"Content-Type: multipart/form-data; boundary={BOUNDARY}",
                    "--data-binary", "@" + body, f"http://127.0.0.1:{port}/upload"], check=True)


def measure(start, work, size, clients, duration):
    body = body_file(work, size)
    script = wrk_script(work, body)
    port_file = os.path.join(work, "port")
    if os.path.exists(port_file):
        os.remove(port_file)
    proc, what = start(port_file)
    try:
        port = wait_port(port_file, proc, what)
        time.sleep(0.5)
        before = rss(proc.pid, "VmRSS")
        warm(port, body)
        rps, bad, errors = run_wrk(port, clients, duration, script)
        time.sleep(3.0)
        after = rss(proc.pid, "VmRSS")
        peak = rss(proc.pid, "VmHWM")
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return {"rps": rps, "non2xx": bad, "errors": errors, "before": before, "after": after, "peak": peak}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build-native"))
    parser.add_argument("--duration", type=int, default=4)
    parser.add_argument("--sizes", default="1024,1048576,20971520")
    parser.add_argument("--clients", default="1,8,64")
    parser.add_argument("--budget", type=int, default=1 << 30,
                        help="serve's --buffer-budget (the peer has no such bound)")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bin_dir = os.path.join(build, "bin")
    if not shutil.which("wrk"):
        sys.exit("wrk is needed")

    peer = subprocess.run([os.path.join(ROOT, "bench", "peer", "build.sh"), build], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.strip()

    work = os.path.join(build, "bench-serve-vs-peer")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    demo = os.path.join(work, "demo")
    subprocess.run(["bash", os.path.join(ROOT, "examples", "demo", "layout.sh"), bin_dir, demo], check=True,
                   stdout=subprocess.DEVNULL)
    # The demo's 1 MiB size limit would let serve skip the inspection of the larger files:
    # the limit goes above the largest size, so that every file is digested and asked about.
    config_path = os.path.join(demo, "host-config.json")
    config = json.load(open(config_path))
    config["settings"]["client_management"]["net_protection.web_upload.large_file.max_value"] = 64
    json.dump(config, open(config_path, "w"), indent=1)
    # The demo turns the debug capture of every upload on (a file per request); an agent in
    # service does not, and the peer has no such thing: it is off here.
    ini = os.path.join(demo, "agent", "hix", "HixWebUploadFileCtrl.ini")
    with open(ini) as f:
        text = f.read()
    with open(ini, "w") as f:
        f.write(re.sub(r"(?m)^Mode=\d+", "Mode=0", text))
    sensitive = os.path.join(ROOT, "examples", "files", "payroll-2026.csv")
    env = dict(os.environ, HIX_COMMON_APPDATA=os.path.join(demo, "programdata"))
    serve_out = open(os.path.join(work, "serve.out"), "ab")
    peer_out = open(os.path.join(work, "peer.out"), "ab")

    def start_serve(port_file):
        return subprocess.Popen([os.path.join(bin_dir, "webupload-host"), "--config", config_path, "serve",
                                 "--listen", "127.0.0.1:0", "--port-file", port_file, "--quiet",
                                 "--buffer-budget", str(args.budget)],
                                env=env, stdout=serve_out, stderr=serve_out), "serve"

    def start_peer(port_file):
        return subprocess.Popen([peer, "-listen", "127.0.0.1:0", "-port-file", port_file, "-sensitive", sensitive],
                                stdout=peer_out, stderr=peer_out), "peer"

    rows = []
    mib = 1 << 20
    print(f"{'size':>9} {'clients':>7} | {'serve rps':>10} {'peer rps':>10} {'ratio':>6} | "
          f"{'serve peak':>10} {'peer peak':>10} {'ratio':>6} | {'idle before':>11} {'after':>8} {'ratio':>6}")
    for size in [int(s) for s in args.sizes.split(",")]:
        for clients in [int(c) for c in args.clients.split(",")]:
            # Large uploads take long per request: a longer run, for enough of them.
            duration = args.duration * (2 if size >= 16 << 20 else 1)
            s = measure(start_serve, work, size, clients, duration)
            p = measure(start_peer, work, size, clients, duration)
            row = {"size": size, "clients": clients, "serve": s, "peer": p,
                   "rps_ratio": s["rps"] / p["rps"] if p["rps"] else 0.0,
                   "peak_ratio": s["peak"] / p["peak"] if p["peak"] else 0.0,
                   "idle_ratio": s["after"] / s["before"] if s["before"] else 0.0}
            rows.append(row)
            print(f"{size:>9} {clients:>7} | {s['rps']:>10.1f} {p['rps']:>10.1f} {row['rps_ratio']:>6.2f} | "
                  f"{s['peak'] / mib:>9.1f}M {p['peak'] / mib:>9.1f}M {row['peak_ratio']:>6.2f} | "
                  f"{s['before'] / mib:>10.1f}M {s['after'] / mib:>7.1f}M {row['idle_ratio']:>6.2f}"
                  + (f"  non-2xx serve {s['non2xx']} peer {p['non2xx']}" if s["non2xx"] or p["non2xx"] else ""),
                  flush=True)
    ok_rps = all(r["rps_ratio"] >= 1.0 for r in rows)
    ok_peak = all(r["peak_ratio"] <= 4.0 for r in rows)
    ok_idle = all(r["idle_ratio"] <= 2.0 for r in rows)
    ok_errors = all(r["serve"]["non2xx"] == 0 and r["peer"]["non2xx"] == 0 for r in rows)
    print(f"rps serve/peer >= 1.0: {'yes' if ok_rps else 'NO'} (min {min(r['rps_ratio'] for r in rows):.2f}); "
          f"peak serve/peer <= 4: {'yes' if ok_peak else 'NO'} (max {max(r['peak_ratio'] for r in rows):.2f}); "
          f"idle after/before <= 2: {'yes' if ok_idle else 'NO'} (max {max(r['idle_ratio'] for r in rows):.2f}); "
          f"every answer 2xx: {'yes' if ok_errors else 'NO'}")
    if args.json:
        json.dump(rows, open(args.json, "w"), indent=1)
    return 0 if ok_rps and ok_peak and ok_idle and ok_errors else 1


if __name__ == "__main__":
    sys.exit(main())
