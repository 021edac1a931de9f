#include "policy/CDlpPreventLeakageBiz.h"

#include <cstdint>
#include <mutex>

#include "digest/Md5.h"
#include "hixsdk/HixModuleKit.h"
#include "hostaccess/HostServices.h"
#include "log/DecisionWording.h"
#include "log/ModuleLog.h"
#include "util/StringUtil.h"

namespace hix {

namespace {

constexpr uint32_t kFirstRange = 1024;
constexpr uint32_t kSecondRangeEnd = 65536;

// The two interfaces of "module.tervo", obtained once per process and shared; each stays
// null while the service does not answer and is asked again next time.
struct TrustBindings {
    std::mutex lock;
    NSFRAMEWORK::ITrustQuery* trustQuery = nullptr;
    NSFRAMEWORK::ISignatureVerifier* signatureVerifier = nullptr;
};

TrustBindings& Trust() {
    static TrustBindings bindings;
    return bindings;
}

// Whether the library at path may be loaded: only when both interfaces are there, and then
// when the host waives the check or accepts the file's signature.
bool MayLoad(const wchar_t* path) {
    TrustBindings& t = Trust();
    std::lock_guard<std::mutex> lock(t.lock);
    if (!t.trustQuery)
        t.trustQuery = host::CreateService<NSFRAMEWORK::ITrustQuery>(NSFRAMEWORK::kServiceTervo,
                                                                           NSFRAMEWORK::IID_TrustQuery);
    if (!t.signatureVerifier)
        t.signatureVerifier = host::CreateService<NSFRAMEWORK::ISignatureVerifier>(
            NSFRAMEWORK::kServiceTervo, NSFRAMEWORK::IID_SignatureVerifier);
    if (!t.trustQuery || !t.signatureVerifier) return false;
    if (t.trustQuery->IsSignatureCheckWaived()) return true;
    return t.signatureVerifier->VerifyFile(path);
}

// Lower-case hexadecimal MD5 of the file's bytes [begin, end), NUL-terminated by the string.
std::string DigestText(const FileBytes& data, uint64_t begin, uint64_t end) {
    uint8_t digest[16];
    data.Digest(begin, end, digest);
    std::string hex = Md5ToHex(digest);
    for (char& c : hex)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return hex;
}

bool Clears(int32_t count) { return count != 0 && count != -1; }

}  // namespace

void CDlpPreventLeakageBiz::Init() {
    std::wstring folder = host::GetFolderPath(NSFRAMEWORK::kFolderProgram);
    if (folder.empty()) return;

    wchar_t path[platform::kMaxPath] = {};
    platform::PathCombine(path, folder.c_str(), NSFRAMEWORK::kEngineRelativePath);

    // The file checked is the file loaded: it is held open from the check to the load, so
    // that no other library can be put in its place meanwhile, and checked and loaded
    // through the name of the open file where the system has one.
    struct Held {
        platform::HeldFile file;
        ~Held() { platform::ReleaseHeldFile(file); }
    } held;
    const bool accepted = platform::HoldFile(path, held.file) && MayLoad(held.file.path);
    HIX_LOG(log::kLevelProgress, L"CDlpPreventLeakageBiz::Init", L"CheckSign is:%s, dllpath:%s",
            accepted ? L"success" : L"fail", path);
    if (!accepted) return;

    engineModule_ = platform::LoadLibraryFile(held.file.path);
    if (!engineModule_) return;
    sendCountEntry_ = reinterpret_cast<NSFRAMEWORK::GetSendCountFn>(
        platform::FindExport(engineModule_, NSFRAMEWORK::kGetSendCountExport));
}

void CDlpPreventLeakageBiz::Uninit() {
    sendCountEntry_ = nullptr;
    if (engineModule_) {
        platform::FreeLibraryHandle(engineModule_);
        engineModule_ = nullptr;
    }
}

int CDlpPreventLeakageBiz::DoProcess(const std::string& fileName, const FileBytes& fileData) {
    const int32_t n = static_cast<int32_t>(fileData.size());
    if (n == 0 || !sendCountEntry_) return DLPSUBMODULE::kVerdictForbidden;
    // A size that reads as negative in 32 bits takes the one-question path over the first
    // kilobyte at most: no range ever reaches past the data.
    const uint32_t size = static_cast<uint32_t>(fileData.size());
    const FileBytes& data = fileData;
    const std::wstring name = WideFromUtf8(fileName);

    if (n <= static_cast<int32_t>(kFirstRange)) {
        std::string d1 = DigestText(data, 0, size < kFirstRange ? size : kFirstRange);
        int32_t c = sendCountEntry_(0, 0, d1.c_str(), 32, nullptr, 0, nullptr, 0);
        HIX_LOG(log::kLevelProgress, L"CDlpPreventLeakageBiz::DoProcess", L"" HIX_DECISION_ENGINE_FILE "%s, fileMd5_1K:%s" HIX_DECISION_ENGINE_COUNT "_1K:%d",
                name.c_str(), host::Cp936ToWide(d1).c_str(), c);
        return Clears(c) ? DLPSUBMODULE::kVerdictAllowed : DLPSUBMODULE::kVerdictForbidden;
    }

    std::string d1 = DigestText(data, 0, kFirstRange);
    int32_t c1 = sendCountEntry_(0, 0, d1.c_str(), 32, nullptr, 0, nullptr, 0);
    HIX_LOG(log::kLevelProgress, L"CDlpPreventLeakageBiz::DoProcess", L"" HIX_DECISION_ENGINE_FILE "%s, fileMd5_1K:%s" HIX_DECISION_ENGINE_COUNT "_1K:%d",
            name.c_str(), host::Cp936ToWide(d1).c_str(), c1);
    if (!Clears(c1)) return DLPSUBMODULE::kVerdictForbidden;

    const uint32_t secondEnd = size < kSecondRangeEnd ? size : kSecondRangeEnd;
    std::string d2 = DigestText(data, kFirstRange, secondEnd);
    int32_t c2 = sendCountEntry_(0, 0, d1.c_str(), 32, d2.c_str(), 32, nullptr, 0);
    HIX_LOG(log::kLevelProgress, L"CDlpPreventLeakageBiz::DoProcess", L"" HIX_DECISION_ENGINE_FILE "%s, fileMd5_63K:%s" HIX_DECISION_ENGINE_COUNT "_63K:%d",
            name.c_str(), host::Cp936ToWide(d2).c_str(), c2);
    if (!Clears(c2)) return DLPSUBMODULE::kVerdictForbidden;
    if (size <= kSecondRangeEnd) return DLPSUBMODULE::kVerdictAllowed;

    std::string d3 = DigestText(data, kSecondRangeEnd, size);
    int32_t c3 = sendCountEntry_(0, 0, d1.c_str(), 32, d2.c_str(), 32, d3.c_str(), 32);
    HIX_LOG(log::kLevelProgress, L"CDlpPreventLeakageBiz::DoProcess", L"" HIX_DECISION_ENGINE_FILE "%s, fileMd5_remain:%s" HIX_DECISION_ENGINE_COUNT "_63K:%d",
            name.c_str(), host::Cp936ToWide(d3).c_str(), c3);
    return Clears(c3) ? DLPSUBMODULE::kVerdictAllowed : DLPSUBMODULE::kVerdictForbidden;
}

}  // namespace hix
