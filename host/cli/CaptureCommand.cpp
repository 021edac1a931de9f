#include "CaptureCommand.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "CommandLine.h"
#include "ServeSettings.h"
#include "UploadServer.h"

namespace hixcli {

const char* CaptureCommand::Help() {
    return "usage: webupload-host capture --listen ADDR:PORT --dir DIR [--count N]\n"
           "                              [--port-file FILE] [--max-request-bytes N]\n"
           "\n"
           "Listens on ADDR:PORT (port 0: any free port) and writes each request received,\n"
           "byte for byte, to DIR/001.http, DIR/002.http, ... answering 200. Stops after N\n"
           "requests, or on SIGINT/SIGTERM. --port-file receives the bound port number.\n";
}

int CaptureCommand::Run(const CommandLine& args) {
    UploadServer::Options options;
    std::string error;
    if (!ReadListenOptions(args, options, error)) {
        std::cerr << "webupload-host capture: " << error << "\n";
        return 2;
    }
    std::string dir = args.Value("dir");
    if (dir.empty()) {
        std::cerr << "webupload-host capture: --dir is required\n";
        return 2;
    }
    long count = std::atol(args.Value("count", "0").c_str());
    std::mutex lock;
    std::atomic<long> seen{0};
    UploadServer* serverPtr = nullptr;
    bool writeFailed = false;
    UploadServer server(options, [&](const HttpRequestReader& request) {
        HttpResponse response;
        std::lock_guard<std::mutex> guard(lock);
        long n = ++seen;
        char name[32];
        std::snprintf(name, sizeof name, "/%03ld.http", n);
        std::ofstream out(dir + name, std::ios::binary | std::ios::trunc);
        std::string_view bytes = request.Request();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            writeFailed = true;
            response.status = 500;
            response.body = "cannot write " + dir + name + "\n";
        } else {
            response.contentType = "text/plain";
            response.body = "captured " + std::to_string(bytes.size()) + " bytes\n";
        }
        if (count > 0 && n >= count && serverPtr) serverPtr->Stop();
        return response;
    });
    serverPtr = &server;
    if (!server.Listen(error)) {
        std::cerr << "webupload-host capture: " << error << "\n";
        return 1;
    }
    if (!WritePortFile(args, server.BoundPort(), error)) {
        std::cerr << "webupload-host capture: " << error << "\n";
        return 1;
    }
    server.Run();
    return writeFailed ? 1 : 0;
}

}  // namespace hixcli
