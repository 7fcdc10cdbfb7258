/*
 * Loads the cast-parameter table from its embedded resource and finds casts by name, the last
 * record of a name winning. The records are read where the resource lies. On destruction the table
 * logs the two bitmap byte counters that cropped loads feed.
 */
#include "resources/SaveCasts.h"

#include <cstring>

#include "resources/PackedResources.h"
#include "resources/RecordTable.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"

namespace {

// A 32-byte signature field of which 30 characters are compared, giving the 40-byte header of
// kCastParmHeaderSize.
const RecordResource kCastFormat{"ZUBCASTFILE", 32, kCastParmSignature, 30, sizeof(CastParmEntry),
                                 alignof(CastParmEntry)};

}  // namespace

TSaveCasts::TSaveCasts()
{
    std::memset(Signature, 0, sizeof Signature);
    // Holds the expected text until LoadFromResource overwrites it with the resource's own
    // signature bytes.
    std::strcpy(Signature, kCastParmSignature);
}

TSaveCasts::~TSaveCasts()
{
    // The difference is taken in unsigned arithmetic so it wraps like the counters instead of
    // overflowing.
    DebugLog("Cast Parms reports: Original bitmap memory = %d, New bitmap memory = %d, Savings = %d\n",
             OriginalBitmapMemory, NewBitmapMemory,
             static_cast<int32_t>(static_cast<uint32_t>(OriginalBitmapMemory) - static_cast<uint32_t>(NewBitmapMemory)));
}

bool TSaveCasts::LoadFromResource(const char* resourceName)
{
    const uint8_t* records = nullptr;
    if (!MapRecordResource(kCastFormat, resourceName, Signature, &Count, &RecordsOffset, &Base, &records)) {
        return false;
    }
    Records = reinterpret_cast<const CastParmEntry*>(records);
    return true;
}

const CastParmEntry* TSaveCasts::FindCast(const char* castName) const
{
    // Null until LoadFromResource succeeds.
    if (!Records) return nullptr;
    const int64_t i = FindLastRecord(reinterpret_cast<const uint8_t*>(Records), Count, sizeof(CastParmEntry),
                                     sizeof Records->CastName, castName);
    return i < 0 ? nullptr : Records + i;
}
