// A fixture around a DecisionHost named after the running test, with one sensitive document
// registered with the engine (count 0) and protection on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "DecisionHost.h"

namespace decision {

class DecisionTest : public ::testing::Test {
protected:
    // The host with the engine installed, `sensitive` registered and a size limit of maxMB.
    void MakeHost(const std::string& sensitive, uint64_t maxMB) {
        host_.reset(new DecisionHost(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        host_->InstallEngine();
        host_->Register(sensitive, 0, "sensitive.bin");
        host_->SetPolicy(true, maxMB);
    }
    // Starts the module and forgets the records and lines its start made.
    void Start() {
        host_->StartModule();
        host_->ClearRecords();
    }
    size_t Lines(const std::string& text) const { return host_->LogLinesWith(text).size(); }

    std::unique_ptr<DecisionHost> host_;
};

}  // namespace decision
