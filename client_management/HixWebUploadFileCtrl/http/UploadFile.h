#pragma once

#include <string>

#include "http/FileBytes.h"

namespace hix {

// One uploaded file found in a captured request.
struct UploadFile {
    std::string fileName;  // cleaned, UTF-8 (as the user sent it); may be empty
    FileBytes fileData;    // the file bytes: spans of the captured buffer, copies only where needed
    // Its decoded bytes reached the decoding limit: it is larger than fileData holds.
    bool beyondDecodeLimit = false;
};

}  // namespace hix
