// A library the platform tests load, find by its Windows name, and unload.
#if defined(_WIN32)
#define HIX_PROBE_EXPORT __declspec(dllexport)
#else
#define HIX_PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" HIX_PROBE_EXPORT int HixProbeAnswer() { return 42; }
