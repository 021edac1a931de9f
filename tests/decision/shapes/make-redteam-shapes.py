#!/usr/bin/env python3
"""Writes the redteam-* upload shapes of this folder: requests whose file a lenient receiver
stores while the module used to inspect other bytes, or none: coded parts whose bytes as
sent are not what their decoding gives, compressed bodies with bytes after the compressed
data, and Content-Type values from which receivers take different boundaries.

Run from anywhere; the committed files are what it writes, byte for byte:
    python3 tests/decision/shapes/make-redteam-shapes.py
"""
import gzip
import struct
import zlib

import shapekit
from shapekit import DOC, NAME, Shapes, with_length

NOTES = b"meeting notes\n"
B = "----redteamShapeBoundary"
# The boundary other receivers take from the decoy Content-Type values below.
OTHER = "----redteamOtherBoundary"
FILE_PART = ['Content-Disposition: form-data; name="file"; filename="%s"' % NAME, "Content-Type: text/csv"]
NOTES_PART = ['Content-Disposition: form-data; name="file"; filename="notes.txt"', "Content-Type: text/plain"]


def request(method, target, headers, body):
    return with_length(method, target, headers, body)


def part(headers, data, boundary=B):
    return shapekit.part(boundary, headers, data)


def close(boundary=B):
    return shapekit.close(boundary)


def form(body, content_type="multipart/form-data; boundary=" + B):
    return request("POST", "/upload", ["Content-Type: " + content_type], body)


# A form read by OTHER holds the payroll file; read by B it is one text field holding that form.
HIDDEN = part(FILE_PART, DOC, OTHER) + close(OTHER)
FIELD = part(['Content-Disposition: form-data; name="comment"'], HIDDEN) + close()

SHAPES = Shapes()
shape = SHAPES.add

# Coded parts and bodies.
shape("redteam-part-base64-raw", form(part(FILE_PART + ["Content-Transfer-Encoding: base64"], DOC) + close()),
      "forbidden", "allowed",
      "a file part labelled base64 that is not (PHP, Go, busboy keep it as sent): decided as sent too", file=NAME)
shape("redteam-part-gzip-then-file",
      form(part(FILE_PART + ["Content-Encoding: gzip"], gzip.compress(NOTES, mtime=0) + DOC) + close()),
      "forbidden", "allowed", "a gzip part whose stream is followed by the file in the clear",
      anomaly="content_encoding_error")
shape("redteam-put-gzip-then-file",
      request("PUT", "/dav/" + NAME, ["Content-Type: application/octet-stream", "Content-Encoding: gzip"],
              gzip.compress(NOTES, mtime=0) + DOC),
      "forbidden", "allowed", "a gzip PUT body whose stream is followed by the file in the clear",
      anomaly="content_encoding_error")
shape("redteam-form-after-gzip-body",
      request("POST", "/upload", ["Content-Type: multipart/form-data; boundary=" + B, "Content-Encoding: gzip"],
              gzip.compress(part(NOTES_PART, NOTES) + close(), mtime=0) + b"\r\n" + part(FILE_PART, DOC) + close()),
      "forbidden", "allowed",
      "a gzip form followed by a plain one, which a receiver that does not undo the coding reads",
      anomaly="content_encoding_error")



def gzip_with_fields(data, extra=b"", comment=b""):
    """A gzip member of data whose header carries an extra field and/or a comment."""
    flags = (0x04 if extra else 0) | (0x10 if comment else 0)
    member = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\xff"
    if extra:
        member += struct.pack("<H", len(extra)) + extra
    if comment:
        member += comment + b"\0"
    deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
    member += deflate.compress(data) + deflate.flush()
    return member + struct.pack("<II", zlib.crc32(data) & 0xFFFFFFFF, len(data) & 0xFFFFFFFF)


DECOY_FORM = part(NOTES_PART, NOTES) + close()
PLAIN_FORM = b"\r\n" + part(FILE_PART, DOC) + close()
CODED_FORM_TYPE = ["Content-Type: multipart/form-data; boundary=" + B, "Content-Encoding: gzip"]
shape("redteam-form-in-gzip-extra-field",
      request("POST", "/upload", CODED_FORM_TYPE, gzip_with_fields(DECOY_FORM, extra=PLAIN_FORM)),
      "forbidden", "allowed",
      "a gzip form whose header's extra field holds a plain form, which a receiver that does not undo the coding reads",
      anomaly="content_encoding_error")
shape("redteam-form-in-gzip-comment",
      request("POST", "/upload", CODED_FORM_TYPE, gzip_with_fields(DECOY_FORM, comment=PLAIN_FORM)),
      "forbidden", "allowed", "a gzip form whose header's comment holds a plain form",
      anomaly="content_encoding_error")

