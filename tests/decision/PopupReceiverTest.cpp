// The pop-up receiver lives in the module library: the host's pop-up manager is told to
// keep none when the module is uninitialised or released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecisionHost.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::MultipartRequest;

namespace {

// The receiver registrations, in order: true for a receiver, false for none.
std::vector<bool> Registrations(DecisionHost& host) {
    std::vector<bool> out;
    for (const hixhost::PopupEvent& e : host.Host().PopupEvents())
        if (e.event == "receiver") out.push_back(e.set);
    return out;
}

size_t Events(DecisionHost& host, const char* name) {
    size_t n = 0;
    for (const hixhost::PopupEvent& e : host.Host().PopupEvents()) n += e.event == name;
    return n;
}

}  // namespace

TEST(PopupReceiver, GivenBackOnUninitAndOnRelease) {
    DecisionHost host("popup-receiver");
    host.InstallEngine();
    host.SetPolicy(true, 1);
    host.SetMessage(true, " is blocked");
    host.Config().SetPopupAnswer(5, 1, 12, "ok");
    const std::string large = MultipartRequest({{"large.bin", Bytes(1048577, 1)}});

    host.ClearRecords();
    DLPSUBMODULE::IDlpModule* module = host.StartModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Registrations(host), std::vector<bool>({true}));
    EXPECT_EQ(host.Deliver(large), 2);
    EXPECT_EQ(Events(host, "answer"), 1u);  // the receiver took the user's answer

    // Uninitialised: no receiver is left with the manager; a later refusal still shows its
    // window, and its answer reaches no one.
    host.ClearRecords();
    module->Uninit();
    EXPECT_EQ(Registrations(host), std::vector<bool>({false}));
    EXPECT_EQ(host.Deliver(large), 2);
    EXPECT_EQ(Events(host, "show"), 1u);
    EXPECT_EQ(Events(host, "answer"), 0u);
    host.ReleaseModule();  // nothing left to give back
    EXPECT_EQ(Registrations(host), std::vector<bool>({false}));

    // Released without Uninit first.
    host.StartModule();
    host.ClearRecords();
    const int64_t liveBefore = host.Host().LiveObjects("module.notifier.dll");
    host.ReleaseModule();
    EXPECT_EQ(Registrations(host), std::vector<bool>({false}));
    EXPECT_EQ(host.Host().LiveObjects("module.notifier.dll"), liveBefore - 1);  // the manager itself
}
