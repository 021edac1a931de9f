// "capture": a loopback listener that writes every request it receives, byte for byte,
// to a file of its own (DIR/001.http, DIR/002.http, ...) and answers 200. It decides
// nothing; scripts use it to record what real clients send.
#pragma once

namespace hixcli {

class CommandLine;

class CaptureCommand {
public:
    static int Run(const CommandLine& args);
    static const char* Help();
};

}  // namespace hixcli
