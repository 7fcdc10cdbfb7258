#pragma once
// The registry of every cast by name. Casts register themselves when they
// are made; start-up makes a graphic cast for every bitmap of the packed file.
#include <cstdint>

struct TGraphicCast;
class TStage;

constexpr int kMaxCasts = 255;

class TCastMgr {
public:
    // Loads the cast-parameter table when the packed resources exist, so that
    // it is ready before the first bitmap loads.
    explicit TCastMgr(TStage* stage);
    TCastMgr(const TCastMgr&) = delete;
    TCastMgr& operator=(const TCastMgr&) = delete;

    // Registers the cast; a full registry drops it without a word.
    void Add(TGraphicCast* cast);
    // The first registered cast of that name (ASCII case ignored), or null.
    TGraphicCast* Find(const char* name) const;
    // A cast for every ".bmp" entry, in directory order, plus the mirrored
    // variants its prefixes ask for ('%' left-right, '$' top-bottom, both:
    // four). True when there was at least one bitmap entry. Fatal
    // "Packed Resource not valid in LoadAllGraphicCasts" without packed resources.
    bool LoadAllGraphicCasts();

    int32_t Count = 0;
    TGraphicCast* Casts[kMaxCasts] = {};
    TStage* Stage = nullptr;
};
