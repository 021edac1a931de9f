#include "framework/trust/SignatureVerifier.h"

#include <algorithm>
#include <string>

#include "framework/common/ConfigStore.h"
#include "framework/common/RecordFile.h"
#include "framework/common/Sha256.h"

namespace hixfw {

bool HIX_ROF_CALL SignatureVerifier::VerifyFile(const wchar_t* path) {
    try {
        auto config = ConfigStore::Instance().Current();
        if (config->pinnedSha256.empty()) return false;
        std::string bytes;
        if (!RecordFile::ReadWide(path, bytes)) return false;
        std::string digest = Sha256::HexOf(bytes);
        const auto& pins = config->pinnedSha256;
        return std::find(pins.begin(), pins.end(), digest) != pins.end();
    } catch (...) {
        return false;
    }
}

}  // namespace hixfw
