// File names, service names and extra exports of the stand-alone host framework.
//
// On Linux every framework library is built with its Windows file name as file name and
// soname, so that a lookup by that name among the loaded libraries finds it.
#pragma once

namespace hixfw {

// Framework roots and the settings host module.
constexpr const char* kTervoFile = "Tervo.dll";
constexpr const char* kRofBaseFile = "RofBase.dll";
constexpr const char* kTalvexFile = "talvex.ext";

// Service libraries: the library of a service is its name followed by ".dll".
constexpr const char* kCoreFile = "module.core.dll";
constexpr const char* kTrustFile = "module.tervo.dll";
constexpr const char* kNotifierFile = "module.notifier.dll";
constexpr const char* kRelayFile = "module.relay.dll";

// Extra exports of every framework library (extern "C", HIX_C_CALL):
//   int32_t HixHostConfigure(const char* jsonText)  -> 0, or non-zero when the text is no
//                                                     valid configuration (kept unchanged)
//   int32_t HixHostLiveObjects()                     -> objects of the library not yet released
//   void HixHostCaptureThread(HixCaptureSink, void*) -> sets the calling thread's sink of
//                                                     what the library records (ThreadCapture.h)
constexpr const char* kConfigureExport = "HixHostConfigure";
constexpr const char* kLiveObjectsExport = "HixHostLiveObjects";
constexpr const char* kCaptureThreadExport = "HixHostCaptureThread";
// module.tervo.dll on Linux: int32_t HixHostAcceptedFiles(uint64_t* pairs, int32_t capacity)
// -> the device and inode of every file its verifier accepted (SignatureVerifier.h).
constexpr const char* kAcceptedFilesExport = "HixHostAcceptedFiles";

}  // namespace hixfw
