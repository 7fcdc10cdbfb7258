/*
 * Answers the resource lookup from three fixed slots that a fuzz target fills with its input's
 * bytes, and routes fatal errors to an exception that targets can catch.
 */
#include "FuzzResources.h"

#include <cstring>
#include <strings.h>

#include "platform/Resources.h"
#include "base/Diagnostics.h"

namespace {

struct Slot {
    const char* type;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool present = false;
};

// These are the only types that can ever be found.
Slot gSlots[] = {{"ZUBPACKFILE"}, {"ZUBCASTFILE"}, {"ZUBPARMFILE"}};

[[noreturn]] void Throw(const char* message) { throw FuzzFatal(message); }

}  // namespace

void PrepareFuzzing()
{
    static bool done = false;
    if (done) return;
    SetFatalErrorHandler(&Throw);
    done = true;
}

void SetFuzzResource(const char* type, const uint8_t* data, size_t size)
{
    for (Slot& s : gSlots) {
        // Types match case-insensitively. Only the pointer is kept, so the caller's bytes must
        // outlive the lookups.
        if (strcasecmp(s.type, type) == 0) {
            s.data = data;
            s.size = size;
            s.present = true;
        }
    }
}

void ClearFuzzResources()
{
    // Stale pointers stay behind but cannot be reached once present is false.
    for (Slot& s : gSlots) s.present = false;
}

bool FindEmbeddedResource(const char* type, const char* name, EmbeddedResource* out)
{
    (void)name;
    for (const Slot& s : gSlots) {
        if (s.present && strcasecmp(s.type, type) == 0) {
            out->data = s.data;
            out->size = s.size;
            return true;
        }
    }
    return false;
}
