// The module's leveled diagnostic log.
//
//   HIX_LOG(30, L"CWebUploadFileCtrl::ModuleInit", L"Enter------------------------------------");
//   HIX_LOG(30, L"CServicePolicyAnalysis::Init", L"GetServiceInterface:%d", 1);
//
// Formats follow the Windows wide printf dialect ("%s" takes wide text, "%I64d" a 64-bit
// value); convert byte strings to wide text before passing them. A line is written when its
// level is at least the threshold read from "dslog.dat" (default 30), to the host's log
// service or, when the settings ask for it, to the debugger output.
#pragma once

namespace hix {
namespace log {

constexpr int kLevelTrace = 25;     // per-request entry trace
constexpr int kLevelProgress = 30;  // progress, settings, decisions
constexpr int kLevelFailure = 35;   // failures

// One log statement: source line, function name ("Class::Method"), message format and its
// arguments. Never fails towards the caller.
void Statement(int level, int line, const wchar_t* function, const wchar_t* format, ...);

}  // namespace log
}  // namespace hix

#define HIX_LOG(level, function, ...) ::hix::log::Statement((level), __LINE__, (function), __VA_ARGS__)
