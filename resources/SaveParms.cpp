/*
 * Loads the sprite-parameter table from its embedded resource and finds sprites by name, with the
 * last record of a name winning.
 */
#include "resources/SaveParms.h"

#include <cstring>

#include "resources/RecordTable.h"

TSaveParms* TheStageParms = nullptr;

namespace {

// A 40-byte signature field of which 39 characters are compared, giving the 48-byte header of
// kSpriteParmHeaderSize.
const RecordResource kParmFormat{"ZUBPARMFILE", 40, kSpriteParmSignature, 39, sizeof(SpriteParmEntry),
                                 alignof(SpriteParmEntry)};

}  // namespace

TSaveParms::TSaveParms()
{
    std::memset(Signature, 0, sizeof Signature);
    std::strcpy(Signature, kSpriteParmSignature);
}

bool TSaveParms::LoadFromResource(const char* resourceName)
{
    const uint8_t* records = nullptr;
    // On failure Records stays null, so FindSprite returns null, though Signature, Count and
    // RecordsOffset may already hold the resource's values.
    if (!MapRecordResource(kParmFormat, resourceName, Signature, &Count, &RecordsOffset, &Base, &records)) {
        return false;
    }
    Records = reinterpret_cast<const SpriteParmEntry*>(records);
    return true;
}

const SpriteParmEntry* TSaveParms::FindSprite(const char* spriteName) const
{
    if (!Records) return nullptr;
    const int64_t i = FindLastRecord(reinterpret_cast<const uint8_t*>(Records), Count, sizeof(SpriteParmEntry),
                                     sizeof Records->SpriteName, spriteName);
    return i < 0 ? nullptr : Records + i;
}
