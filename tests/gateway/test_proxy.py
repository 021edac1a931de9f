#!/usr/bin/env python3
"""curl (and a plain HTTP client) through Squid to the upload control's ICAP service."""
import concurrent.futures
import http.client
import os
import signal
import time
import unittest

import gwharness as h

BOUND = 6 * 1024 * 1024  # the gateway's hixgate.MaxBodySize in this test
# The service's hixgate.BodyMemory here: a body whose room does not fit goes into a c-icap
# cached file (memory up to MaxMemObject, 4 MiB, then c-icap's temporary folder).
MEMORY = 4 * 1024 * 1024


class Proxy(h.GatewayCase):
    @classmethod
    def setUpClass(cls):
        hosts = cls.make_work("intranet.example.com", "files.example.com")
        cls.origin = cls.start_origin()
        # A white-listed destination: an address pattern, matched against the address the
        # service resolves for the request's host.
        cls.intranet = cls.start_origin(address="127.0.0.2")
        cls.start_gateway("--max-body", str(BOUND), "--body-memory", str(MEMORY), "--hosts", hosts)
        try:
            config = cls.gw.policy()
            config["settings"]["client_management"]["net_protection.web_upload.white_list.list"].append(
                {"url": "127.0.0.2", "type": ""})
            cls.gw.set_policy(config)
        except Exception:
            cls.tearDownClass()
            raise

    def url(self, marker, host="files.example.com"):
        port = self.intranet.port if host == self.intranet.address else self.origin.port
        return "http://%s:%d/upload?case=%s" % (host, port, marker)

    def send(self, marker, *args, body=None, host="files.example.com"):
        return h.curl(self.gw.proxy, self.url(marker, host), *args, body=body, folder=self.work)

    def assertRefused(self, marker, code, page, text=h.MESSAGE):
        self.assertEqual(code, 403, page[:300])
        self.assertIn(text.encode(), page)
        self.assertEqual(self.origin.received(marker), [], "a refused upload reached the origin")

    def assertPassed(self, marker, code, page, body, origin=None):
        self.assertEqual(code, 200, page[:300])
        got = (origin or self.origin).received(marker)
        self.assertEqual(len(got), 1)
        self.assertEqual((got[0]["length"], got[0]["sha256"]), (len(body), h.sha256(body)))

    def test_uploads(self):
        large = h.random_bytes(3 * 1024 * 1024, 1)
        small_type, small_ok = h.multipart([("note", None, b"hello"), ("file", "notes.txt", h.HARMLESS)])
        _, small_bad = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE)])
        _, large_ok = h.multipart([("file", "video.bin", large), ("file2", "notes.txt", h.HARMLESS)])
        _, large_bad = h.multipart([("file", "video.bin", large), ("file2", "payroll-2026.csv", h.SENSITIVE)])
        # Above the body memory: held in c-icap's spill file and sent back from there. The
        # chunked large upload (no declared length) outgrows its room on the way and moves
        # into a cached file that stays in memory.
        _, spilled_ok = h.multipart([("file", "video.bin", h.random_bytes(MEMORY + 512 * 1024, 3))])
        _, above_bound = h.multipart([("file", "big.bin", h.random_bytes(BOUND + 4096, 2))])
        form = ["-H", "Content-Type: " + small_type]
        chunked = form + ["-H", "Transfer-Encoding: chunked"]
        octet = ["-H", "Content-Type: application/octet-stream", "-X", "PUT"]
        # (marker, curl options, body, host, passes)
        cases = [
            ("multipart-small", form, small_ok, "files.example.com", True),
            ("multipart-small-sensitive", form, small_bad, "files.example.com", False),
            ("multipart-large", form, large_ok, "files.example.com", True),
            ("multipart-large-sensitive-second", form, large_bad, "files.example.com", False),
            ("chunked-large", chunked, large_ok, "files.example.com", True),
            ("chunked-large-sensitive-second", chunked, large_bad, "files.example.com", False),
            ("multipart-spilled", form, spilled_ok, "files.example.com", True),
            ("put", octet, h.HARMLESS, "files.example.com", True),
            ("put-sensitive", octet, h.SENSITIVE, "files.example.com", False),
        ]
        for marker, options, body, host, passes in cases:
            with self.subTest(marker):
                code, page, _ = self.send(marker, *options, body=body, host=host)
                if passes:
                    self.assertPassed(marker, code, page, body)
                else:
                    self.assertRefused(marker, code, page)
        with self.subTest("white-listed"):
            code, page, _ = self.send("white-listed", *form, body=small_bad, host="127.0.0.2")
            self.assertPassed("white-listed", code, page, small_bad, self.intranet)
        with self.subTest("above-bound"):
            code, page, _ = self.send("above-bound", *form, body=above_bound)
            self.assertRefused("above-bound", code, page, "larger than the gateway inspects")

    def test_get_passes(self):
        code, page, _ = h.curl(self.gw.proxy, "http://files.example.com:%d/get?case=get" % self.origin.port)
        self.assertEqual(code, 200)
        self.assertEqual(len(self.origin.received("case=get")), 1)

    def test_expect_continue_does_not_stall(self):
        _, body = h.multipart([("file", "notes.txt", h.HARMLESS), ("pad", None, b"x" * 200000)])
        content_type, _ = h.multipart([])
        code, page, seconds = self.send("expect", "-H", "Content-Type: " + content_type,
                                        "-H", "Expect: 100-continue", body=body)
        self.assertPassed("expect", code, page, body)
        self.assertLess(seconds, 0.5)

    def test_parallel_clients(self):
        content_type, good = h.multipart([("file", "notes.txt", h.HARMLESS)])
        _, bad = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE)])
        host, port = self.gw.proxy.split(":")

        def client(n):
            wrong = []
            for i in range(20):
                sensitive = (n + i) % 3 == 0
                target = "http://files.example.com:%d/upload?case=par-%d-%d" % (self.origin.port, n, i)
                connection = http.client.HTTPConnection(host, int(port), timeout=30)
                try:
                    connection.request("POST", target, body=bad if sensitive else good,
                                       headers={"Content-Type": content_type})
                    answer = connection.getresponse()
                    page = answer.read()
                    status = answer.status
                except OSError as e:
                    status, page = str(e), b""
                finally:
                    connection.close()
                expected = 403 if sensitive else 200
                if status != expected or (sensitive and h.MESSAGE.encode() not in page):
                    wrong.append((n, i, status))
            return wrong

        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            wrong = [w for ws in pool.map(client, range(16)) for w in ws]
        self.assertEqual(wrong, [])
        passed = [r for r in self.origin.records() if "case=par-" in r["target"]]
        self.assertEqual(len(passed), sum(1 for n in range(16) for i in range(20) if (n + i) % 3))

    def test_options_announce_the_service(self):
        o = h.options(self.gw.icap_port)
        self.assertIn("200", o["status"])
        self.assertEqual(o.get("Allow"), "204")
        self.assertEqual(o.get("Transfer-Preview"), "*")
        self.assertEqual(o.get("X-Include"), "X-Client-IP")
        self.assertTrue(o.get("Preview", "").isdigit())
        self.assertTrue(o.get("Max-Connections", "").isdigit())
        self.assertIn("hx-", o.get("ISTag", ""))

    def test_malformed_icap_refused_without_crash(self):
        port = self.gw.icap_port
        children = self.gw.icap_children()
        head = (b"POST http://files.example.com/upload HTTP/1.1\r\nHost: files.example.com\r\n"
                b"Content-Type: application/octet-stream\r\n\r\n")
        svc = b"REQMOD icap://127.0.0.1/hixgate ICAP/1.0\r\nHost: 127.0.0.1\r\n"
        # (name, bytes, c-icap itself loses the child)
        cases = [
            ("over-long chunk size", svc + b"Encapsulated: req-hdr=0, req-body=%d\r\n\r\n" % len(head)
             + head + b"fffffffffffffffffffffffff\r\n" + b"A" * 100 + b"\r\n0\r\n\r\n", False),
            ("chunk longer than sent", svc + b"Encapsulated: req-hdr=0, req-body=%d\r\n\r\n" % len(head)
             + head + b"1000\r\n" + b"A" * 100, False),
            ("bad Encapsulated", svc + b"Encapsulated: req-hdr=zz, req-body=-5\r\n\r\n" + head, False),
            ("Encapsulated past the head", svc + b"Encapsulated: req-hdr=0, req-body=99999\r\n\r\n" + head, False),
            ("no Encapsulated", svc + b"\r\n" + head, False),
            ("garbage request line", svc + b"Encapsulated: req-hdr=0, null-body=12\r\n\r\nGARBAGE\r\n\r\n",
             False),
            ("head without request line", svc + b"Encapsulated: req-hdr=0, null-body=15\r\n\r\nHost: a.example\r\n\r\n",
             False),
            ("not ICAP", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 200, False),
            # c-icap 0.5.10 itself (its echo service as well) loses the child when a 2 GiB
            # chunk is announced and the connection ends: the main process starts another.
            ("2 GiB chunk, then the end", svc + b"Encapsulated: req-hdr=0, req-body=%d\r\n\r\n" % len(head)
             + head + b"7fffffff\r\n" + b"A" * 100, True),
        ]
        for name, data, cicap_crashes in cases:
            with self.subTest(name):
                answer = h.icap_exchange(port, data, timeout=3)
                status = answer.split(b"\r\n", 1)[0]
                # Refused: an ICAP error, a refusal page, or the connection closed.
                self.assertFalse(status.startswith(b"ICAP/1.0 204"), status)
                if b"200" in status:
                    self.assertIn(b"403", answer, answer[:300])
                if not cicap_crashes:
                    self.assertEqual(self.gw.icap_children(), children, "a c-icap child died")
        # Whatever happened, the service decides again.
        deadline = time.time() + 15
        while "200" not in h.options(port).get("status", "") and time.time() < deadline:
            time.sleep(0.1)
        _, bad = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE)])
        content_type, _ = h.multipart([])
        code, page, _ = self.send("after-malformed", "-H", "Content-Type: " + content_type, body=bad)
        self.assertRefused("after-malformed", code, page)

    def test_policy_reload(self):
        key = "net_protection.web_upload.message"
        config = self.gw.policy()
        _, bad = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE)])
        content_type, _ = h.multipart([])
        old = config["settings"]["client_management"][key]
        try:
            config["settings"]["client_management"][key] = " stays inside."
            self.gw.set_policy(config)  # hixgate:reload; the ISTag changes with it
            code, page, _ = self.send("reloaded", "-H", "Content-Type: " + content_type, body=bad)
            self.assertRefused("reloaded", code, page, "payroll-2026.csv stays inside.")
            # c-icap's own reconfigure (SIGHUP): new children read the file anew.
            config["settings"]["client_management"][key] = " stays home."
            before = h.options(self.gw.icap_port)["ISTag"]
            self.gw.set_policy(config, notify=False)
            os.kill(self.gw.pid("ICAP_PID_1"), signal.SIGHUP)
            deadline = time.time() + 15
            while h.options(self.gw.icap_port).get("ISTag") in (before, None):
                self.assertLess(time.time(), deadline, "reconfigure did not take the new policy")
                time.sleep(0.1)
            # The old child may still answer a request it holds the connection of; every
            # answer is a refusal, and the new policy is in force within seconds.
            deadline = time.time() + 15
            while True:
                code, page, _ = self.send("reconfigured", "-H", "Content-Type: " + content_type, body=bad)
                self.assertRefused("reconfigured", code, page, "payroll-2026.csv stays")
                if b"payroll-2026.csv stays home." in page:
                    break
                self.assertLess(time.time(), deadline, "the old policy stayed after reconfigure")
                time.sleep(0.2)
        finally:
            config["settings"]["client_management"][key] = old
            self.gw.set_policy(config)


if __name__ == "__main__":
    h.main()
