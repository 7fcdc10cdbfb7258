/*
 * Keeps a fixed table of up to kMaxCasts casts, which TGraphicCast's constructor fills through
 * Add, and looks casts up by name in the order they were added. At start-up it makes a cast for
 * each bitmap entry of the packed file. The constructor loads the cast-parameter table before any
 * of those casts exist. If two casts share a name, Find returns the one added first.
 */
#include "casts/CastMgr.h"

#include <new>

#include "casts/GraphicCast.h"
#include "resources/PackedResources.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"

TCastMgr::TCastMgr(TStage* stage) : Stage(stage)
{
    if (ThePackedResources)
        ThePackedResources->LoadCastParms();
}

void TCastMgr::Add(TGraphicCast* cast)
{
    // Past kMaxCasts the cast still exists and works, but it is not in the table, so Find never
    // returns it.
    if (Count < kMaxCasts)
        Casts[Count++] = cast;
}

TGraphicCast* TCastMgr::Find(const char* name) const
{
    // This is a linear scan in the order casts were added, so the cost grows with Count.
    for (int32_t i = 0; i < Count; ++i)
        if (SameName(Casts[i]->Name, name))
            return Casts[i];
    return nullptr;
}

bool TCastMgr::LoadAllGraphicCasts()
{
    if (!ThePackedResources)
        FatalError("Packed Resource not valid in LoadAllGraphicCasts");
    struct Variant {
        bool mirrorX, mirrorY;
    };
    static const Variant kPlain[] = {{false, false}};
    static const Variant kLeftRight[] = {{false, false}, {true, false}};
    static const Variant kTopBottom[] = {{false, false}, {false, true}};
    static const Variant kAll[] = {{false, false}, {true, false}, {false, true}, {true, true}};

    char name[kPackedNameLength + 2] = {};
    bool any = false;
    for (bool found = ThePackedResources->FindFirstByExtension("bmp", name); found;
         found = ThePackedResources->FindNextByExtension("bmp", name)) {
        any = true;
        const Variant* variants = kPlain;
        int count = 1;
        // Only the first two characters are checked. For example, "%%x.bmp" matches no pair and
        // falls to the '%' branch, so it gets left-right only.
        if ((name[0] == '%' && name[1] == '$') || (name[0] == '$' && name[1] == '%')) {
            variants = kAll;
            count = 4;
        } else if (name[0] == '%') {
            variants = kLeftRight;
            count = 2;
        } else if (name[0] == '$') {
            variants = kTopBottom;
            count = 2;
        }
        // Each variant opens and inflates the entry anew. A cast that cannot
        // be allocated is skipped.
        for (int i = 0; i < count; ++i)
            (void)new (std::nothrow) TGraphicCast(Stage, name, kMaskNone, variants[i].mirrorX, variants[i].mirrorY);
    }
    // This is true even when every allocation failed, because it only records that a bitmap entry
    // was found.
    return any;
}
