// The factory of the streaming decoders and the reading of coding lists (IStreamDecoder.h).
#include <memory>

#include "http/CBase64Decoder.h"
#include "http/CInflateDecoder.h"
#include "http/CQuotedPrintableDecoder.h"
#include "http/IStreamDecoder.h"

namespace hix {

std::unique_ptr<IStreamDecoder> MakeStreamDecoder(ContentCoding coding, IByteSink& sink, uint64_t outputLimit) {
    switch (coding) {
    case ContentCoding::Base64:
        return std::make_unique<CBase64Decoder>(sink, outputLimit);
    case ContentCoding::QuotedPrintable:
        return std::make_unique<CQuotedPrintableDecoder>(sink, outputLimit);
    case ContentCoding::Gzip:
    case ContentCoding::Deflate:
        return std::make_unique<CInflateDecoder>(sink, outputLimit);
    case ContentCoding::Identity:
        break;
    }
    return nullptr;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ParseContentCodings(const std::string& value, std::vector<ContentCoding>& codings, bool& chunked) {
    codings.clear();
    chunked = false;
    bool allKnown = true;
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        // One coding: its name up to a ";" (transfer coding parameters), blanks around it.
        size_t end = value.find(';', start);
        if (end == std::string::npos || end > comma) end = comma;
        size_t first = start;
        while (first < end && IsBlank(value[first])) ++first;
        size_t last = end;
        while (last > first && IsBlank(value[last - 1])) --last;
        std::string name;
        for (size_t i = first; i < last; ++i) name += Lower(value[i]);
        start = comma + 1;
        if (name.empty()) continue;
        if (name == "chunked") {
            chunked = true;
        } else if (name == "gzip" || name == "x-gzip") {
            codings.push_back(ContentCoding::Gzip);
        } else if (name == "deflate") {
            codings.push_back(ContentCoding::Deflate);
        } else if (name == "base64") {
            codings.push_back(ContentCoding::Base64);
        } else if (name == "quoted-printable") {
            codings.push_back(ContentCoding::QuotedPrintable);
        } else if (name != "identity" && name != "binary" && name != "7bit" && name != "8bit") {
            allKnown = false;
        }
    }
    return allKnown;
}

}  // namespace hix
