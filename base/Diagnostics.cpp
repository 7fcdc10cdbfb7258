#include "base/Diagnostics.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/Platform.h"

namespace {

constexpr size_t kMaxFatalMessage = 511;
constexpr const char* kErrorCaption = "Offical Application Error";

bool gFatalRaised = false;
bool gInFatal = false;
FatalErrorHandler gFatalHandler = nullptr;
DebugLogSink gLogSink = nullptr;
MemoryStatistics gStats;
MemoryStatusQuery gMemoryQuery = nullptr;
bool gSampled = false;
uint32_t gSampleTick = 0;

void DefaultFatal(const char* message)
{
    // From here on a logout or a kill ends the program as the box would.
    SetTerminationExitCode(1);
    std::fprintf(stderr, "%s: %s\n", kErrorCaption, message);
    std::fflush(stderr);
    if (IApplication* app = ThePlatform().app) app->ShowMessageBox(kErrorCaption, message);
    std::exit(1);
}

// The log file is opened once, on the first entry; without LILYFLING_LOG every
// entry is dropped.
FILE* LogFile()
{
    static FILE* file = [] {
        const char* path = std::getenv("LILYFLING_LOG");
        return (path && *path) ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

}  // namespace

void FatalError(const char* a, const char* b, const char* c)
{
    char message[kMaxFatalMessage + 1] = {};
    for (const char* part : {a, b, c}) {
        if (!part) continue;
        size_t used = std::strlen(message);
        std::strncat(message, part, kMaxFatalMessage - used);
    }
    gFatalRaised = true;
    // A failure inside the error path itself must not recurse.
    if (gInFatal) std::_Exit(1);
    gInFatal = true;
    if (gFatalHandler) {
        FatalErrorHandler handler = gFatalHandler;
        gInFatal = false;
        handler(message);
    }
    DefaultFatal(message);
    std::_Exit(1);
}

bool FatalErrorRaised() { return gFatalRaised; }

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler)
{
    FatalErrorHandler old = gFatalHandler;
    gFatalHandler = handler;
    gFatalRaised = false;
    return old;
}

void SetDebugLogSink(DebugLogSink sink) { gLogSink = sink; }

void DebugLog(const char* format, ...)
{
    FILE* file = gLogSink ? nullptr : LogFile();
    if (!gLogSink && !file) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gLogSink) {
        gLogSink(text);
        return;
    }
    std::fputs(text, file);
    std::fflush(file);
}

void LogCheckpoint(const char* text)
{
    DebugLog("%s:\n", text);
    MemoryReport();
}

void LogCheckpoint(const char* prefix, const char* name)
{
    DebugLog("%s%s:\n", prefix, name);
    MemoryReport();
}

const MemoryStatistics& MemoryStats() { return gStats; }

MemoryStatusQuery SetMemoryStatusQuery(MemoryStatusQuery query)
{
    MemoryStatusQuery old = gMemoryQuery;
    gMemoryQuery = query;
    return old;
}

void SampleMemory()
{
    IClock* clock = ThePlatform().clock;
    gSampled = true;
    gSampleTick = clock ? clock->TickCount() : 0;
    MemoryStatus status;
    if (!(gMemoryQuery ? gMemoryQuery : &QueryMemoryStatus)(&status)) return;
    // The report keeps 32-bit byte counts; larger machines saturate.
    auto clamp32 = [](uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); };
    uint32_t available = clamp32(status.availablePhysical);
    gStats.totalPhysical = clamp32(status.totalPhysical);
    gStats.currentAvailable = available;
    if (gStats.lowestAvailable == 0 || available < gStats.lowestAvailable) gStats.lowestAvailable = available;
    if (available > gStats.highestAvailable) gStats.highestAvailable = available;
    int32_t load = static_cast<int32_t>(status.loadPercent);
    if (gStats.lowestLoad == -1 || load < gStats.lowestLoad) gStats.lowestLoad = load;
    if (status.loadPercent > gStats.highestLoad) gStats.highestLoad = status.loadPercent;
}

void MemoryReport()
{
    SampleMemory();
    DebugLog("-------------- Memory Report ---------------\n");
    DebugLog("Total Physical Memory: %dK\n", static_cast<int>(gStats.totalPhysical / 1024));
    DebugLog("Current Available Memory: %dK\n", static_cast<int>(gStats.currentAvailable / 1024));
    DebugLog("Lowest Memory Load: %d\n", gStats.lowestLoad);
    DebugLog("Highest Memory Load: %d\n", static_cast<int>(gStats.highestLoad));
    DebugLog("Highest Available Physical Memory: %dK\n", static_cast<int>(gStats.highestAvailable / 1024));
    DebugLog("Lowest Available Physical Memory: %dK\n", static_cast<int>(gStats.lowestAvailable / 1024));
    DebugLog("Difference from Highest to Lowest: %dK\n\n",
             static_cast<int>((gStats.highestAvailable - gStats.lowestAvailable) / 1024));
    DebugLog("Allocated by Orso: %d\n\n", gStats.bytesAllocated);
    DebugLog("-------------- End of Report ---------------\n");
}

namespace {

// Start-up allocates by the thousand, and reading the memory status costs
// more than an allocation: the allocator samples once per millisecond tick,
// often enough for the extremes the report shows. Without a clock (before
// the platform is in place) every call samples.
void SampleMemoryOncePerTick()
{
    IClock* clock = ThePlatform().clock;
    if (clock && gSampled && clock->TickCount() == gSampleTick) return;
    SampleMemory();
}

}  // namespace

namespace {
// Each block carries its size in front, kept to the C heap's alignment, so
// that freeing it tells how much is no longer in use.
constexpr size_t kBlockHeader = alignof(std::max_align_t);
}  // namespace

void* TrackedAlloc(size_t size, const char* tag)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    // The 32-bit counter wraps (through unsigned arithmetic) instead of overflowing.
    if (block) {
        gStats.bytesAllocated =
            static_cast<int32_t>(static_cast<uint32_t>(gStats.bytesAllocated) + static_cast<uint32_t>(size));
        gStats.bytesInUse += static_cast<int64_t>(size);
        std::memcpy(block, &size, sizeof size);
    }
    SampleMemoryOncePerTick();
    if (!block) FatalError("Unable to allocate memory for ", tag);
    return block + kBlockHeader;
}

void TrackedFree(void* block)
{
    SampleMemoryOncePerTick();
    if (!block) return;
    unsigned char* start = static_cast<unsigned char*>(block) - kBlockHeader;
    size_t size = 0;
    std::memcpy(&size, start, sizeof size);
    gStats.bytesInUse -= static_cast<int64_t>(size);
    std::free(start);
}

void HideTaskbar() {}

void ShowTaskbar() {}
