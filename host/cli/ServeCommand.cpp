#include "ServeCommand.h"

#include <iostream>
#include <mutex>

#include "CommandLine.h"
#include "DecisionPrinter.h"
#include "HostSession.h"
#include "ServeSettings.h"
#include "UploadServer.h"

namespace hixcli {

namespace {

std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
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
           "                      [--host-stdout FILE]\n"
           "\n"
           "A loopback HTTP endpoint for real clients. Each request is read whole (headers, then\n"
           "a Content-Length or chunked body, bytes kept as received) and decided as a captured\n"
           "request whose remote address and port are the listener's own. Answers: 403 with the\n"
           "policy's message when the upload is forbidden, 200 otherwise, 413 for a request\n"
           "above --max-request-bytes (default 67108864). GET / answers a page with a file form\n"
           "that posts back here. One line per decided request on standard output (as decide\n"
           "prints it) unless --quiet. Stops on SIGINT or SIGTERM. PORT 0 takes any free port;\n"
           "--port-file receives the bound port number.\n";
}

int ServeCommand::Run(const CommandLine& args) {
    UploadServer::Options options;
    std::string error;
    if (!ReadListenOptions(args, options, error)) {
        std::cerr << "webupload-host serve: " << error << "\n";
        return 2;
    }
    HostSession host;
    if (!host.Open(args.Value("config", HostConfig::DefaultPath()), error, args.Value("host-stdout", StdoutDiversion::kDiscard))) {
        std::cerr << "webupload-host serve: " << error << "\n";
        return 1;
    }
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
        Decision d = host.Decide(request.Request(), address, boundPort);
        d.source = request.Method() + " " + request.Target();
        if (!quiet) {
            std::lock_guard<std::mutex> guard(outputLock);
            printer.Print(d);
            std::cout.flush();
        }
        std::string files = HtmlEscape(DecisionPrinter::FilesText(d));
        if (d.verdict == 2) {
            response.status = 403;
            // The pop-up text names the file; without a pop-up, the policy's message alone.
            std::string text = !d.popupText.empty() ? d.popupText
                               : message.empty()    ? std::string("This upload is not allowed.")
                                                    : message;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            response.body = Page("Upload forbidden", "<h1>Upload forbidden</h1>\n<p class=\"message\">" +
                                                         HtmlEscape(text) + "</p>\n<p>Files: " + files + "</p>\n");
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
    int signal = server.Run();
    std::cerr << "webupload-host serve: stopped" << (signal ? " by signal " + std::to_string(signal) : std::string())
              << "\n";
    host.Close();
    return 0;
}

}  // namespace hixcli
