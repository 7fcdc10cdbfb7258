// Fuzzes the two parameter-file readers: header and signature checks, record
// bounds and name lookups (names taken from the records themselves and a few
// fixed ones). Input: the same bytes are read as a cast file and as a sprite file.
#include <cstring>

#include "../common/FuzzResources.h"
#include "resources/SaveCasts.h"
#include "resources/SaveParms.h"

namespace {

constexpr uint32_t kMaxLookups = 64;

template <typename Table, typename Entry>
void LookUpEveryName(const Table& table, const uint8_t* records, size_t nameSize, size_t recordSize,
                     const Entry* (Table::*find)(const char*) const)
{
    const uint32_t count = static_cast<uint32_t>(table.RecordCount());
    for (uint32_t i = 0; i < count && i < kMaxLookups; ++i) {
        char name[64] = {};
        std::memcpy(name, records + static_cast<size_t>(i) * recordSize, nameSize);
        const Entry* found = (table.*find)(name);
        if (!found) __builtin_trap();  // every record must be found by its own name
    }
    for (const char* name : {"", "Cloud1", "Alligator Bite 4bRX.bmp", "a name far longer than any field holds"}) {
        (table.*find)(name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzing();
    ClearFuzzResources();
    // An aligned copy, as a linked resource would be.
    uint8_t* copy = new uint8_t[size + 1];
    std::memcpy(copy, data, size);
    SetFuzzResource("ZUBCASTFILE", copy, size);
    SetFuzzResource("ZUBPARMFILE", copy, size);
    uint32_t offset = 0;
    {
        TSaveCasts casts;
        if (casts.LoadFromResource("Casts")) {
            std::memcpy(&offset, copy + 36, 4);
            LookUpEveryName(casts, copy + offset, sizeof(CastParmEntry::CastName), sizeof(CastParmEntry),
                            &TSaveCasts::FindCast);
        }
    }
    TSaveParms parms;
    if (parms.LoadFromResource("Parms")) {
        std::memcpy(&offset, copy + 44, 4);
        LookUpEveryName(parms, copy + offset, sizeof(SpriteParmEntry::SpriteName), sizeof(SpriteParmEntry),
                        &TSaveParms::FindSprite);
    }
    delete[] copy;
    return 0;
}
