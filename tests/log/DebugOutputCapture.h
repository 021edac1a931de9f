// Collects what the process writes to the debugger output while an instance lives: on
// Linux the stand-in writes it to standard error; on Windows OutputDebugStringW raises a
// printing exception that a vectored handler sees before any debugger would.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    // The text written so far, as UTF-8.
    std::string Text();

private:
#if defined(_WIN32)
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* info);
    void* handler_ = nullptr;
#else
    std::string path_;
    int savedStderr_ = -1;
#endif
};
