#!/usr/bin/env python3
"""Writes the followup-* upload shapes of this folder: nested multipart bodies, repeated
headers that receivers read differently, header names with blanks before the colon, names
in the request target outside the ANSI code page, and multipart bodies whose delimiter or
end falls where receivers part ways.

Run from anywhere; the committed files are what it writes, byte for byte:
    python3 tests/decision/shapes/make-followup-shapes.py
"""
import base64
import gzip

from shapekit import DOC, NAME, Shapes, close as kit_close, head, part as kit_part, with_length

B = "----followupShapeBoundary"
INNER = "BbC04y"


def part(headers, data, boundary=B):
    return kit_part(boundary, headers, data)


def close(boundary=B):
    return kit_close(boundary)


def form(body, type_headers=None, target="/upload"):
    types = type_headers or ["Content-Type: multipart/form-data; boundary=" + B]
    return with_length("POST", target, types, body)


SHAPES = Shapes()
shape = SHAPES.add


FILE_PART = ['Content-Disposition: form-data; name="file"; filename="%s"' % NAME, "Content-Type: text/csv"]

# Nested multipart (RFC 2388 file sets, read by commons-fileupload).
nested = (part(['Content-Disposition: file; filename="notes.txt"', "Content-Type: text/plain"],
               b"meeting notes\n", INNER) +
          part(['Content-Disposition: file; filename="%s"' % NAME, "Content-Type: text/csv"], DOC, INNER) +
          close(INNER))
shape("followup-nested-mixed",
      form(part(['Content-Disposition: form-data; name="comment"'], b"two files") +
           part(['Content-Disposition: form-data; name="files"', "Content-Type: multipart/mixed; boundary=" + INNER],
                nested[:-2]) + close()),
      "forbidden", "allowed", "a form-data part holding a multipart/mixed file set (RFC 2388)", file=NAME)
# (Cleared text: the part as sent is a file too, and sensitive bytes would decide the refusal.)
shape("followup-nested-no-delimiter",
      form(part(['Content-Disposition: form-data; name="files"', "Content-Type: multipart/mixed; boundary=" + INNER],
                b"meeting notes\n") + close()),
      "forbidden", "allowed", "a nested multipart/mixed part without a single delimiter line",
      anomaly="multipart_no_delimiter")

# Repeated headers.
NOTES = b"meeting notes\n"
NOTES_PART = ['Content-Disposition: form-data; name="file"; filename="notes.txt"', "Content-Type: text/plain"]
shape("followup-two-content-types",
      form(part(FILE_PART, DOC) + close(),
           ["Content-Type: multipart/form-data; boundary=" + B, "Content-Type: text/plain"]),
      "forbidden", "not-handled", "two Content-Type headers, multipart first: receivers take the first",
      file=NAME)
shape("followup-two-content-types-cleared",
      form(part(NOTES_PART, NOTES) + close(),
           ["Content-Type: multipart/form-data; boundary=" + B, "Content-Type: text/plain"]),
      "forbidden", "not-handled", "two Content-Type headers that read the body two ways: refused, its file cleared",
      anomaly="http_conflicting_headers")
shape("followup-two-content-types-same",
      form(part(NOTES_PART, NOTES) + close(),
           ["Content-Type: multipart/form-data; boundary=" + B, "Content-Type: Multipart/Form-Data;  boundary=" + B]),
      "allowed", "allowed", "the same Content-Type twice (case, blanks) reads one way", file="notes.txt")
shape("followup-part-two-transfer-encodings",
      form(part(FILE_PART + ["Content-Transfer-Encoding: base64", "Content-Transfer-Encoding: binary"],
                base64.encodebytes(DOC)) + close()),
      "forbidden", "allowed", "a part with base64 then binary Content-Transfer-Encoding: the first is read",
      file=NAME)
shape("followup-part-two-types-cleared",
      form(part(['Content-Disposition: form-data; name="files"', "Content-Type: text/plain",
                 "Content-Type: multipart/mixed; boundary=" + INNER],
                (part(['Content-Disposition: file; filename="notes.txt"'], NOTES, INNER) + close(INNER))[:-2]) +
           close()),
      "forbidden", "allowed", "a part typed text/plain, then multipart/mixed: refused as ambiguous",
      anomaly="multipart_ambiguous")

shape("followup-two-content-encodings",
      with_length("PUT", "/dav/" + NAME, ["Content-Type: application/octet-stream", "Content-Encoding: gzip",
                                          "Content-Encoding: gzip"],
                  gzip.compress(gzip.compress(DOC, mtime=0), mtime=0)),
      "forbidden", "allowed", "a body gzip-coded twice, Content-Encoding: gzip given twice (a list to Apache)",
      anomaly="http_conflicting_headers")

# A blank between a header name and its colon.
shape("followup-header-name-blank",
      with_length("POST", "/upload", ["Content-Type : multipart/form-data; boundary=" + B],
                  part(FILE_PART, DOC) + close()),
      "forbidden", "not-handled", "\"Content-Type :\" (a blank before the colon)", file=NAME)

# Names from the request target, outside code page 936.
GREEK = "Μισθοδοσία-2026.csv"
ARABIC = "رواتب-2026.csv"


def pct(text):
    return "".join("%%%02X" % b if b > 0x7E or b < 0x21 else chr(b) for b in text.encode("utf-8"))


shape("followup-put-greek-name",
      with_length("PUT", "/dav/" + pct(GREEK), ["Content-Type: application/octet-stream"], DOC),
      "forbidden", "forbidden", "a PUT whose target names the file in Greek (a character outside code page 936)",
      file=GREEK)
shape("followup-query-arabic-name",
      with_length("POST", "/upload?filename=" + pct(ARABIC), ["Content-Type: application/octet-stream"], DOC),
      "forbidden", "forbidden", "a filename query key in Arabic", file=ARABIC)

# Delimiter or end where receivers part ways.
shape("followup-delimiter-at-data-start",
      form(("--" + B + "\r\n").encode() + "\r\n".join(FILE_PART).encode() + b"\r\n\r\n" +
           ("--" + B + "\r\n").encode() + NOTES + b"\r\n" + close()),
      "forbidden", "allowed", "a delimiter line right after a part's headers: Go ends the part, PHP keeps it as data",
      anomaly="multipart_ambiguous")
shape("followup-body-ends-in-headers",
      form(("--" + B + "\r\n").encode() + "\r\n".join(FILE_PART).encode() + b"\r\n"),
      "forbidden", "allowed", "a complete request whose multipart body ends inside a part's header block",
      anomaly="multipart_truncated")

SHAPES.write()
