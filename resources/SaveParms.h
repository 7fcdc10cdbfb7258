#pragma once
// The sprite-parameter table ("stage parameters"): each sprite's start
// position, visibility and mask mode, applied whenever a scene starts.
#include <cstdint>

constexpr char kSpriteParmSignature[] = "QX us, you strange little monkey!";
constexpr uint32_t kSpriteParmHeaderSize = 48;

class TScene;

struct SpriteParmEntry {
    char SpriteName[28];
    int32_t X;
    int32_t Y;
    uint8_t Visible;
    uint8_t MaskMode;
    uint8_t Reserved1[2];
    uint8_t Reserved2[48];
};
static_assert(sizeof(SpriteParmEntry) == 88);

class TSaveParms {
public:
    TSaveParms();
    TSaveParms(const TSaveParms&) = delete;
    TSaveParms& operator=(const TSaveParms&) = delete;

    // Reads the "ZUBPARMFILE" resource; false when it is missing, too short
    // for its records or signed differently.
    bool LoadFromResource(const char* resourceName);
    // The last record of that sprite name (ASCII case ignored), or null.
    const SpriteParmEntry* FindSprite(const char* spriteName) const;
    // Hands every matching record to the scene's sprites; always true.
    // Defined with the scenes (stage/), which know the sprite classes.
    bool ApplyToScene(TScene* scene);

    int32_t RecordCount() const { return Count; }

private:
    char Signature[40];
    uint32_t Count = 0;
    uint32_t RecordsOffset = kSpriteParmHeaderSize;
    const SpriteParmEntry* Records = nullptr;
    const uint8_t* Base = nullptr;
};

extern TSaveParms* TheStageParms;
