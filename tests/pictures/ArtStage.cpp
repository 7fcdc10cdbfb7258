/*
 * Brings the engine up headless over the packed game data for the picture tests. SetUp opens the
 * packed resources before the stage loads every graphic cast from them, activates the stage, and
 * reads the layout records that StartScene turns into sprites. TearDown works in reverse: it
 * detaches the engine's stage, deletes it, then deletes the resources. OpaqueAt reads a sprite's
 * current picture at a stage point.
 */
#include "ArtStage.h"

#include <string>

#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "graphics/DibBitmap.h"
#include "resources/PackedResources.h"
#include "base/StringHelpers.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

void ArtStage::SetUp()
{
    platform.app.screen = ScreenInfo{800, 600, 24};
    IWindow* window = platform.app.CreateMainWindow("Lily Heave", 800, 600, clBlack);
    ThePackedResources = new TPackedResources("PackedFile");
    stage = new TStage(window, 8, clBlack, true, nullptr, nullptr);
    ASSERT_TRUE(stage->CastMgr->LoadAllGraphicCasts());
    stage->Activate(nullptr);
    records = GameLayoutRecords();
}

void ArtStage::TearDown()
{
    SetEngineStage(nullptr);
    delete stage;
    delete ThePackedResources;
    ThePackedResources = nullptr;
}

TScene* ArtStage::StartScene(const char* sceneName, std::initializer_list<const char*> sprites)
{
    auto* scene = new TScene(sceneName, 67, nullptr, nullptr);
    stage->AddScene(scene);
    scene->Stage = stage;
    for (const ArtRecord& r : records) {
        if (!SameName(r.scene.c_str(), sceneName)) continue;
        bool wanted = false;
        for (const char* name : sprites) wanted = wanted || SameName(name, r.sprite.c_str());
        if (!wanted) continue;
        TGraphicSprite* s = nullptr;
        for (const std::string& picture : r.pictures) {
            const std::string cast = picture + ".bmp";
            // The first picture creates the centred sprite, and each later one is added as a
            // further cast, keeping record order.
            if (!s)
                s = scene->NewCentredGraphicSprite(r.sprite.c_str(), cast.c_str());
            else
                s->AddCast(cast.c_str());
        }
    }
    EXPECT_EQ(scene->SpriteCount, static_cast<int>(sprites.size())) << "a sprite without a record or picture";
    stage->GotoScene(scene);
    stage->SwitchScene();
    return scene;
}

bool OpaqueAt(const TGraphicSprite* sprite, int x, int y)
{
    const TGraphicCast* cast = sprite->Current();
    if (!cast || !sprite->Visible) return false;
    // Converts a stage point to a picture point: a sprite at (100, 50) with registration (10, 5)
    // maps stage (105, 60) to picture (15, 15).
    const TPoint p{x - sprite->Position.X + cast->RegistrationX, y - sprite->Position.Y + cast->RegistrationY};
    if (!PointInRect(cast->Bounds, p)) return false;
    if (cast->Mode == kMaskNone) return true;
    return ScanLine(cast->Mask, p.Y)[p.X] == MaskBlack;
}
