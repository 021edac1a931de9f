// Entry shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the run size for the multipart parser; the rest is a captured
// request, fed to the upload parser whole and, as a body, to a multipart parser in runs.
int FuzzUploadInput(const uint8_t* data, size_t size);
