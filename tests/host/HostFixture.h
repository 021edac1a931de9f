// A loaded host framework in a fresh work folder, and raw table calls as a C host makes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixFramework.h"

namespace hixtest {

// Entry `slot` of the object's table, as a function pointer of type Fn.
template <class Fn>
Fn Slot(void* object, int slot) {
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Fn>(table[slot]);
}

inline uint32_t RawAddRef(void* o) { return Slot<uint32_t(HIX_ROF_CALL*)(void*)>(o, 0)(o); }
inline uint32_t RawRelease(void* o) { return Slot<uint32_t(HIX_ROF_CALL*)(void*)>(o, 1)(o); }
inline int32_t RawQuery(void* o, const Base::RofIid& iid, void** out) {
    return Slot<int32_t(HIX_ROF_CALL*)(void*, const Base::RofIid*, void**)>(o, 2)(o, &iid, out);
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = hixhost::HostEnvironment::MakeWorkFolder(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        config_ = hixhost::HostConfig::ForWorkFolder(folder_);
        Configure(config_);
        env_.reset(new hixhost::HostEnvironment(config_));
        std::string error;
        ASSERT_TRUE(env_->Load(&error)) << error;
    }

    // Adjusts the configuration before the libraries are loaded.
    virtual void Configure(hixhost::HostConfig&) {}

    void Apply(const hixhost::HostConfig& config) {
        std::string error;
        ASSERT_TRUE(env_->Apply(config, &error)) << error;
    }

    // CreateRofObject of a loaded framework library; the caller releases the answer.
    void* Create(const std::string& library, const Base::RofIid& iid, int32_t* code = nullptr) {
        auto factory = reinterpret_cast<NSFRAMEWORK::CreateRofObjectFn>(
            env_->LibraryExport(library, NSFRAMEWORK::kCreateRofObjectExport));
        if (!factory) return nullptr;
        void* out = reinterpret_cast<void*>(1);
        int32_t rc = factory(&iid, &out);
        if (code) *code = rc;
        return out;
    }

    std::string folder_;
    hixhost::HostConfig config_;
    std::unique_ptr<hixhost::HostEnvironment> env_;
};

}  // namespace hixtest
