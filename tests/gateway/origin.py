#!/usr/bin/env python3
"""The gateway tests' origin server: records every request it receives.

    origin.py --port-file FILE --record FILE [--tls CERT KEY]

Each request (Content-Length or chunked body) is answered 200 with "stored <n> bytes"
and appended to the record file as one JSON line: method, target, headers, body length,
body SHA-256. Stops on SIGTERM.
"""
import argparse
import hashlib
import http.server
import json
import os
import signal
import socketserver
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            chunks = []
            while True:
                line = self.rfile.readline(1024)
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline(16)
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        body = self.read_body()
        record = {
            "method": self.command,
            "target": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "length": len(body),
            "sha256": hashlib.sha256(body).hexdigest(),
        }
        with self.server.record_lock:
            with open(self.server.record_file, "a") as f:
                f.write(json.dumps(record) + "\n")
        answer = ("stored %d bytes\n" % len(body)).encode()
        if self.command == "GET" and self.path.startswith("/form"):
            answer = (b"<!DOCTYPE html><html><body><form method=post action=/upload "
                      b"enctype=multipart/form-data><input type=file name=file id=file>"
                      b"<input type=submit id=go></form></body></html>")
        self.send_response(200)
        self.send_header("Content-Type", "text/html" if answer.startswith(b"<!") else "text/plain")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 256


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--address", default="127.0.0.1")
    args = parser.parse_args()
    server = Server((args.address, 0), Handler)
    server.record_file = args.record
    server.record_lock = threading.Lock()
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    signal.signal(signal.SIGTERM, lambda *a: threading.Thread(target=server.shutdown).start())
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    # Ends with the test that started it: when standard input closes.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
