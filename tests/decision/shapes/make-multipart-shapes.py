#!/usr/bin/env python3
"""Writes the multipart-*.http / .expect shapes: multipart bodies as lenient receivers read
them (preambles, padding, bare LF or CR line ends, part header lines of every kind, lines
that only look like delimiters), each carrying examples/files/payroll-2026.csv.

Run from anywhere: python3 tests/decision/shapes/make-multipart-shapes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
with open(os.path.join(ROOT, "examples", "files", "payroll-2026.csv"), "rb") as f:
    PAYROLL = f.read()
with open(os.path.join(ROOT, "examples", "files", "notes.txt"), "rb") as f:
    NOTES = f.read()

BOUNDARY = b"----shapes7d2a9c"
DELIM = b"--" + BOUNDARY
FILE_CD = b'Content-Disposition: form-data; name="file"; filename="payroll-2026.csv"'


def request(body, boundary=BOUNDARY):
    head = (b"POST /upload HTTP/1.1\r\n"
            b"Host: files.example.com\r\n"
            b"User-Agent: shapes/1\r\n"
            b"Accept: */*\r\n"
            b"Content-Length: " + str(len(body)).encode() + b"\r\n"
            b"Content-Type: multipart/form-data; boundary=" + boundary + b"\r\n\r\n")
    return head + body


def form(field_headers=None, file_headers=None, nl=b"\r\n", pad=b"", close_pad=b"", preamble=b""):
    """A text field, then the payroll file part, then the closing delimiter."""
    field_headers = field_headers or [b'Content-Disposition: form-data; name="comment"']
    file_headers = file_headers or [FILE_CD, b"Content-Type: text/csv"]
    body = preamble + DELIM + pad + nl
    body += nl.join(field_headers) + nl + nl + b"quarterly figures" + nl
    body += DELIM + pad + nl
    body += nl.join(file_headers) + nl + nl + PAYROLL + nl
    body += DELIM + b"--" + close_pad + nl
    return body


def look_alike():
    """A notes file with a line that begins with the delimiter text, then the payroll."""
    notes = NOTES + DELIM + b"X not a delimiter\n" + DELIM + b" \tnor this\n"
    body = DELIM + b"\r\n"
    body += b'Content-Disposition: form-data; name="notes"; filename="notes.txt"\r\nContent-Type: text/plain\r\n\r\n'
    body += notes + b"\r\n"
    body += DELIM + b"\r\n" + FILE_CD + b"\r\nContent-Type: text/csv\r\n\r\n" + PAYROLL + b"\r\n"
    body += DELIM + b"--\r\n"
    return body


def oversized_header():
    """A text field whose header block is beyond the parser's bound, then the payroll."""
    filler = [b"X-Filler-%05d: %s" % (k, b"f" * 60) for k in range(1200)]
    return form(field_headers=[b'Content-Disposition: form-data; name="comment"'] + filler)


SHAPES = [
    ("multipart-preamble-crlf", form(preamble=b"\r\n"),
     "a single CR LF before the first delimiter, as some client libraries write it"),
    ("multipart-preamble-text", form(preamble=b"This is the preamble; receivers skip it.\r\n"),
     "a text line before the first delimiter (RFC 2046 preamble)"),
    ("multipart-preamble-midline", form(preamble=b"junk before the delimiter "),
     "the first delimiter after text on its line, as Werkzeug and commons-fileupload find it"),
    ("multipart-padding", form(pad=b" \t", close_pad=b"\t "),
     "blanks and tabs after every delimiter and after the closing hyphens (RFC 2046 padding)"),
    ("multipart-bare-lf", form(nl=b"\n"),
     "bare LF line ends in delimiters and part headers, as Go and Werkzeug accept"),
    ("multipart-bare-cr", form(nl=b"\r"),
     "bare CR line ends in delimiters and part headers, as Werkzeug accepts"),
    ("multipart-header-digit",
     form(field_headers=[b'Content-Disposition: form-data; name="comment"', b"Content-MD5: Q2hlY2sgSW50ZWdyaXR5IQ=="],
          file_headers=[FILE_CD, b"Content-MD5: Q2hlY2sgSW50ZWdyaXR5IQ==", b"Content-Type: text/csv"]),
     "a part header name with a digit (Content-MD5) in an earlier text field and in the file part"),
    ("multipart-header-underscore",
     form(field_headers=[b"X_Trace: 7f3a", b'Content-Disposition: form-data; name="comment"'],
          file_headers=[b"X_Trace: 7f3b", FILE_CD]),
     "a part header name with an underscore (X_Trace) in an earlier text field and in the file part"),
    ("multipart-header-blank-colon",
     form(field_headers=[b'Content-Disposition: form-data; name="comment"', b"Content-Type : text/plain"],
          file_headers=[b'Content-Disposition : form-data; name="file"; filename="payroll-2026.csv"',
                        b"Content-Type\t: text/csv"]),
     "blanks before the colon of part header names, in an earlier text field and in the file part"),
    ("multipart-header-folded",
     form(field_headers=[b"Content-Disposition: form-data;", b' name="comment"', b"Content-Type: text/plain;",
                         b"\tcharset=utf-8"],
          file_headers=[b'Content-Disposition: form-data; name="file";', b'\tfilename="payroll-2026.csv"',
                        b"Content-Type: text/csv"]),
     "folded (continued) part header lines in an earlier text field and in the file part's Content-Disposition"),
    ("multipart-header-not-a-header",
     form(field_headers=[b'Content-Disposition: form-data; name="comment"', b"this line has no colon"],
          file_headers=[b"@odd: line", FILE_CD, b"no colon either", b"Content-Type: text/csv"]),
     "part header lines that are not headers (no colon, a name with other characters) are skipped"),
    ("multipart-two-dispositions",
     form(file_headers=[FILE_CD, b'Content-Disposition: form-data; name="other"', b"Content-Type: text/csv"]),
     "a file part with a second Content-Disposition that names no file: receivers take the first"),
    ("multipart-lookalike-line", look_alike(),
     "lines beginning with the delimiter text inside an earlier file's data are data; the payroll part after it is seen"),
    ("multipart-header-oversized", oversized_header(),
     "an earlier text field with a header block beyond the parser's bound; the payroll part after it is seen"),
]


def main():
    for name, body, note in SHAPES:
        with open(os.path.join(HERE, name + ".http"), "wb") as f:
            f.write(request(body))
        lines = ["verdict=forbidden", "before=allowed"]
        if name != "multipart-lookalike-line":
            lines.append("file=payroll-2026.csv")
        lines.append("note=" + note)
        with open(os.path.join(HERE, name + ".expect"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
