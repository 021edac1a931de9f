#include "http/UploadAnomaly.h"

namespace hix {

const char* UploadAnomalyName(UploadAnomaly anomaly) {
    switch (anomaly) {
        case UploadAnomaly::None: return "none";
        case UploadAnomaly::HttpFramingError: return "http_framing_error";
        case UploadAnomaly::MultipartNoDelimiter: return "multipart_no_delimiter";
        case UploadAnomaly::MultipartBadHeader: return "multipart_bad_header";
        case UploadAnomaly::MultipartParseError: return "multipart_parse_error";
        case UploadAnomaly::MultipartAmbiguous: return "multipart_ambiguous";
        case UploadAnomaly::MultipartTruncated: return "multipart_truncated";
        case UploadAnomaly::HttpConflictingHeaders: return "http_conflicting_headers";
        case UploadAnomaly::ContentEncodingError: return "content_encoding_error";
        case UploadAnomaly::DecodedSizeLimit: return "decoded_size_limit";
        case UploadAnomaly::TooManyFiles: return "too_many_files";
        case UploadAnomaly::TooManyRequests: return "too_many_requests";
        case UploadAnomaly::OutOfMemory: return "out_of_memory";
    }
    return "unknown";
}

bool UploadAnomalyMayBeDecided(UploadAnomaly anomaly) {
    switch (anomaly) {
        case UploadAnomaly::HttpFramingError:
        case UploadAnomaly::MultipartNoDelimiter:
        case UploadAnomaly::MultipartBadHeader:
        case UploadAnomaly::MultipartParseError:
        case UploadAnomaly::MultipartAmbiguous:
        case UploadAnomaly::ContentEncodingError:
            return true;
        default:
            return false;
    }
}

}  // namespace hix
