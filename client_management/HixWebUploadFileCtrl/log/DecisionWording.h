// Wording of the log lines that tell how an upload was decided. The module writes them
// (wide, "L" HIX_... concatenations); the host command's decide table reads them back to
// fill its FILES and REASON columns, so both take the words from here.
#pragma once

// A file found: HIX_DECISION_FILE HIX_DECISION_FILE_SIZE, name then size.
#define HIX_DECISION_FILE "filename:"
#define HIX_DECISION_FILE_SIZE ", filesize:"
// A file's verdict: HIX_DECISION_FILE <name> then one of these.
#define HIX_DECISION_WHITE_LISTED " is in WhiteUrlList, upload allowed"
#define HIX_DECISION_FORBIDDEN " upload forbidden"
// The engine's answer: HIX_DECISION_ENGINE_FILE <name>, ... HIX_DECISION_ENGINE_COUNT...
#define HIX_DECISION_ENGINE_FILE "fileName:"
#define HIX_DECISION_ENGINE_COUNT ", sentCount"
// An unreadable request: HIX_DECISION_ANOMALY <name> then one of these.
#define HIX_DECISION_ANOMALY "anomaly:"
#define HIX_DECISION_ANOMALY_FORBIDDEN ", upload forbidden"
#define HIX_DECISION_ANOMALY_ON_FILES ", decided on the files found"
// Whole-line verdicts.
#define HIX_DECISION_LARGE_FORBIDDEN "large file upload forbidden"
#define HIX_DECISION_LARGE_ALLOWED "large file upload allowed"
#define HIX_DECISION_ALLOWED "upload allowed"
