#!/usr/bin/env python3
"""The gateway when its parts fail: the service stopped and started again, a c-icap child
killed in the middle of a request, two services in a failover set with one stopped."""
import os
import signal
import subprocess
import threading
import time
import unittest

import gwharness as h


class Faults(h.GatewayCase):
    @classmethod
    def setUpClass(cls):
        hosts = cls.make_work("files.example.com")
        cls.origin = cls.start_origin()
        cls.content_type, cls.good = h.multipart([("file", "notes.txt", h.HARMLESS)])
        _, cls.bad = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE)])
        cls.start_gateway("--hosts", hosts, "--icap-services", "2")

    def upload(self, marker, body, *options):
        url = "http://files.example.com:%d/upload?case=%s" % (self.origin.port, marker)
        return h.curl(self.gw.proxy, url, "-H", "Content-Type: " + self.content_type, *options,
                      body=body, folder=self.work, timeout=30)

    def assertDecided(self, marker):
        """An allowed upload reaches the origin, a sensitive one gets the refusal page."""
        code, page, _ = self.upload(marker + "-ok", self.good)
        self.assertEqual(code, 200, page[:200])
        self.assertEqual(len(self.origin.received(marker + "-ok")), 1)
        code, page, _ = self.upload(marker + "-bad", self.bad)
        self.assertEqual(code, 403, page[:200])
        self.assertIn(h.MESSAGE.encode(), page)
        self.assertEqual(self.origin.received(marker + "-bad"), [])

    def wait_answering(self, k, seconds=20):
        port = int(self.gw.env["ICAP_PORT_%d" % k])
        deadline = time.time() + seconds
        while "200" not in h.options(port, timeout=2).get("status", ""):
            self.assertLess(time.time(), deadline, "c-icap %d does not answer" % k)
            time.sleep(0.1)

    def test_1_failover_then_all_stopped_then_back(self):
        self.assertDecided("both")
        self.gw.kill("ICAP_PID_1")
        self.assertDecided("one-of-two")
        self.assertDecided("one-of-two-again")
        self.gw.kill("ICAP_PID_2")
        code, page, _ = self.upload("none", self.good)
        self.assertEqual(code, 500, page[:200])
        self.assertEqual(self.origin.received("none"), [])
        self.gw.start_again("icap-1")
        self.gw.start_again("icap-2")
        self.wait_answering(1)
        self.wait_answering(2)
        # Squid finds the services back on its next requests.
        deadline = time.time() + 20
        while self.upload("probe", self.good)[0] != 200:
            self.assertLess(time.time(), deadline, "the gateway did not come back")
            time.sleep(0.2)
        self.assertDecided("back")

    def test_2_child_killed_mid_request(self):
        self.wait_answering(1)
        self.wait_answering(2)
        children = self.gw.icap_children(1) + self.gw.icap_children(2)
        self.assertTrue(children)
        # A sensitive upload, slowed down: whatever happens to the child, it never passes.
        _, slow = h.multipart([("file", "payroll-2026.csv", h.SENSITIVE),
                               ("pad", None, h.random_bytes(2 * 1024 * 1024, 5))])
        result = {}
        upload = threading.Thread(target=lambda: result.update(
            answer=self.upload("slow", slow, "--limit-rate", "1M")))
        upload.start()
        time.sleep(0.7)  # the body is on its way through Squid to a c-icap child
        for pid in children:
            os.kill(pid, signal.SIGKILL)
        upload.join(40)
        self.assertFalse(upload.is_alive())
        code = result["answer"][0]
        self.assertIn(code, (403, 500, 502, 503))
        self.assertEqual(self.origin.received("slow"), [])
        # The main processes start new children; the next uploads are decided.
        self.wait_answering(1)
        self.wait_answering(2)
        deadline = time.time() + 20
        while self.upload("probe2", self.good)[0] != 200:
            self.assertLess(time.time(), deadline, "no decision after the child was killed")
            time.sleep(0.2)
        for n in range(3):
            self.assertDecided("after-kill-%d" % n)


class NoModule(h.GatewayCase):
    """A service whose module cannot be loaded refuses everything, downloads included."""

    @classmethod
    def setUpClass(cls):
        cls.make_work()
        cls.origin = cls.start_origin()
        cls.start_gateway()

    def test_everything_refused(self):
        os.unlink(os.path.join(self.gw.folder, "lib", "libHixWebUploadFileCtrl.so"))
        self.gw.kill("ICAP_PID_1")
        self.gw.start_again("icap-1")
        content_type, good = h.multipart([("file", "notes.txt", h.HARMLESS)])
        for marker, options, body in (("nomod-upload", ["-H", "Content-Type: " + content_type], good),
                                      ("nomod-get", [], None)):
            with self.subTest(marker):
                url = "http://127.0.0.1:%d/upload?case=%s" % (self.origin.port, marker)
                code, page, _ = h.curl(self.gw.proxy, url, *options, body=body, folder=self.work)
                self.assertEqual(code, 403, page[:200])
                self.assertIn(b"not available", page)
                self.assertEqual(self.origin.received(marker), [])
        log = h.read(os.path.join(self.gw.folder, "c-icap-1", "server.log")).decode(errors="replace")
        self.assertIn("the module cannot be loaded, every request is refused", log)
        self.assertIn("hixgate: refused: the upload control is not loaded (client 127.0.0.1)", log)


if __name__ == "__main__":
    h.main()
