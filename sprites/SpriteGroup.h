#pragma once
// A named family of like sprites of one scene, chosen once by a name pattern.
#include <cstdint>

#include "sprites/Sprite.h"

constexpr int kMaxGroupMembers = 48;

class TSpriteGroup {
public:
    TSpriteGroup(const char* name, TScene* scene, const char* pattern);
    bool Add(TGraphicSprite* sprite);

    // The layout shifts for every member, in member order.
    void LayoutShiftBottomCentre();
    void LayoutShiftRightMiddle();
    void LayoutShiftLeftMiddle();
    void LayoutShiftBottomLeft();

    char Name[kMaxSpriteName + 1] = {};
    int32_t Count = 0;
    int32_t Reserved[2] = {};
    TGraphicSprite* Members[kMaxGroupMembers] = {};

private:
    void ShiftAll(LayoutVariant variant);
};