# Chunks and a length: Go reads the length of an HTTP/1.0 request (its Transfer-Encoding is
# ignored), the module read the chunks. The chunks close a decoy form (its closing delimiter
# cut in two), the length runs on to a plain form after them.
DECOY_CLOSE = DECOY_FORM.index(close()) + len(close()) - 3
CHUNKS = b"".join(b"%x\r\n" % len(piece) + piece + b"\r\n"
                  for piece in (DECOY_FORM[:DECOY_CLOSE], DECOY_FORM[DECOY_CLOSE:])) + b"0\r\n\r\n"
for version in ("1.0", "1.1"):
    body = CHUNKS + PLAIN_FORM
    shape("redteam-chunks-and-length-http" + version.replace(".", ""),
          ("POST /upload HTTP/%s\r\nHost: files.example.com\r\nContent-Type: multipart/form-data; boundary=%s\r\n"
           "Transfer-Encoding: chunked\r\nContent-Length: %d\r\n\r\n" % (version, B, len(body))).encode() + body,
          "forbidden", "allowed",
          "HTTP/%s chunks and a Content-Length that runs past them (%s)"
          % (version, "Go ignores the chunking of HTTP/1.0 requests" if version == "1.0"
             else "receivers that prefer the length read past them"), anomaly="http_framing_error")

# A named file part typed multipart/mixed: commons-fileupload reads its parts, PHP, Go and
# busboy store it whole. A document with "----" in it is such a body (boundary "") with no
# part at all; the part as sent is now a file too (and names the allowed request's record).
shape("redteam-named-part-holding-nested-body",
      form(part(['Content-Disposition: form-data; name="file"; filename="payroll-notes.md"',
                 'Content-Type: multipart/mixed; boundary=""'], b"# Payroll notes\r\n\r\n----\r\n\r\n" + DOC) + close()),
      "allowed", "allowed", "a named file part typed multipart/mixed whose bytes hold no part: decided as sent",
      file="payroll-notes.md")

# formidable keeps every form part that has a type as a file, with a file name or without.
shape("redteam-typed-part-without-file-name",
      form(part(['Content-Disposition: form-data; name="report"', "Content-Type: text/csv"], DOC) + close()),
      "forbidden", "allowed", "a form part with a type and no file name (formidable stores it as a file)")

# PHP reads on after the closing delimiter, to every line that is exactly the delimiter.
shape("redteam-part-after-closing-delimiter",
      form(part(NOTES_PART, NOTES) + close() + part(FILE_PART, DOC) + close()),
      "forbidden", "allowed", "a file part after the closing delimiter, which PHP reads (others end the body there)",
      anomaly="multipart_ambiguous")

# The webmail service's data request (its built-in upload host, in upper case):
# the file follows a 364-byte preamble.
shape("redteam-webmail-host-upper-case",
      b"POST /ftn_handler/?bmd5=0 HTTP/1.1\r\nHost: UPLOAD.MAIL.QQ.COM\r\nContent-Type: application/octet-stream\r\n"
      b"Content-Length: %d\r\n\r\n" % (364 + len(DOC)) + bytes(range(256)) + bytes(108) + DOC,
      "forbidden", "allowed", "a webmail data request whose Host is in upper case (host names have no case)")

# Content-Type values from which receivers take another boundary than the first parameter.
BOUNDARIES = [
    ("redteam-boundary-in-other-name", "multipart/form-data; xboundary=%s; boundary=%s" % (OTHER, B),
     "another parameter's name ends in boundary (PHP and formidable take its value)"),
    ("redteam-boundary-in-quoted-value", 'multipart/form-data; note="boundary=%s"; boundary=%s' % (OTHER, B),
     "a quoted parameter value holds boundary= (PHP and formidable take it)"),
    ("redteam-boundary-twice", "multipart/form-data; boundary=%s; boundary=%s" % (B, OTHER),
     "two boundary parameters (commons-fileupload takes the last)"),
    ("redteam-boundary-comma", "multipart/form-data; boundary=%s,x" % OTHER,
     "an unquoted boundary with a comma (PHP ends it there)"),
    ("redteam-boundary-blank-after-equals", "multipart/form-data; boundary= %s" % OTHER,
     "a blank after boundary= (PHP keeps it in the boundary)"),
    ("redteam-boundary-extended", "multipart/form-data; boundary*=utf-8''%s" % OTHER,
     "only an extended boundary*= parameter (Go and Werkzeug read it)"),
    ("redteam-media-type-comma", "multipart/form-data,boundary=%s" % OTHER,
     "the boundary after a comma, not a semicolon (PHP ends the media type at the comma)"),
]
for name, content_type, note in BOUNDARIES:
    if "blank" in name:
        body = part(['Content-Disposition: form-data; name="comment"'],
                    part(FILE_PART, DOC, " " + OTHER) + close(" " + OTHER), OTHER) + close(OTHER)
    elif "comma" in name and "media" not in name:
        body = part(['Content-Disposition: form-data; name="comment"'], b"x\r\n" + HIDDEN, OTHER + ",x") + close(OTHER + ",x")
    elif B in content_type:
        body = FIELD
    else:
        body = HIDDEN
    shape(name, form(body, content_type), "forbidden", "allowed", note, anomaly="multipart_ambiguous")

SHAPES.write()
