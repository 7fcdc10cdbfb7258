// Times what start-up spends on pictures: inflating every packed entry,
// loading every graphic cast (decompression, cropping, the palette), and
// building the masks and bounds for the modes the scenes set (the mode each
// cast's parameter record was saved with).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "platform/headless/Headless.h"
#include "resources/PackedResources.h"
#include "resources/SaveCasts.h"
#include "stage/Stage.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads every entry to its end through the packed stream.
long InflateEverything(TPackedResources& packed)
{
    static uint8_t buffer[4096];
    long total = 0;
    for (int32_t i = 0; i < packed.EntryCount(); ++i) {
        PackedEntry entry = packed.Entry(i);
        char name[sizeof entry.Name + 1] = {};
        std::copy(entry.Name, entry.Name + sizeof entry.Name, name);
        TPackedStream* stream = packed.OpenEntry(name);
        for (int32_t n; (n = stream->Read(buffer, sizeof buffer)) > 0;)
            total += n;
        packed.CloseEntry(stream);
    }
    return total;
}

}  // namespace

int main()
{
    HeadlessPlatform platform;
    IWindow* window = platform.app.CreateMainWindow("Lily Heave", 800, 600, clGray);
    new TPackedResources("PackedFile");
    if (!ThePackedResources) {
        std::fprintf(stderr, "no packed file\n");
        return 1;
    }
    const int kRuns = 5;
    std::vector<double> inflate, load, masks;
    long bytes = 0;
    int casts = 0, matte = 0, keyed = 0;
    for (int run = 0; run < kRuns; ++run) {
        Clock::time_point start = Clock::now();
        bytes = InflateEverything(*ThePackedResources);
        inflate.push_back(Milliseconds(start));

        // A new stage each run, so every cast loads again (the old ones are
        // left behind, as the game never frees casts either).
        auto* stage = new TStage(window, 8, clBlack, false, nullptr, nullptr);
        start = Clock::now();
        stage->CastMgr->LoadAllGraphicCasts();
        load.push_back(Milliseconds(start));

        const TSaveCasts* parms = ThePackedResources->CastParms();
        start = Clock::now();
        matte = keyed = 0;
        casts = stage->CastMgr->Count;
        for (int32_t i = 0; i < casts; ++i) {
            TGraphicCast* cast = stage->CastMgr->Casts[i];
            const CastParmEntry* record = parms ? parms->FindCast(cast->Name) : nullptr;
            if (!record)
                continue;
            cast->SetMaskMode(record->SavedMode);
            matte += record->SavedMode == kMaskMatte;
            keyed += record->SavedMode == kMaskTransparent;
        }
        masks.push_back(Milliseconds(start));
        SetEngineStage(nullptr);
        delete stage;
    }
    std::printf("packed entries: %d, inflated bytes: %ld\n", ThePackedResources->EntryCount(), bytes);
    std::printf("inflate every entry:      %8.2f ms (median of %d)\n", Median(inflate), kRuns);
    std::printf("load every graphic cast:  %8.2f ms (%d casts)\n", Median(load), casts);
    std::printf("set the scenes' masks:    %8.2f ms (%d matte, %d transparent)\n", Median(masks), matte, keyed);
    return 0;
}
