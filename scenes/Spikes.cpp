// The six spikes on the right-hand wall: out while a round is played, in at
// its end, and bloodied by the frogs they impale.
#include "scenes/Game.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteGroup.h"
#include "stage/Scene.h"

namespace {

// Only the spike's blade and the frog's body count, not their edges.
constexpr int kSpikeBladeBelowTop = 15;
constexpr int kFrogBodyInset = 12;
constexpr int kBloodPictures = 3;

void PlayOnEverySpike(TScene* scene, int sequence)
{
    for (int i = 0; i < SpikeGroup->Count; ++i) SpikeGroup->Members[i]->PlaySequence(sequence, nullptr);
    PlayGameSound(scene, SpikeGroup->Members[0], "Spikes.wav", 10);
}

}  // namespace

void SpikesExtend(TScene* scene) { PlayOnEverySpike(scene, SpikeSeq::Extend); }

// Takes the blood off as well.
void SpikesRetract(TScene* scene) { PlayOnEverySpike(scene, SpikeSeq::Retract); }

// Every spike is tested, so one frog can bloody two.
bool ImpaleTest(TScene*, TGraphicSprite* frog)
{
    TRect body;
    frog->GetStageRect(body);
    body.Top += kFrogBodyInset;
    body.Bottom -= kFrogBodyInset;
    bool impaled = false;
    for (int i = 0; i < SpikeGroup->Count; ++i) {
        TGraphicSprite* spike = SpikeGroup->Members[i];
        TRect blade;
        spike->GetStageRect(blade);
        blade.Top += kSpikeBladeBelowTop;
        if (!RectsOverlap(blade, body)) continue;
        // The blood pictures take turns across rounds and games.
        ++SpikeHits;
        spike->SetFrame(SpikeHits % kBloodPictures + SpikeFrame::FirstBlood);
        impaled = true;
    }
    return impaled;
}
