#!/usr/bin/env python3
"""HTTPS through Squid's ssl_bump: curl with the gateway's CA, a site spliced (never
decrypted), and headless Chromium uploading from a page's file form with the CA in its NSS
database."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import gwharness as h

NAMES = ["files.example.com", "passthrough.example.com"]


def make_site_certificate(folder):
    """A CA of the test's own and a certificate for the origin's names signed by it."""
    ca_key, ca = os.path.join(folder, "upstream-ca.key"), os.path.join(folder, "upstream-ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("site.key", "site.csr", "site.pem"))
    ext = os.path.join(folder, "site.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=" + ",".join("DNS:" + n for n in NAMES) + "\n")
    run = lambda *a: subprocess.run(["openssl"] + list(a), check=True, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=60)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=hixgate test upstream CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
        "-keyout", ca_key, "-out", ca)
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=files.example.com", "-keyout", key, "-out", csr)
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
        "-extfile", ext, "-out", cert)
    return ca, cert, key


class Https(h.GatewayCase):
    @classmethod
    def setUpClass(cls):
        hosts = cls.make_work(*NAMES)
        os.chmod(cls.work, 0o755)
        cls.upstream_ca, cert, key = make_site_certificate(cls.work)
        no_bump = os.path.join(cls.work, "no-bump.txt")
        with open(no_bump, "w") as f:
            f.write("passthrough.example.com\n")
        cls.origin = cls.start_origin(tls=(cert, key))
        cls.start_gateway("--hosts", hosts, "--tls-ca", cls.upstream_ca, "--no-bump", no_bump)

    def url(self, host, path):
        return "https://%s:%d%s" % (host, self.origin.port, path)

    def test_curl_through_the_bump(self):
        content_type, good = h.multipart([("file", "notes.txt", h.HARMLESS)])
        _, bad = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE)])
        for marker, body, expected in (("tls-ok", good, 200), ("tls-bad", bad, 403)):
            with self.subTest(marker):
                code, page, _ = h.curl(self.gw.proxy, self.url("files.example.com", "/upload?case=" + marker),
                                       "--cacert", self.gw.ca, "-H", "Content-Type: " + content_type,
                                       body=body, folder=self.work)
                self.assertEqual(code, expected, page[:300])
                got = self.origin.received(marker)
                if expected == 200:
                    self.assertEqual([(r["length"], r["sha256"]) for r in got], [(len(body), h.sha256(body))])
                else:
                    self.assertIn(h.MESSAGE.encode(), page)
                    self.assertEqual(got, [])

    def test_spliced_site_keeps_its_own_certificate(self):
        # Not decrypted: the client sees the site's own certificate, not one of the gateway's.
        code, page, _ = h.curl(self.gw.proxy, self.url("passthrough.example.com", "/get?case=spliced"),
                               "--cacert", self.upstream_ca, folder=self.work)
        self.assertEqual(code, 200, page[:300])
        self.assertEqual(len(self.origin.received("case=spliced")), 1)
        code, _, _ = h.curl(self.gw.proxy, self.url("files.example.com", "/get?case=bumped"),
                            "--cacert", self.upstream_ca, folder=self.work)
        self.assertEqual(code, 0)  # a bumped site's certificate comes from the gateway's CA

    @unittest.skipUnless(shutil.which(os.environ.get("HIX_CHROMIUM", "chromium")) and shutil.which("certutil"),
                         "chromium or certutil not installed")
    def test_chromium_file_form(self):
        home = tempfile.mkdtemp(prefix="chromium-", dir=self.work)
        nssdb = os.path.join(home, ".pki", "nssdb")
        os.makedirs(nssdb)
        subprocess.run(["certutil", "-d", "sql:" + nssdb, "-N", "--empty-password"], check=True, timeout=30)
        subprocess.run(["certutil", "-d", "sql:" + nssdb, "-A", "-t", "C,,", "-n", "hixgate", "-i", self.gw.ca],
                       check=True, timeout=30)
        for marker, name, data, expected in (("chromium-ok", "notes.txt", h.HARMLESS, "stored"),
                                             ("chromium-bad", "payroll-2026.csv", h.SENSITIVE, h.MESSAGE)):
            with self.subTest(marker):
                path = os.path.join(home, name)
                with open(path, "wb") as f:
                    f.write(data)
                with DevTools(home, self.gw.proxy) as browser:
                    text = browser.upload_from_form(
                        self.url("files.example.com", "/form?case=" + marker),
                        self.url("files.example.com", "/upload?case=" + marker), path)
                self.assertIn(expected, text)
                posted = [r for r in self.origin.received("case=" + marker) if r["method"] == "POST"]
                self.assertEqual(len(posted), 1 if expected == "stored" else 0)


class DevTools:
    """Headless Chromium driven over --remote-debugging-pipe (fd 3 in, fd 4 out)."""

    def __init__(self, home, proxy):
        self.home, self.proxy, self.next_id, self.session = home, proxy, 0, None

    def __enter__(self):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire():
            # Out of the way first: the pipes themselves may be fds 3 and 4.
            import fcntl
            r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3)
            os.dup2(w, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        args = [os.environ.get("HIX_CHROMIUM", "chromium"), "--headless=new", "--remote-debugging-pipe",
                "--proxy-server=http://" + self.proxy, "--user-data-dir=" + os.path.join(self.home, "profile"),
                "--no-first-run", "--disable-gpu", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-default-browser-check", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        # Its own temporary files (org.chromium.Chromium.*) go with the test's folder.
        env = dict(os.environ, HOME=self.home, TMPDIR=self.home)
        with open(os.path.join(self.home, "chromium.log"), "ab") as log:
            self.process = subprocess.Popen(args, preexec_fn=wire, close_fds=False, env=env,
                                            stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.events = []
        return self

    def __exit__(self, *exc):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
        os.close(self.to_browser)
        os.close(self.from_browser)

    def read_message(self, deadline):
        import select
        while b"\0" not in self.buffer:
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError("Chromium did not answer")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise EOFError("Chromium closed its pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            answer = self.read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, timeout=30):
        deadline = time.time() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            self.events.append(self.read_message(deadline))

    def upload_from_form(self, form_url, action_url, path):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Page.navigate", {"url": form_url})
        self.wait_event("Page.loadEventFired")
        root = self.call("DOM.getDocument")["root"]["nodeId"]
        node = self.call("DOM.querySelector", {"nodeId": root, "selector": "#file"})["nodeId"]
        self.call("DOM.setFileInputFiles", {"nodeId": node, "files": [path]})
        self.call("Runtime.evaluate", {"expression": "document.forms[0].action = %s; document.forms[0].submit()"
                                       % json.dumps(action_url)})
        self.wait_event("Page.loadEventFired")
        result = self.call("Runtime.evaluate", {"expression": "document.body ? document.body.innerText : ''"})
        return result["result"].get("value", "")


if __name__ == "__main__":
    h.main()
