// Access to the host framework from inside the module: the framework roots, service lookup
// by name, and the text conversions built on the host's utility service.
//
// Services are found at run time among the libraries already loaded in the process; a
// missing library, export, service or interface gives null (or empty text), never an error.
#pragma once

#include <cstdint>
#include <string>

#include "hixsdk/HixFramework.h"

namespace hix {
namespace host {

// Looks up serviceName in the framework's registry and asks its factory for iid. The
// caller owns one reference to the answer (release it after use), or gets null.
void* CreateServiceInterface(const char* serviceName, const Base::RofIid& iid);

template <class T>
T* CreateService(const char* serviceName, const Base::RofIid& iid) {
    return static_cast<T*>(CreateServiceInterface(serviceName, iid));
}

// The utility service answered by "RofBase.dll" (not reference-taken; lives as long as the
// process), or null.
NSFRAMEWORK::IUtilityService* FrameworkUtility();

// PathService folder (kFolderProgram, kFolderLogSettings) of "module.core"; empty text when
// the service or the folder is missing.
std::wstring GetFolderPath(uint32_t folderId);

// Text conversions through the framework utility service; without it through the module's
// own conversion of the same code page (CodePageToWide, WideToCodePage of util/StringUtil).
// The answer ends at its first NUL.
std::wstring Cp936ToWide(const std::string& text);
std::string WideToCp936(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// True once, for the first caller after a text was converted without the utility service:
// the module log asks at every statement and reports it once (level 35) before its line.
bool TakeUtilityFallbackNotice();
// "HixWebUploadFileCtrl" in UTF-8.
const std::string& ModuleNameUtf8();

// Holds one reference of a framework interface and releases it at scope end.
template <class T>
class RofRef {
public:
    RofRef() = default;
    explicit RofRef(T* p) : p_(p) {}
    RofRef(const RofRef&) = delete;
    RofRef& operator=(const RofRef&) = delete;
    RofRef(RofRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    RofRef& operator=(RofRef&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~RofRef() { reset(); }
    void reset(T* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
private:
    T* p_ = nullptr;
};

}  // namespace host
}  // namespace hix
