#include "ServeCommand.h"

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <iostream>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>

#include "CommandLine.h"
#include "DecisionPrinter.h"
#include "HostSession.h"
#include "HtmlText.h"
#include "ServeSettings.h"
#include "UploadServer.h"

namespace hixcli {

namespace {

// A module object that decided an upload this large is created afresh once it is idle.
constexpr std::size_t kRecycleIdleBytes = 1u << 20;
constexpr int kMappedBufferBytes = 4 << 20;
constexpr std::chrono::seconds kTidyEvery{1};

std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(title) +
           "</title></head>\n<body>\n" + body + "</body></html>\n";
}

const char* kFormBody =
    "<h1>webupload-host</h1>\n"
    "<p>Files posted here are decided by the web-upload control module.</p>\n"
    "<form id=\"upload\" method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">\n"
    "<input type=\"text\" name=\"note\" value=\"from the form\">\n"
    "<input type=\"file\" id=\"file\" name=\"file\" multiple>\n"
    "<button type=\"submit\" id=\"send\">Upload</button>\n"
    "</form>\n";

}  // namespace

const char* ServeCommand::Help() {
    return "usage: webupload-host [--config FILE] serve --listen 127.0.0.1:PORT\n"
           "                      [--max-request-bytes N] [--threads N] [--port-file FILE] [--quiet]\n"
           "                      [--host-stdout FILE] [--max-connections N] [--buffer-budget N]\n"
           "                      [--max-header-bytes N] [--header-seconds N] [--body-seconds N]\n"
           "\n"
           "A loopback HTTP endpoint for real clients. Each request is read whole (headers, then\n"
           "a Content-Length or chunked body, bytes kept as received) and decided as a captured\n"
           "request whose remote address and port are the listener's own. Answers: 403 with the\n"
           "policy's message when the upload is forbidden, 200 otherwise, 413 for a request\n"
           "above --max-request-bytes (default 67108864). GET / answers a page with a file form\n"
           "that posts back here. One line per decided request on standard output (as decide\n"
           "prints it) unless --quiet. Stops on SIGINT or SIGTERM. PORT 0 takes any free port;\n"
           "--port-file receives the bound port number.\n"
           "\n"
           "  --threads N            worker threads, each with a module object of its own\n"
           "                         (default: one per processor)\n"
           "  --max-connections N    connections at once; above, 503 (default 256)\n"
           "  --buffer-budget N      request bytes held by all connections together; a\n"
           "                         request that does not fit waits (default 268435456, at\n"
           "                         least --max-request-bytes)\n"
           "  --max-header-bytes N   header block bound; above, 431 (default 262144)\n"
           "  --header-seconds N     time for a whole header block (default 10)\n"
           "  --body-seconds N       time for a whole body after its headers (default 120)\n";
}

int ServeCommand::Run(const CommandLine& args) {
#if defined(__GLIBC__)
    // Buffers of large uploads are mapped for themselves and go back to the system when
    // freed: the allocator would otherwise raise this bound after each large free and keep
    // such buffers at the top of every thread's heap, which only that thread's frees give
    // back.
    mallopt(M_MMAP_THRESHOLD, kMappedBufferBytes);
#endif
    UploadServer::Options options;
    std::string error;
    if (!ReadListenOptions(args, options, error)) {
        std::cerr << "webupload-host serve: " << error << "\n";
        return 2;
    }
    HostSession host;
    // One module object per worker thread: decisions run side by side.
    if (!host.Open(args.Value("config", HostConfig::DefaultPath()), error,
                   args.Value("host-stdout", StdoutDiversion::kDiscard), options.threads)) {
        std::cerr << "webupload-host serve: " << error << "\n";
        return 1;
    }
    // Large uploads leave nothing behind: a module object that decided one is created afresh.
    host.Recycle(0, kRecycleIdleBytes);
    const bool quiet = args.Has("quiet");
    std::mutex outputLock;
    DecisionPrinter printer(std::cout, false, 28);
    unsigned boundPort = 0;
    const std::string address = options.address;
    const std::string message = host.Config().message;

    UploadServer server(options, [&](const HttpRequestReader& request) {
        HttpResponse response;
        if (request.Method() == "GET" && (request.Target() == "/" || request.Target() == "/index.html")) {
            response.body = Page("webupload-host", kFormBody);
            return response;
        }
        if (request.Method() == "GET" && request.Target() == "/favicon.ico") {
            response.status = 404;
            response.body = Page("404 Not Found", "<p>No such page.</p>\n");
            return response;
        }
        std::string_view bytes = request.Request();
        Decision d = host.Decide(bytes.data(), bytes.size(), address, boundPort);
        d.source = request.Method() + " " + request.Target();
        if (!d.delivered) {
            // Nothing decided the request: it is refused, never let through.
            response = HttpResponse::Page(503, "The upload could not be decided.");
            return response;
        }
        if (!quiet) {
            std::lock_guard<std::mutex> guard(outputLock);
            printer.Print(d);
            std::cout.flush();
        }
        std::string files = EscapeHtml(DecisionPrinter::FilesText(d));
        if (d.verdict == 2) {
            response.status = 403;
            // The pop-up text names the file; without a pop-up, the policy's message alone.
            std::string text = !d.popupText.empty() ? d.popupText
                               : message.empty()    ? std::string("This upload is not allowed.")
                                                    : message;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            response.body = Page("Upload forbidden", "<h1>Upload forbidden</h1>\n<p class=\"message\">" +
                                                         EscapeHtml(text) + "</p>\n<p>Files: " + files + "</p>\n");
        } else {
            response.body = Page(d.verdict == 1 ? "Upload allowed" : "Not an upload",
                                 std::string(d.verdict == 1 ? "<h1>Upload allowed</h1>\n" : "<h1>Not an upload</h1>\n") +
                                     "<p>Files: " + files + "</p>\n");
        }
        return response;
    });
    if (!server.Listen(error)) {
        std::cerr << "webupload-host serve: " << error << "\n";
        return 1;
    }
    boundPort = server.BoundPort();
    if (!WritePortFile(args, boundPort, error)) {
        std::cerr << "webupload-host serve: " << error << "\n";
        return 1;
    }
    std::cerr << "webupload-host serve: listening on http://" << address << ":" << boundPort
              << "/ (Ctrl-C stops)\n";
    // Once a second, module objects that decided a large upload and sit idle are created
    // afresh, and the memory freed since goes back to the system: a server that had a burst
    // of large uploads comes back to its idle size.
    std::mutex tidyLock;
    std::condition_variable tidyWake;
    bool stopping = false;
    std::thread tidy([&] {
        std::unique_lock<std::mutex> guard(tidyLock);
        int trims = 0;
        while (!tidyWake.wait_for(guard, kTidyEvery, [&] { return stopping; })) {
            // Also on the next two rounds: connections let go of their buffers a little later.
            if (host.RecycleIdle() > 0) trims = 3;
            if (trims > 0) {
                --trims;
#if defined(__GLIBC__)
                malloc_trim(0);
#endif
            }
        }
    });
    int signal = server.Run();
    {
        std::lock_guard<std::mutex> guard(tidyLock);
        stopping = true;
    }
    tidyWake.notify_one();
    tidy.join();
    std::cerr << "webupload-host serve: stopped" << (signal ? " by signal " + std::to_string(signal) : std::string())
              << "\n";
    host.Close();
    return 0;
}

}  // namespace hixcli
