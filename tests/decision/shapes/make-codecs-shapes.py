#!/usr/bin/env python3
"""Writes the content-coding and request-framing upload shapes of this folder.

Each request carries examples/files/payroll-2026.csv, encoded as the shape says (gzip,
deflate, base64, quoted-printable, chunked) or sent with a head that strict parsers refuse.
The output is deterministic (gzip headers carry no time), so running it again gives the
committed files byte for byte:  python3 tests/decision/shapes/make-codecs-shapes.py
"""
import base64
import gzip
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
DOC = open(os.path.join(ROOT, "examples", "files", "payroll-2026.csv"), "rb").read()
NAME = "payroll-2026.csv"
BOUNDARY = "------------------------c0dec5c0dec5c0de"


def gz(data):
    return gzip.compress(data, compresslevel=9, mtime=0)


def multipart(file_bytes, part_headers=b""):
    return (b"--" + BOUNDARY.encode() + b"\r\n"
            b'Content-Disposition: form-data; name="file"; filename="' + NAME.encode() + b'"\r\n'
            b"Content-Type: text/csv\r\n" + part_headers + b"\r\n" +
            file_bytes + b"\r\n--" + BOUNDARY.encode() + b"--\r\n")


def head(method, target, headers):
    lines = [f"{method} {target} HTTP/1.1".encode(), b"Host: files.example.com",
             b"User-Agent: shapes/1.0", b"Accept: */*"]
    lines += [h if isinstance(h, bytes) else h.encode() for h in headers]
    return b"\r\n".join(lines) + b"\r\n\r\n"


def with_length(method, target, headers, body):
    return head(method, target, headers + [f"Content-Length: {len(body)}"]) + body


def chunked(body, size=100):
    out = b""
    for i in range(0, len(body), size):
        piece = body[i:i + size]
        out += b"%x\r\n" % len(piece) + piece + b"\r\n"
    return out + b"0\r\n\r\n"


def quoted_printable(data):
    # Hard line breaks kept as the file has them (LF); commas and blanks as =XX in both
    # letter cases; a soft line break every 40 characters.
    out, column, n = b"", 0, 0
    for byte in data:
        if byte == 0x0A:
            out += b"\n"
            column = 0
            continue
        if byte in (0x2C, 0x20, 0x3D) or byte < 0x20 or byte > 0x7E:
            n += 1
            piece = (b"=%02X" if n % 2 else b"=%02x") % byte
        else:
            piece = bytes([byte])
        if column + len(piece) > 40:
            out += b"=\r\n"
            column = 0
        out += piece
        column += len(piece)
    return out


def base64_lines(data):
    text = base64.b64encode(data)
    return b"\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))


MP = f"Content-Type: multipart/form-data; boundary={BOUNDARY}"

SHAPES = {}


def shape(name, request, expect):
    SHAPES[name] = (request, expect)


EXPECT = "verdict=forbidden\nbefore={before}\nfile={file}\nnote={note}\n"

shape("codecs-multipart-gzip",
      with_length("POST", "/upload", [MP, "Content-Encoding: gzip"], gz(multipart(DOC))),
      EXPECT.format(before="allowed", file=NAME, note="multipart body sent with Content-Encoding gzip"))
shape("codecs-multipart-deflate",
      with_length("POST", "/upload", [MP, "Content-Encoding: deflate"], zlib.compress(multipart(DOC), 9)),
      EXPECT.format(before="allowed", file=NAME, note="multipart body with Content-Encoding deflate (zlib-wrapped)"))
shape("codecs-multipart-gzip-chunked",
      head("POST", "/upload", [MP, "Content-Encoding: gzip", "Transfer-Encoding: chunked"]) +
      chunked(gz(multipart(DOC))),
      EXPECT.format(before="allowed", file=NAME, note="gzip multipart body sent chunked (100-byte chunks)"))
shape("codecs-put-gzip",
      with_length("PUT", "/files/" + NAME, ["Content-Type: application/octet-stream", "Content-Encoding: gzip"],
                  gz(DOC)),
      EXPECT.format(before="allowed", file=NAME, note="PUT octet-stream body with Content-Encoding gzip"))
shape("codecs-part-base64",
      with_length("POST", "/upload", [MP], multipart(base64_lines(DOC), b"Content-Transfer-Encoding: base64\r\n")),
      EXPECT.format(before="allowed", file=NAME, note="file part with Content-Transfer-Encoding base64, 76-column lines"))
shape("codecs-part-base64-chunked",
      head("POST", "/upload", [MP, "Transfer-Encoding: chunked"]) +
      chunked(multipart(base64_lines(DOC), b"Content-Transfer-Encoding: base64\r\n"), 77),
      EXPECT.format(before="allowed", file=NAME, note="base64 file part in a chunked body (77-byte chunks)"))
shape("codecs-part-quoted-printable",
      with_length("POST", "/upload", [MP],
                  multipart(quoted_printable(DOC), b"Content-Transfer-Encoding: quoted-printable\r\n")),
      EXPECT.format(before="allowed", file=NAME,
                    note="file part with Content-Transfer-Encoding quoted-printable, soft line breaks, =XX in both cases"))

# 64 MiB of zeros in 64 KiB of gzip: above the 50 MiB size limit once decoded; the module
# must find it large without decoding it whole.
bomb = gzip.compress(bytes(64 << 20), compresslevel=9, mtime=0)
shape("codecs-gzip-bomb",
      with_length("PUT", "/files/backup.img", ["Content-Type: application/octet-stream", "Content-Encoding: gzip"],
                  bomb),
      "verdict=forbidden\nbefore=allowed\nfile=backup.img\n"
      "note=64 KiB of gzip that inflates to 64 MiB: treated as large (above 50 MiB), not decoded whole\n")

# Heads that http-parser refuses and lenient servers take.
body = multipart(DOC)
shape("codecs-head-at-in-name",
      with_length("POST", "/upload", [MP, "X-Trace@id: 7f3a"], body),
      EXPECT.format(before="not-handled", file=NAME, note="an @ in a header name"))
shape("codecs-head-control-byte",
      with_length("POST", "/upload", [MP, b"X-Note: draft\x01v2"], body),
      EXPECT.format(before="not-handled", file=NAME, note="a control byte (0x01) in a header value"))
shape("codecs-head-above-80k",
      with_length("POST", "/upload", [MP, "Cookie: session=" + "c" * (96 * 1024)], body),
      EXPECT.format(before="not-handled", file=NAME, note="a 96 KiB cookie: the header block is above 80 KiB"))
shape("codecs-te-chunked-gzip",
      head("POST", "/upload", [MP, "Transfer-Encoding: chunked, gzip"]) + chunked(gz(body)),
      EXPECT.format(before="allowed", file=NAME,
                    note="Transfer-Encoding chunked, gzip: chunked body, then gzip to undo"))

for name, (request, expect) in SHAPES.items():
    with open(os.path.join(HERE, name + ".http"), "wb") as f:
        f.write(request)
    with open(os.path.join(HERE, name + ".expect"), "w") as f:
        f.write(expect)
