// The file name a Content-Disposition value announces.
#pragma once

#include <cstddef>
#include <string>

namespace hix {

// Bounds of a name continued over numbered parameters ("filename*0", "filename*1", ...):
// sections from 0 up to the first one missing, at most kMaxNameSections of them, joined up
// to kMaxNameBytes bytes (the rest is cut off).
constexpr size_t kMaxNameSections = 64;
constexpr size_t kMaxNameBytes = 4096;

// The name, in the form the name cleaning (CleanFileName) reads, chosen as most receiving
// servers choose it (RFC 6266): an extended "filename*" value, else a name continued over
// "filename*0", "filename*1", ... (plain or charset-encoded sections), else "filename".
// Of parameters with the same name the first counts; one that cannot be decoded (an extended
// value without its charset and language) is passed over. A plain name is given as written
// (a quoted one with its surrounding quotes, for the cleaning to remove exactly those); a
// decoded one in UTF-8 (ISO-8859-1 converted, ill-formed UTF-8 as U+FFFD; other charsets
// keep their bytes), written so that the cleaning gives it back unchanged. Empty without
// any file name parameter.
std::string DispositionFileName(const std::string& value);

}  // namespace hix
