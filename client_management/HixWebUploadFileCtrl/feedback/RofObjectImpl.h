// Reference-counted framework objects implemented inside the module.
//
// An object built on CRofObjectImpl is laid out as
//   [object face] [signed 32-bit reference count] [interface face(s) of the derived class]
// The object face is for the module only:
//   0 FinalRelease  - hook run when the count drops to 0, before the object is destroyed
//   1 DestroyObject - destroys and frees the object through its creator
// The interface faces are what the host sees; their AddRef/Release/QueryInterface are
// implemented by the derived class in terms of InternalAddRef/InternalRelease.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "hixsdk/HixFramework.h"

namespace Base {

class CRofObjectBase {
public:
    CRofObjectBase() = default;
    CRofObjectBase(const CRofObjectBase&) = delete;
    CRofObjectBase& operator=(const CRofObjectBase&) = delete;

    virtual void HIX_ROF_CALL FinalRelease() = 0;   // 0
    virtual void HIX_ROF_CALL DestroyObject() = 0;  // 1

protected:
    ~CRofObjectBase() = default;

    uint32_t InternalAddRef() { return static_cast<uint32_t>(refCount_.fetch_add(1) + 1); }
    // Runs the object face's operations 0 and 1 when the count reaches 0; the object is
    // gone afterwards.
    uint32_t InternalRelease() {
        const int32_t count = refCount_.fetch_sub(1) - 1;
        if (count == 0) {
            FinalRelease();
            DestroyObject();
        }
        return static_cast<uint32_t>(count);
    }
    int32_t RefCount() const { return refCount_.load(); }

private:
    std::atomic<int32_t> refCount_{0};
};

// Creates objects with the module's heap and destroys them the same way.
template <class T>
struct default_object_creator {
    // A new object with reference count 0, or null when memory is short.
    static T* CreateInstance() { return new (std::nothrow) T(); }
    static void DestroyInstance(T* object) { delete object; }
};

// Object face of T: an empty final-release hook and destruction through Destroyer.
template <class T, class Creator, class Destroyer>
class CRofObjectImpl : public CRofObjectBase {
public:
    static T* CreateInstance() { return Creator::CreateInstance(); }

    void HIX_ROF_CALL FinalRelease() override {}
    void HIX_ROF_CALL DestroyObject() override { Destroyer::DestroyInstance(static_cast<T*>(this)); }

protected:
    ~CRofObjectImpl() = default;
};

}  // namespace Base

namespace PopUpWindow {

// A pop-up result receiver: the object face plus the IActionReciver face, whose
// reference counting and interface lookup are done here. OnResult is left to T.
template <class T, class Creator>
class defaultActionReciverImpl : public Base::CRofObjectImpl<T, Creator, Creator>,
                                 public NSFRAMEWORK::IActionReciver {
public:
    // IActionReciver / ISmartUnknown
    uint32_t HIX_ROF_CALL AddRef() override { return this->InternalAddRef(); }
    uint32_t HIX_ROF_CALL Release() override { return this->InternalRelease(); }
    int32_t HIX_ROF_CALL QueryInterface(const Base::RofIid* iid, void** out) override {
        if (out == nullptr) return Base::kRofNoInterface;
        *out = nullptr;
        if (iid == nullptr) return Base::kRofNoInterface;
        if (*iid == NSFRAMEWORK::IID_ActionReciver || *iid == Base::IID_RofObject) {
            NSFRAMEWORK::IActionReciver* face = this;
            face->AddRef();
            *out = face;
            return Base::kRofOk;
        }
        return Base::kRofNoInterface;
    }

protected:
    ~defaultActionReciverImpl() = default;
};

}  // namespace PopUpWindow
