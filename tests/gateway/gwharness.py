"""What the gateway tests share: a gateway (Squid and c-icap with the upload control,
started unprivileged by examples/gateway/start-gateway.sh on free loopback ports), the
recording origin server, curl through the proxy, raw ICAP exchanges, upload bodies.

Every daemon is stopped when the test class ends, whatever happened; every wait is bounded.
"""
import hashlib
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = os.environ.get("HIX_BIN", os.path.join(ROOT, "build-native", "bin"))
START = os.path.join(ROOT, "examples", "gateway", "start-gateway.sh")
STOP = os.path.join(ROOT, "examples", "gateway", "stop-gateway.sh")


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


SENSITIVE = read(os.path.join(ROOT, "examples", "files", "payroll-2026.csv"))
HARMLESS = read(os.path.join(ROOT, "examples", "files", "notes.txt"))
MESSAGE = "is blocked by company policy."


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def multipart(parts, boundary="----hixgateBoundary7MA4YWxk"):
    """parts: (field, file name or None, bytes). Returns (content type, body)."""
    out = []
    for field, name, data in parts:
        out.append(b"--" + boundary.encode() + b"\r\n")
        if name is None:
            out.append(b'Content-Disposition: form-data; name="%s"\r\n\r\n' % field.encode())
        else:
            out.append(b'Content-Disposition: form-data; name="%s"; filename="%s"\r\n'
                       b"Content-Type: application/octet-stream\r\n\r\n" % (field.encode(), name.encode()))
        out.append(data + b"\r\n")
    out.append(b"--" + boundary.encode() + b"--\r\n")
    return "multipart/form-data; boundary=" + boundary, b"".join(out)


class Origin:
    """tests/gateway/origin.py in a process of its own."""

    def __init__(self, folder, tls=None, address="127.0.0.1"):
        self.address = address
        self.record = os.path.join(folder, "origin-%s.jsonl" % address)
        port_file = os.path.join(folder, "origin-%s.port" % address)
        args = [sys.executable, os.path.join(os.path.dirname(__file__), "origin.py"),
                "--port-file", port_file, "--record", self.record, "--address", address]
        if tls:
            args += ["--tls", tls[0], tls[1]]
        # The server ends when its standard input closes: with this process, however it ends.
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, start_new_session=True)
        deadline = time.time() + 10
        while not os.path.exists(port_file):
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("the origin server did not start")
            time.sleep(0.05)
        self.port = int(read(port_file, "r"))

    def records(self):
        if not os.path.exists(self.record):
            return []
        return [json.loads(line) for line in read(self.record, "r").splitlines() if line.strip()]

    def received(self, marker):
        return [r for r in self.records() if marker in r["target"]]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)


