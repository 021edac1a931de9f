#include "UploadFuzzEntry.h"

#include <string>

#include "http/CHttpWebUploadParser.h"
#include "http/MultipartParser.h"
#include "http/StringUtil.h"

namespace {

int Count(MultipartParserState* p, const char*, size_t n) {
    *static_cast<size_t*>(p->userData) += n;
    return 0;
}
int Notify(MultipartParserState*) { return 0; }

}  // namespace

int FuzzUploadInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t run = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    static CHttpWebUploadParser parser;  // kept across inputs, as the module keeps it
    static bool configured = false;
    if (!configured) {
        parser.SetWebmailHosts({"mail.example.test", "ftn.example.test"});
        configured = true;
    }
    parser.BeginRequest();
    parser.Execute(bytes, length);
    for (const UploadFile& file : parser.Files()) {
        if (file.fileData.size() > length) __builtin_trap();
    }
    (void)parser.GetUploadUrl();

    size_t seen = 0;
    const MultipartParserSettings settings = {Count, Count, Count, Notify, Notify, Notify, Notify};
    MultipartParserState* multipart = MultipartParserInit("--xyz", &settings, &seen);
    for (size_t at = 0; at < length; at += run) {
        const size_t n = length - at < run ? length - at : run;
        if (MultipartParserExecute(multipart, bytes + at, n) != n) break;
    }
    MultipartParserFree(multipart);

    const std::string text(bytes, length);
    std::string name = text;
    CleanFileName(name);
    (void)UrlDecodeToAnsi(text);
    return 0;
}
