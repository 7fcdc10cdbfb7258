#pragma once
// The cast-parameter table: for every bitmap cast the rectangle of the whole
// picture and of the opaque part kept at load time.
#include <cstdint>

#include "graphics/Geometry.h"

constexpr char kCastParmSignature[] = "The Kwelta Cannon Rules!";
constexpr uint32_t kCastParmHeaderSize = 40;

struct CastParmEntry {
    char CastName[24];
    uint8_t Reserved1;
    uint8_t SavedMode;
    uint8_t Reserved2[2];
    TRect FullImage;
    TRect Crop;
    uint8_t Reserved3[56];
};
static_assert(sizeof(CastParmEntry) == 116);

class TSaveCasts {
public:
    TSaveCasts();
    ~TSaveCasts();
    TSaveCasts(const TSaveCasts&) = delete;
    TSaveCasts& operator=(const TSaveCasts&) = delete;

    // Reads the "ZUBCASTFILE" resource; false when it is missing, too short
    // for its records or signed differently.
    bool LoadFromResource(const char* resourceName);
    // The last record of that cast name (ASCII case ignored), or null.
    const CastParmEntry* FindCast(const char* castName) const;

    int32_t RecordCount() const { return Count; }

private:
    char Signature[32];
    uint32_t Count = 0;
    uint32_t RecordsOffset = kCastParmHeaderSize;
    const CastParmEntry* Records = nullptr;
    const uint8_t* Base = nullptr;
};
