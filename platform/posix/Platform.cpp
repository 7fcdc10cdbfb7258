/*
 * Holds the one process-wide Platform value, which InstallPlatform replaces by copy and
 * ThePlatform hands out by reference. Also reads physical memory figures from /proc/meminfo.
 */
#include "platform/Platform.h"

#include <cstdio>
#include <cstring>

namespace {
Platform gPlatform;
}

Platform& ThePlatform() { return gPlatform; }

void InstallPlatform(const Platform& platform) { gPlatform = platform; }

bool QueryMemoryStatus(MemoryStatus* out)
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    unsigned long long totalKb = 0, availableKb = 0;
    bool haveTotal = false, haveAvailable = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &value) == 1) {
            totalKb = value;
            haveTotal = true;
        } else if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            availableKb = value;
            haveAvailable = true;
        }
    }
    std::fclose(f);
    // Both lines must be present, and a zero total would divide by zero below.
    if (!haveTotal || !haveAvailable || totalKb == 0) return false;
    out->totalPhysical = totalKb * 1024;
    out->availablePhysical = availableKb * 1024;
    // The load is the share of physical memory in use, as a whole percentage.
    out->loadPercent = static_cast<uint32_t>(100 - (availableKb * 100) / totalKb);
    return true;
}
