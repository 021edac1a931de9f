// Entry shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte b picks the run size (1 + b % 64) in which the multipart parser and the
// content decoders are fed, and the upload parser's settings (b / 64: a small file-count
// bound, deciding on the files found, a small size limit); the rest is a captured request,
// fed to the upload parser whole and, as a body, to a multipart parser and to each decoder
// in runs, and read as a request head, a coding list, a Content-Disposition value, a file
// name, a request target and a JSON text.
int FuzzUploadInput(const uint8_t* data, size_t size);
