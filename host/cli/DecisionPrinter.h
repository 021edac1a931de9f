// Prints decisions: one aligned line per request, or one JSON object per line (--json).
//
//   REQUEST                      VERDICT      FILES                      REASON
//   01-multipart.http    allowed      notes.txt (145 B)          engine sentCount_1K:1, upload allowed
//                                             pop-up: "..."              (forbidden requests with a pop-up)
#pragma once

#include <ostream>
#include <string>

#include "Decision.h"

namespace hixcli {

class DecisionPrinter {
public:
    DecisionPrinter(std::ostream& out, bool json, std::size_t sourceWidth);
    void Header();
    void Print(const Decision& decision);
    static std::string Json(const Decision& decision);
    // "notes.txt (145 B) + payroll.csv (334 B)"
    static std::string FilesText(const Decision& decision);
    // Text for a terminal: control characters (C0, DEL, and C1 written in UTF-8) as \xNN or
    // \u00NN, so that a name from a request can neither forge a line nor drive the terminal.
    static std::string Printable(const std::string& text);

private:
    std::ostream& out_;
    bool json_;
    std::size_t sourceWidth_;
};

}  // namespace hixcli
