// What made a request unreadable: the named reasons for refusing a request whose body the
// module could not frame or parse. The names are the ones written to the log.
#pragma once

namespace hix {

enum class UploadAnomaly {
    None,
    HttpFramingError,      // http-parser refused the request after its request line
    MultipartNoDelimiter,  // a multipart body ended without a single delimiter line
    MultipartBadHeader,    // a part's header block could not be read
    MultipartParseError,   // the multipart parser refused a byte of the body
    MultipartAmbiguous,    // receivers read a line of the body differently (look-alike, line breaks,
                           // a delimiter at the start of part data, a part header repeated differently),
                           // or take another boundary from the Content-Type
    MultipartTruncated,    // a complete request whose multipart body ended inside a part's header
                           // block, or whose nested multipart part ended before its closing delimiter
    HttpConflictingHeaders,  // a repeated Content-Type that reads the body another way than the
                             // first, or a repeated Content-Encoding or Transfer-Encoding
    ContentEncodingError,  // a content or transfer coding could not be decoded
    DecodedSizeLimit,      // a coded body reached the decoding limit outside any file
    TooManyFiles,          // more file parts in the buffer than the configured bound
    TooManyRequests,       // more upload requests in the buffer than the configured bound
    OutOfMemory,           // memory ran out while the request was read or decided
};

// The anomaly's name ("multipart_no_delimiter", ...); "none" for None.
const char* UploadAnomalyName(UploadAnomaly anomaly);
// Whether the module settings may let the request be decided on the files found instead
// (the anomalies of the body's reading), or it is always refused (bounds, memory).
bool UploadAnomalyMayBeDecided(UploadAnomaly anomaly);

}  // namespace hix
