#include "feedback/CReportChannelBinding.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "hostaccess/HostServices.h"

namespace hix {

using NSFRAMEWORK::IReportChannel;
using NSFRAMEWORK::ReportResult;

namespace {

struct ChannelState {
    std::mutex channelLock;
    std::atomic<IReportChannel*> channel{nullptr};
};

// Created once (thread-safe local static) and never destroyed, like the interface it holds.
ChannelState& Binding() {
    static ChannelState* state = new ChannelState();
    return *state;
}

}  // namespace

void CReportChannelBinding::Send(ReportResult* result, const char* typeName, const char* recordUtf8) {
    ChannelState& state = Binding();
    IReportChannel* channel = state.channel.load();
    if (channel == nullptr) {
        std::lock_guard<std::mutex> lock(state.channelLock);
        channel = state.channel.load();
        if (channel == nullptr) {
            channel = host::CreateService<IReportChannel>(NSFRAMEWORK::kServiceRelay,
                                                               NSFRAMEWORK::IID_ReportChannel);
            state.channel.store(channel);
        }
    }
    if (channel == nullptr) {
        static const char kNoChannel[] = "internal init pointer failed";
        result->code = -1;
        std::memset(result->message, 0, sizeof(result->message));
        std::memcpy(result->message, kNoChannel, sizeof(kNoChannel) - 1);
        return;
    }
    channel->Send(result, typeName, recordUtf8, 0);
}

}  // namespace hix
