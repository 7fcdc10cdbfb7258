#pragma once
// The program's one failure channel (FatalError), its debug log, the memory
// report and the tracked allocator.
#include <cstddef>
#include <cstdint>

// Joins the parts into one message (at most 511 characters), shows it in the
// error box and on standard error, and ends the process with exit code 1.
[[noreturn]] void FatalError(const char* a, const char* b = nullptr, const char* c = nullptr);

// True once FatalError has been called; no animation step runs after that.
bool FatalErrorRaised();

// Tests replace what happens after the message is built: the handler gets the
// joined message and must not return (a test handler throws). Returns the old one.
using FatalErrorHandler = void (*)(const char* message);
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);

// Writes one printf-style entry to the debug log. The log discards everything
// unless LILYFLING_LOG names a file, to which each entry is appended and flushed.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests read the log through this hook instead of a file; null restores the default.
using DebugLogSink = void (*)(const char* text);
void SetDebugLogSink(DebugLogSink sink);

void LogCheckpoint(const char* text);
void LogCheckpoint(const char* prefix, const char* name);

struct MemoryStatistics {
    uint32_t totalPhysical = 0;      // bytes
    uint32_t currentAvailable = 0;   // bytes
    uint32_t lowestAvailable = 0;    // 0 until sampled
    uint32_t highestAvailable = 0;
    int32_t lowestLoad = -1;         // -1 until sampled
    uint32_t highestLoad = 0;
    int32_t bytesAllocated = 0;      // never decreases
    int64_t bytesInUse = 0;          // allocated and not yet freed
};
const MemoryStatistics& MemoryStats();
// Reads the machine's memory status and updates the statistics; the report
// does so every time.
void SampleMemory();
void MemoryReport();

// Tests replace where the memory status comes from; null restores the
// machine's. Returns the old source.
struct MemoryStatus;
using MemoryStatusQuery = bool (*)(MemoryStatus* out);
MemoryStatusQuery SetMemoryStatusQuery(MemoryStatusQuery query);

// Allocates from the C heap; failure is fatal ("Unable to allocate memory for " + tag).
// Both sample the memory status, at most once per millisecond tick.
void* TrackedAlloc(size_t size, const char* tag);
void TrackedFree(void* block);

// The full-screen window already covers desktop panels on Linux, so there is
// no taskbar window to hide; both calls only keep their place in the flow.
void HideTaskbar();
void ShowTaskbar();
