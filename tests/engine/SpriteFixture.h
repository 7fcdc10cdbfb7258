#pragma once
// A scene at 67 frames per second with one sprite, "Frog00", of five 10 x 10
// casts at (100, 100), already started: the sprite tests' common ground.
#include <vector>

#include "tests/engine/EngineFixture.h"

class SpriteTest : public EngineTest {
protected:
    void SetUp() override
    {
        MakeStage();
        scene = MakeScene("Game", 67);
        for (int i = 0; i < 5; ++i) {
            char name[8] = {'f', char('0' + i), 0};
            frames[i] = SolidCast(name, 10, 10, kRed);
        }
        sprite = AddSprite(scene, "Frog00", frames[0], 100, 100);
        for (int i = 1; i < 5; ++i) sprite->AddCastObject(frames[i]);
        stage->SetNextScene(scene, nullptr);
        Step();
    }

    // The moves of the next `count` physics steps, however the frames fall.
    std::vector<TPoint> PhysicsSteps(int count)
    {
        std::vector<TPoint> moves;
        for (int i = 0; i < count; ++i) {
            TPoint before = sprite->Position;
            int32_t last = sprite->LastMotionTime;
            while (sprite->LastMotionTime == last) {
                Advance(1);
                Step();
            }
            moves.push_back(TPoint{sprite->Position.X - before.X, sprite->Position.Y - before.Y});
        }
        return moves;
    }

    // Runs frames until the clock reaches `until`, one millisecond at a time.
    void RunUntil(uint32_t until)
    {
        while (platform.clock.now < until) {
            Advance(1);
            Step();
        }
    }

    // One animation step of the sprite alone at time t, as its scene's frame
    // at t would run it.
    void AnimateAt(uint32_t t)
    {
        platform.clock.now = t;
        sprite->Animate(scene, static_cast<int32_t>(t));
    }

    TScene* scene = nullptr;
    TGraphicSprite* sprite = nullptr;
    TGraphicCast* frames[5] = {};
};
