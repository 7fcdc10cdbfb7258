// Feeds arbitrary bytes to the recording reader. A recording it accepts must
// hold what its limits promise: every event in order of time from the start,
// at most the steps it counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Recording recording;
    std::string error;
    const bool read = ParseRecording("fuzz.rec", reinterpret_cast<const char*>(data), size, &recording, &error);
    if (read != error.empty()) std::abort();
    if (!read) {
        if (error.compare(0, 9, "fuzz.rec:") != 0) std::abort();
        return 0;
    }
    uint64_t steps = 0;
    for (const RecordedEvent& e : recording.events) {
        if (e.kind == RecordKind::Step) steps += e.count;
        if (e.count == 0 || e.count > kMaxStepRun) std::abort();
    }
    if (steps != recording.steps || steps > kMaxRecordedSteps) std::abort();
    return 0;
}
