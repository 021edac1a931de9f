#!/usr/bin/env python3
"""Parses the audit records that feedback_report_tests wrote with Python's own JSON reader.

Each line of the file: the expected file name (hex of its UTF-8 bytes), the expected upload
URL (likewise), the record text, separated by tabs. Every record must be strict UTF-8 and
exactly one JSON object {"fields": [...]} with its four field objects in order, whose two
texts are the expected ones.
"""
import json
import sys

FIELDS = [
    ("report_time", 10, "single_int64"),
    ("file_name", 0, "single_string"),
    ("upload_url", 0, "single_string"),
    ("result", 2, "single_integer"),
]


def check(line_number, line):
    name_hex, url_hex, record = line.split(b"\t", 2)
    text = record.decode("utf-8")  # strict: ill-formed UTF-8 fails
    document = json.loads(text)  # one value, nothing after it
    assert isinstance(document, dict) and list(document) == ["fields"], "not one object with fields"
    fields = document["fields"]
    assert isinstance(fields, list) and len(fields) == 4, "not four fields"
    for field, (name, value_type, member) in zip(fields, FIELDS):
        assert list(field) == ["name", "value_type", member], "members %r" % list(field)
        assert field["name"] == name and field["value_type"] == value_type, "field %r" % field
    assert isinstance(fields[0]["single_int64"], int)
    assert fields[3]["single_integer"] in (0, 1)
    expected_name = bytes.fromhex(name_hex.decode("ascii")).decode("utf-8")
    expected_url = bytes.fromhex(url_hex.decode("ascii")).decode("utf-8")
    assert fields[1]["single_string"] == expected_name, "file_name %r" % fields[1]["single_string"]
    assert fields[2]["single_string"] == expected_url, "upload_url %r" % fields[2]["single_string"]


def main(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if not lines:
        print("no records in %s" % path)
        return 1
    failures = 0
    for number, line in enumerate(lines, 1):
        try:
            check(number, line)
        except Exception as error:  # every kind of failure is one bad record
            failures += 1
            print("record %d: %s: %r" % (number, error, line[:300]))
    print("%d records, %d not valid" % (len(lines), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
