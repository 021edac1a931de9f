#pragma once

#include <string>

// One uploaded file found in a captured request.
struct UploadFile {
    std::string fileName;  // cleaned, system ANSI code page; may be empty
    std::string fileData;  // the file bytes present in the captured buffer
};
