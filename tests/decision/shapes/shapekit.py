"""What the make-*-shapes.py scripts of this folder share: the sensitive document, request
and part builders, and the writer of NAME.http / NAME.expect pairs."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
DOC = open(os.path.join(ROOT, "examples", "files", "payroll-2026.csv"), "rb").read()
NAME = "payroll-2026.csv"


def head(method, target, headers):
    """A request head without its empty line: the request line, Host, User-Agent, headers."""
    lines = ["%s %s HTTP/1.1" % (method, target), "Host: files.example.com", "User-Agent: shapes/1.0"]
    lines += headers
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def with_length(method, target, headers, body):
    return head(method, target, headers + ["Content-Length: %d" % len(body)]) + b"\r\n" + body


def part(boundary, headers, data):
    return ("--" + boundary + "\r\n" + "\r\n".join(headers) + "\r\n\r\n").encode() + data + b"\r\n"


def close(boundary):
    return ("--" + boundary + "--\r\n").encode()


class Shapes:
    """Collects shapes and writes each as NAME.http (the request bytes) and NAME.expect."""

    def __init__(self):
        self.shapes = []

    def add(self, name, request, verdict, before, note, file=None, anomaly=None):
        self.shapes.append((name, request, verdict, before, note, file, anomaly))

    def write(self):
        for name, request, verdict, before, note, file, anomaly in self.shapes:
            with open(os.path.join(HERE, name + ".http"), "wb") as f:
                f.write(request)
            with open(os.path.join(HERE, name + ".expect"), "w", encoding="utf-8") as f:
                f.write("verdict=%s\nbefore=%s\n" % (verdict, before))
                if file is not None:
                    f.write("file=%s\n" % file)
                if anomaly is not None:
                    f.write("anomaly=%s\n" % anomaly)
                f.write("note=%s\n" % note)