class Gateway:
    """A gateway folder laid out and started by the shipped start command."""

    def __init__(self, *options):
        self.folder = tempfile.mkdtemp(prefix="hixgate-")
        # A watchdog in a session of its own stops the daemons once this process is gone,
        # even when it is killed.
        self.watchdog = subprocess.Popen(
            [sys.executable, "-c", "import subprocess, sys; sys.stdin.read(); "
             "subprocess.run([sys.argv[1], sys.argv[2]], timeout=60)", STOP, self.folder],
            stdin=subprocess.PIPE, start_new_session=True)
        result = subprocess.run([START, "--bin", BIN, "--dir", self.folder, "--proxy-port", "0",
                                 "--icap-port", "0"] + list(options),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=90)
        self.env = self.read_env()
        if result.returncode != 0:
            self.stop()
            raise RuntimeError("the gateway did not start:\n" + result.stdout.decode(errors="replace")
                               + self.logs())
        self.proxy = "127.0.0.1:%s" % self.env["PROXY_PORT"]
        self.icap_port = int(self.env["ICAP_PORT"])
        self.ca = os.path.join(self.folder, "squid", "ca.pem")
        self.host_config = os.path.join(self.folder, "host", "host-config.json")

    def read_env(self):
        env = {}
        path = os.path.join(self.folder, "ports.env")
        if os.path.exists(path):
            for line in read(path, "r").splitlines():
                if "=" in line:
                    key, value = line.strip().split("=", 1)
                    env[key] = value  # a daemon started again: its last pid wins
        return env

    def pid(self, name):
        self.env = self.read_env()
        return int(self.env[name]) if self.env.get(name) else None

    def start_again(self, what):
        subprocess.run([START, "--dir", self.folder, "--start-only", what], check=True, timeout=60,
                       stdout=subprocess.DEVNULL)
        self.env = self.read_env()

    def kill(self, name, sig=signal.SIGTERM):
        pid = self.pid(name)
        os.kill(pid, sig)
        deadline = time.time() + 10
        while time.time() < deadline and alive(pid):
            time.sleep(0.05)

    def icap_children(self, k=1):
        main = self.pid("ICAP_PID_%d" % k)
        out = subprocess.run(["pgrep", "-P", str(main)], stdout=subprocess.PIPE).stdout.split()
        return [int(p) for p in out]

    def command(self, text, k=1):
        """A c-icap control command through the instance's command socket (a FIFO)."""
        ctl = os.path.join(self.folder, "c-icap-%d" % k, "c-icap.ctl")
        fd = os.open(ctl, os.O_WRONLY | os.O_NONBLOCK)
        try:
            os.write(fd, text.encode())
        finally:
            os.close(fd)

    def policy(self):
        return json.loads(read(self.host_config, "r"))

    def set_policy(self, config, timeout=10, notify=True):
        """Replaces the host configuration (atomically, as an administrator's tool must) and
        has every instance reload it; waits until the ISTag shows the new policy."""
        before = [options(int(self.env["ICAP_PORT_%d" % k])).get("ISTag") for k in self.instances()]
        tmp = self.host_config + ".new"
        with open(tmp, "w") as f:
            json.dump(config, f, indent=2)
        os.chmod(tmp, 0o644)
        os.replace(tmp, self.host_config)
        if not notify:
            return
        for n, k in enumerate(self.instances()):
            self.command("hixgate:reload", k)
            deadline = time.time() + timeout
            while options(int(self.env["ICAP_PORT_%d" % k])).get("ISTag") in (before[n], None):
                if time.time() > deadline:
                    raise AssertionError("instance %d did not take the new policy" % k)
                time.sleep(0.05)

    def instances(self):
        return [int(key[len("ICAP_PORT_"):]) for key in self.env if key.startswith("ICAP_PORT_")]

    def logs(self):
        out = []
        for sub in sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []:
            for name in ("server.log", "stdout.log", "cache.log"):
                path = os.path.join(self.folder, sub, name)
                if os.path.exists(path):
                    text = read(path).decode(errors="replace")
                    out.append("--- %s/%s\n%s" % (sub, name, text[-3000:]))
        return "\n".join(out)

    def stop(self):
        subprocess.run([STOP, self.folder], timeout=60)
        self.watchdog.stdin.close()
        self.watchdog.wait(70)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class GatewayCase(unittest.TestCase):
    """A test class with a work folder of its own, the origins and the gateway it starts in
    setUpClass; after its last test (or a failed start) all are stopped and removed."""

    @classmethod
    def make_work(cls, *names):
        """The work folder, and in it a hosts file naming `names` at 127.0.0.1: its path."""
        cls.work = tempfile.mkdtemp(prefix="hixgate-test-")
        cls.origins = []
        hosts = os.path.join(cls.work, "hosts")
        with open(hosts, "w") as f:
            f.write(" ".join(("127.0.0.1", "localhost") + names) + "\n")
        return hosts

    @classmethod
    def start_origin(cls, **options):
        origin = Origin(cls.work, **options)
        cls.origins.append(origin)
        return origin

    @classmethod
    def start_gateway(cls, *options):
        try:
            cls.gw = Gateway(*options)
        except Exception:
            cls.tearDownClass()
            raise
        return cls.gw

    @classmethod
    def tearDownClass(cls):
        gateway = cls.__dict__.get("gw")
        if gateway:
            gateway.stop()
            gateway.remove()
        for origin in cls.__dict__.get("origins", []):
            origin.stop()
        if "work" in cls.__dict__:
            shutil.rmtree(cls.work, ignore_errors=True)


def alive(pid):
    """True while the process runs (a zombie no longer counts)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def curl(proxy, url, *args, body=None, timeout=60, folder=None):
    """curl through the proxy. Returns (status, answer bytes, seconds)."""
    folder = folder or tempfile.gettempdir()
    out = tempfile.NamedTemporaryFile(dir=folder, delete=False)
    out.close()
    command = ["curl", "-s", "-o", out.name, "-w", "%{http_code} %{time_total}", "--max-time", str(timeout)]
    if proxy:
        command += ["-x", proxy]
    data_file = None
    if body is not None:
        data_file = tempfile.NamedTemporaryFile(dir=folder, delete=False)
        data_file.write(body)
        data_file.close()
        command += ["--data-binary", "@" + data_file.name]
    command += list(args) + [url]
    result = subprocess.run(command, stdout=subprocess.PIPE, timeout=timeout + 10)
    answer = read(out.name)
    os.unlink(out.name)
    if data_file:
        os.unlink(data_file.name)
    code, seconds = result.stdout.decode().split()
    return int(code), answer, float(seconds)


def icap_exchange(port, data, timeout=5):
    """Sends raw bytes to the ICAP port; answers what came back until close or timeout."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        try:
            s.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        chunks = []
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                break
            except ConnectionResetError:
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


def options(port, timeout=5):
    """The service's OPTIONS answer as a dict of headers (status under "status")."""
    answer = icap_exchange(port, b"OPTIONS icap://127.0.0.1:%d/hixgate ICAP/1.0\r\nHost: 127.0.0.1\r\n"
                                 b"Encapsulated: null-body=0\r\n\r\n" % port, timeout)
    lines = answer.decode(errors="replace").split("\r\n")
    headers = {"status": lines[0] if lines else ""}
    for line in lines[1:]:
        if ":" in line:
            k, v = line.split(":", 1)
            headers[k.strip()] = v.strip()
    return headers


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def main():
    unittest.main(verbosity=2)
