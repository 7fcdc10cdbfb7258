/*
 * Builds a group from a scene's sprites whose names match a pattern, in scene order, and applies
 * one layout shift to every member.
 */
#include "sprites/SpriteGroup.h"

#include "base/Diagnostics.h"
#include "stage/Layout.h"
#include "base/StringHelpers.h"
#include "stage/Scene.h"

TSpriteGroup::TSpriteGroup(const char* name, TScene* scene, const char* pattern)
{
    BoundedCopy(Name, name, kMaxSpriteName);
    for (int i = 0; i < scene->SpriteCount; ++i) {
        TGraphicSprite* sprite = scene->Sprites[i];
        // A MatchPattern result of 0 counts as a match; membership is fixed at construction.
        if (MatchPattern(pattern, sprite->Name) == 0) Add(sprite);
    }
}

bool TSpriteGroup::Add(TGraphicSprite* sprite)
{
    // More than kMaxGroupMembers members stops with FatalError; duplicates are not checked.
    if (Count >= kMaxGroupMembers) FatalError("Too many sprites in group ", Name);
    Members[Count++] = sprite;
    return true;
}

void TSpriteGroup::ShiftAll(LayoutVariant variant)
{
    if (!LayoutExcess().any) return;
    for (int i = 0; i < Count; ++i) Members[i]->LayoutShift(variant);
}

void TSpriteGroup::LayoutShiftBottomCentre() { ShiftAll(LayoutVariant::BottomCentre); }
void TSpriteGroup::LayoutShiftRightMiddle() { ShiftAll(LayoutVariant::RightMiddle); }
void TSpriteGroup::LayoutShiftLeftMiddle() { ShiftAll(LayoutVariant::LeftMiddle); }
void TSpriteGroup::LayoutShiftBottomLeft() { ShiftAll(LayoutVariant::BottomLeft); }
