#!/usr/bin/env python3
"""Writes the extract-* upload shapes (requests and their expected answers) of this folder.

Run from anywhere; the committed files are what it writes, byte for byte:
    python3 tests/decision/shapes/make-extract-shapes.py
"""

from shapekit import DOC, NAME, Shapes, close as kit_close, head, part as kit_part, with_length

B = "----extractShapeBoundary"


def part(headers, data):
    return kit_part(B, headers, data)


def close():
    return kit_close(B)


def multipart(kind, body, target="/upload"):
    return with_length("POST", target, ["Content-Type: multipart/%s; boundary=%s" % (kind, B)], body)


SHAPES = Shapes()
shape = SHAPES.add


shape("extract-blob-unnamed",
      multipart("form-data", part(['Content-Disposition: form-data; name="file"; filename="blob"',
                                   "Content-Type: text/csv"], DOC) + close(), "/api/upload?chunk=0"),
      "forbidden", "allowed", "a FormData Blob: file name \"blob\", none in the target", file="blob")
shape("extract-empty-file-name",
      multipart("form-data", part(['Content-Disposition: form-data; name="file"; filename=""',
                                   "Content-Type: application/octet-stream"], DOC) + close()),
      "forbidden", "allowed", "a file part with an empty file name and data", file="")
shape("extract-trailing-request-byte",
      multipart("form-data", part(['Content-Disposition: form-data; name="file"; filename="%s"' % NAME,
                                   "Content-Type: text/csv"], DOC) + close()) + b"G",
      "forbidden", "not-handled", "the upload, then one byte of the next request in the same buffer", file=NAME)
shape("extract-get-then-upload",
      head("GET", "/index.html", []) + b"\r\n" +
      multipart("form-data", part(['Content-Disposition: form-data; name="file"; filename="%s"' % NAME], DOC) + close()),
      "forbidden", "forbidden", "a GET, then the upload, in one buffer", file=NAME)
shape("extract-put-no-type",
      with_length("PUT", "/dav/" + NAME, [], DOC),
      "forbidden", "not-handled", "curl -T: a PUT without Content-Type", file=NAME)
shape("extract-put-pdf",
      with_length("PUT", "/dav/report.pdf", ["Content-Type: application/pdf"], DOC),
      "forbidden", "not-handled", "a PUT typed application/pdf", file="report.pdf")
shape("extract-post-png",
      with_length("POST", "/upload?filename=scan.png", ["Content-Type: image/png"], DOC),
      "forbidden", "not-handled", "a POST typed image/png", file="scan.png")
shape("extract-post-zip",
      with_length("POST", "/upload?filename=" + NAME, ["Content-Type: application/zip"], DOC),
      "forbidden", "not-handled", "a POST typed application/zip", file=NAME)
shape("extract-patch-tus",
      with_length("PATCH", "/files/24e533e02ec3bc40c387f1a0e460e216",
                  ["Tus-Resumable: 1.0.0", "Upload-Offset: 0", "Content-Type: application/offset+octet-stream"], DOC),
      "forbidden", "not-handled", "a tus PATCH typed application/offset+octet-stream", file="24e533e02ec3bc40c387f1a0e460e216")
shape("extract-multipart-related",
      multipart("related", part(["Content-Type: application/json; charset=UTF-8"],
                                b'{"name":"' + NAME.encode() + b'"}') +
                part(["Content-Type: text/csv"], DOC) + close(), "/upload/drive/v3/files?uploadType=multipart"),
      "forbidden", "not-handled", "a cloud-storage multipart/related upload: JSON metadata, then the media", file="")
shape("extract-multipart-mixed",
      multipart("mixed", part(['Content-Disposition: attachment; filename="%s"' % NAME,
                               "Content-Type: text/csv"], DOC) + close()),
      "forbidden", "not-handled", "a multipart/mixed body with an attachment part", file=NAME)
shape("extract-multipart-no-delimiter",
      multipart("form-data", b"this body holds no delimiter line at all\r\n" + DOC),
      "forbidden", "allowed", "a multipart body without a single delimiter: refused as unreadable",
      anomaly="multipart_")
shape("extract-chunk-size-not-hex",
      head("POST", "/upload?filename=" + NAME, ["Content-Type: application/octet-stream",
                                                 "Transfer-Encoding: chunked"]) +
      b"\r\n10\r\n" + DOC[:16] + b"\r\nZZ\r\n" + DOC[16:] + b"\r\n0\r\n\r\n",
      "forbidden", "allowed", "a chunked body whose second chunk size is not hexadecimal: refused as unreadable",
      anomaly="http_framing_error")
shape("extract-form-text-only",
      multipart("form-data", part(['Content-Disposition: form-data; name="comment"'], b"hello") + close()),
      "allowed", "allowed", "a form with a text field only stays allowed", file="")

SHAPES.write()
