#!/usr/bin/env python3
"""Writes the hand-made seeds of the upload fuzzer into tests/fuzz/corpus/ (seed-*).

Each seed is one control byte (run size for the multipart parser and decoders: 1 + b % 64;
parser settings variant: b // 64) followed by a captured request. The seeds reach what
random mutation finds late: large and deeply nested inputs, the webmail calls, every coding,
file-part counts above the bound, and the upload shapes of tests/decision/shapes.
"""
import base64
import gzip
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
SHAPES = os.path.join(HERE, "..", "decision", "shapes")
CRLF = b"\r\n"


def request(method, target, host, headers, body):
    head = [b"%s %s HTTP/1.1" % (method, target), b"Host: " + host]
    head += headers
    head.append(b"Content-Length: %d" % len(body))
    return CRLF.join(head) + CRLF + CRLF + body


def multipart(parts, boundary=b"xyz", preamble=b""):
    body = preamble
    for headers, data in parts:
        body += b"--" + boundary + CRLF + CRLF.join(headers) + CRLF + CRLF + data + CRLF
    return body + b"--" + boundary + b"--" + CRLF


def part(name, data, extra=()):
    return ([b'Content-Disposition: form-data; name="file"; filename="' + name + b'"'] + list(extra), data)


def chunked(body, size=1000):
    out = b""
    for i in range(0, len(body), size):
        piece = body[i:i + size]
        out += b"%x\r\n" % len(piece) + piece + CRLF
    return out + b"0\r\n\r\n"


def write(name, control, data):
    with open(os.path.join(CORPUS, "seed-" + name), "wb") as f:
        f.write(bytes([control]) + data)


def main():
    os.makedirs(CORPUS, exist_ok=True)
    payroll = open(os.path.join(HERE, "..", "..", "examples", "files", "payroll-2026.csv"), "rb").read()
    mp = b"Content-Type: multipart/form-data; boundary=xyz"
    form = b"Content-Type: application/x-www-form-urlencoded"

    # Webmail: the create call's JSON (plain, and nested deeper than any recursive parser's
    # stack), the data request with its preamble.
    write("webmail-create-json", 7, request(b"POST", b"/cgi-bin/ftnCreatefile?path=a.csv&size=334",
                                             b"mail.example.test", [form],
                                             b'{"path":"payroll-2026.csv","md5":"0123456789abcdef","size":334}'))
    write("webmail-create-deep-json", 64 + 9, request(b"POST", b"/cgi-bin/ftnCreatefile?path=a.csv",
                                                      b"mail.example.test", [b"Content-Type: text/xml"],
                                                      b"[" * 200000))
    write("webmail-data", 3, request(b"POST", b"/ftn/upload?ticket=7f3a", b"ftn.example.test",
                                     [b"Content-Type: application/octet-stream"], b"\0" * 364 + payroll))

    # Codings of the body and of parts.
    body = multipart([part(b"payroll-2026.csv", payroll)])
    write("multipart-gzip", 13, request(b"POST", b"/upload", b"files.example.com",
                                        [mp, b"Content-Encoding: gzip"], gzip.compress(body, mtime=0)))
    write("multipart-deflate-chunked", 128 + 5,
          request(b"POST", b"/upload", b"files.example.com", [mp, b"Content-Encoding: deflate",
                                                              b"Transfer-Encoding: chunked"],
                  b"")[:-len(b"Content-Length: 0\r\n\r\n")] + CRLF + chunked(zlib.compress(body), 97))
    write("part-base64", 21, request(b"POST", b"/upload", b"files.example.com", [mp], multipart(
        [part(b"a.csv", base64.encodebytes(payroll), [b"Content-Transfer-Encoding: base64"])])))
    write("part-quoted-printable", 64 + 31, request(b"POST", b"/upload", b"files.example.com", [mp], multipart(
        [part(b"a.csv", b"caf=C3=A9 =\r\n" + payroll.replace(b"=", b"=3D"),
              [b"Content-Transfer-Encoding: quoted-printable"])])))
    write("put-gzip-bomb", 63, request(b"PUT", b"/dav/zeros.bin", b"dav.example.com",
                                       [b"Content-Type: application/octet-stream", b"Content-Encoding: gzip"],
                                       gzip.compress(b"\0" * (48 << 20), compresslevel=9, mtime=0)))

    # Grammar: a CR LF preamble, bare LF, odd header names, continued names, a look-alike
    # delimiter line inside the data, a body of many parts above the bound.
    lf = multipart([part(b"lf.csv", payroll)]).replace(CRLF, b"\n")
    write("multipart-lf", 2, request(b"POST", b"/upload", b"files.example.com", [mp], lf))
    write("multipart-preamble", 64 + 2, request(b"POST", b"/upload", b"files.example.com", [mp], multipart(
        [([b"Content-MD5 : x", b"X_Trace: y", b"Content-Disposition: form-data;", b" name=\"f\"; filename*0=\"pay\";"
           b" filename*1*=UTF-8''%D0%BE.csv"], b"--xyzX\r\n" + payroll)], preamble=CRLF)))
    many = multipart([part(b"p%d" % i, b"x") for i in range(2100)])
    write("multipart-many-parts", 40, request(b"POST", b"/upload", b"files.example.com", [mp], many))
    write("related", 11, request(b"POST", b"/upload/drive?uploadType=multipart", b"www.example.com",
                                 [b"Content-Type: multipart/related; boundary=xyz"], multipart(
                                     [([b"Content-Type: application/json"], b'{"name":"a.csv"}'),
                                      ([b"Content-Type: text/csv"], payroll)])))

    # Every upload shape of the decision tests.
    for folder in (SHAPES, os.path.join(SHAPES, "pending")):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name.endswith(".http"):
                data = open(os.path.join(folder, name), "rb").read()
                if len(data) <= 1 << 20:
                    write("shape-" + name[:-5], len(name) % 256, data)


if __name__ == "__main__":
    main()
