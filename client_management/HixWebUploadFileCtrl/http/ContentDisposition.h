// The file name a Content-Disposition value announces.
#pragma once

#include <string>

// Its "filename" parameter (a quoted one with its surrounding quotes, for the name cleaning
// to remove), or the decoded "filename*" one when only that is given; empty without either.
std::string DispositionFileName(const std::string& value);
