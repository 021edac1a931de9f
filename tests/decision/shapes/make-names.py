#!/usr/bin/env python3
"""Writes the names-*.http and names-*.expect shapes: uploads of the sensitive document whose
file names are written in the ways clients write them (raw or percent-encoded UTF-8,
RFC 5987/2231 extended and continued parameters, code page 936 bytes, a NUL).

Run from anywhere: python3 tests/decision/shapes/make-names.py
"""
import os
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = open(os.path.join(HERE, "..", "..", "..", "examples", "files", "payroll-2026.csv"), "rb").read()
BOUNDARY = b"----WebKitFormBoundary7MA4YWxkTrZu0gW"

REPORT = "отчёт.docx"
GREEK = "μισθοδοσία.csv"
LATIN = "Gehälter-Übersicht-été.csv"


def pct(text):
    return urllib.parse.quote(text.encode("utf-8"), safe="").encode("ascii")


def multipart(disposition, target=b"/upload", agent=b"Mozilla/5.0"):
    body = (b"--" + BOUNDARY + b"\r\n"
            b"Content-Disposition: form-data; name=\"file\"; " + disposition + b"\r\n"
            b"Content-Type: text/csv\r\n\r\n" + DOCUMENT + b"\r\n--" + BOUNDARY + b"--\r\n")
    head = (b"POST " + target + b" HTTP/1.1\r\nHost: files.example.com\r\nUser-Agent: " + agent + b"\r\n"
            b"Content-Type: multipart/form-data; boundary=" + BOUNDARY + b"\r\n"
            b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n")
    return head + body


def octet_stream(target):
    return (b"POST " + target + b" HTTP/1.1\r\nHost: files.example.com\r\n"
            b"Content-Type: application/octet-stream\r\nContent-Length: " + str(len(DOCUMENT)).encode() +
            b"\r\n\r\n" + DOCUMENT)


SHAPES = [
    ("names-utf8-cyrillic-raw", multipart(b"filename=\"" + REPORT.encode() + b"\""), "forbidden", REPORT,
     "browser form, Cyrillic name in raw UTF-8 (two-byte sequences)"),
    ("names-utf8-cyrillic-percent", multipart(b"filename=\"" + pct(REPORT) + b"\""), "forbidden", REPORT,
     "Cyrillic name percent-encoded UTF-8 in filename="),
    ("names-utf8-cyrillic-extended", multipart(b"filename*=UTF-8''" + pct(REPORT)), "forbidden", REPORT,
     "Cyrillic name as an RFC 5987 extended filename*= only"),
    ("names-utf8-greek-raw", multipart(b"filename=\"" + GREEK.encode() + b"\""), "forbidden", GREEK,
     "Greek name in raw UTF-8"),
    ("names-utf8-greek-percent", multipart(b"filename=\"" + pct(GREEK) + b"\""), "forbidden", GREEK,
     "Greek name percent-encoded UTF-8"),
    ("names-utf8-latin-raw", multipart(b"filename=\"" + LATIN.encode() + b"\""), "forbidden", LATIN,
     "accented Latin name in raw UTF-8"),
    ("names-utf8-latin-percent", multipart(b"filename=\"" + pct(LATIN) + b"\""), "forbidden", LATIN,
     "accented Latin name percent-encoded UTF-8"),
    ("names-both-parameters", multipart(b"filename=\"fallback.csv\"; filename*=UTF-8''" + pct(REPORT)),
     "forbidden", REPORT, "filename= and filename*=: the extended name counts (RFC 6266)"),
    ("names-rfc2231-plain", multipart(b"filename*0=\"payroll-\"; filename*1=\"2026.csv\""), "allowed",
     "payroll-2026.csv", "RFC 2231 continued name, plain sections"),
    ("names-rfc2231-charset",
     multipart(b"filename*0*=UTF-8''" + pct(REPORT[:3]) + b"; filename*1*=" + pct(REPORT[3:5]) +
               b"; filename*2=\".docx\""), "allowed", REPORT,
     "RFC 2231 continued name, charset-encoded sections and a plain one"),
    ("names-nul", multipart(b"filename=\"payroll%00.exe.csv\""), "forbidden", "payroll\ufffd.exe.csv",
     "a %00 in the name shows as U+FFFD instead of cutting the name"),
    ("names-code-page-936", multipart("filename=\"工资表.csv\"".encode("cp936")), "forbidden", "工资表.csv",
     "a name in code page 936 bytes, read as the system code page"),
    ("names-query-cyrillic", octet_stream(b"/upload?filename=" + pct(REPORT)), "forbidden", REPORT,
     "octet-stream body named by the target's query, percent-encoded UTF-8 Cyrillic"),
    ("names-record-lead-byte", multipart(b"filename=\"x%81%22%7D%5D%7D.csv\"", target=b"/u/x%81%22%7D%5D%7D"),
     "forbidden", "x\ufffd\"}]}.csv", "a code page lead byte before a quote in the name and the URL"),
]



def main():
    # before: the first version of the module decided each shape on its content, with the
    # name wrong, except the continued names, which gave it no name and so no file.
    for name, request, before, file_name, note in SHAPES:
        with open(os.path.join(HERE, name + ".http"), "wb") as f:
            f.write(request)
        with open(os.path.join(HERE, name + ".expect"), "w", encoding="utf-8", newline="\n") as f:
            f.write("verdict=forbidden\n")
            f.write("before=%s\n" % before)
            f.write("file=%s\n" % file_name)
            f.write("note=%s\n" % note)


if __name__ == "__main__":
    main()
