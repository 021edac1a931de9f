#!/usr/bin/env python3
"""Writes the receiver-* upload shapes of this folder: uploads that servers take although
they are not a POST or PUT of a form or an octet-stream body (methods in lower case or
unknown to the grammar, a form on a GET, a script's File sent with its own type or with
none), a form body that stops before its closing delimiter, and a part with a content
coding.

Run from anywhere; the committed files are what it writes, byte for byte:
    python3 tests/decision/shapes/make-receiver-shapes.py
"""
import gzip

from shapekit import DOC, NAME, Shapes, close, part as kit_part, with_length

B = "----receiverShapeBoundary"
FORM_TYPE = "Content-Type: multipart/form-data; boundary=" + B
FILE_PART = ['Content-Disposition: form-data; name="file"; filename="%s"' % NAME, "Content-Type: text/csv"]


def request(method, target, headers, body):
    return with_length(method, target, headers, body)


def part(headers, data):
    return kit_part(B, headers, data)


CLOSE = close(B)
FORM = part(FILE_PART, DOC) + CLOSE

shapes = Shapes()
for shape in [
    ("receiver-method-lowercase", request("post", "/upload", [FORM_TYPE], FORM), "forbidden", "not-handled",
     "a form posted with the method in lower case", NAME, None),
    ("receiver-method-unknown", request("UPLOAD", "/upload", [FORM_TYPE], FORM), "forbidden", "not-handled",
     "a form sent with a method the HTTP grammar does not name", NAME, None),
    ("receiver-get-form", request("GET", "/upload", [FORM_TYPE], FORM), "forbidden", "not-handled",
     "a GET that carries a form body (form readers do not look at the method)", NAME, None),
    ("receiver-post-no-type", request("POST", "/upload", [], DOC), "forbidden", "not-handled",
     "a POST of a File or ArrayBuffer without a type (fetch, XMLHttpRequest)", None, None),
    ("receiver-post-text-csv", request("POST", "/import", ["Content-Type: text/csv"], DOC), "forbidden",
     "not-handled", "a POST of a .csv File with its own type", None, None),
    ("receiver-put-text-csv", request("PUT", "/dav/" + NAME, ["Content-Type: text/csv; charset=utf-8"], DOC),
     "forbidden", "not-handled", "a PUT of a .csv File with its own type (S3, WebDAV from a page)", NAME, None),
    ("receiver-no-close-delimiter", request("POST", "/upload", [FORM_TYPE], part(FILE_PART, DOC)[:-2]),
     "forbidden", "forbidden", "a complete request whose form ends in a file's data, without its closing delimiter",
     None, "multipart_truncated"),
    ("receiver-part-content-encoding",
     request("POST", "/upload", [FORM_TYPE],
             part(FILE_PART + ["Content-Encoding: gzip"], gzip.compress(DOC, mtime=0)) + CLOSE),
     "forbidden", "allowed", "a file part with Content-Encoding: gzip", NAME, None),
]:
    shapes.add(*shape)
shapes.write()
