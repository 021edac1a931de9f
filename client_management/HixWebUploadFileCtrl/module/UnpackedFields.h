// The record the dispatcher builds from a PackedFieldsPayload for IDlpModule::OnRecordEvent:
// the six texts in payload order and the key/value pairs, ordered by byte-wise comparison of
// the keys (the first value of a repeated key wins). It lives only for the handler call.
#pragma once

#include <map>
#include <string>

#include "hixsdk/HixModuleKit.h"

namespace DLPSUBMODULE {

struct UnpackedFields {
    std::string texts[6];
    std::map<std::string, std::string> pairs;
};

}  // namespace DLPSUBMODULE
