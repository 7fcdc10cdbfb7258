#pragma once
// The engine brought up headless over the game's packed data, as start-up
// does: every cast loaded, the stage activated with the sprite records.
#include <gtest/gtest.h>

#include <initializer_list>

#include "ArtLayouts.h"
#include "platform/headless/Headless.h"
#include "tests/support/Fatal.h"

class TStage;
class TScene;
class TGraphicSprite;

class ArtStage : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a scene of the named sprites of one layout scene, each showing the
    // pictures its record names, in record order, and starts it: the packed
    // sprite records give them their places and mask modes.
    TScene* StartScene(const char* sceneName, std::initializer_list<const char*> sprites);

    HeadlessPlatform platform;
    CatchFatalErrors fatal;
    TStage* stage = nullptr;
    std::vector<ArtRecord> records;
};

// True when the sprite's current picture is opaque at the stage point.
bool OpaqueAt(const TGraphicSprite* sprite, int x, int y);
