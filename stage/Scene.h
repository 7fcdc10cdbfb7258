/*
 * Declares the scene class and the callback types it stores. The stage calls Start when switching
 * to a scene, Tick on each animation step and Stop when leaving it. A scene keeps up to
 * kMaxSpritesPerScene sprites in a fixed array, of which the first SpriteCount slots are in use.
 * Its name is held in a fixed buffer with room for a terminator.
 */
#pragma once
// A scene: one screen of the game with its sprites, callbacks and its own
// frame timeline.
#include <cstdint>

#include "graphics/Geometry.h"
#include "platform/Platform.h"

class TStage;
class TScene;
class TSprite;
class TGraphicSprite;
class TButtonSprite;

using SceneCallback = void (*)(TScene* scene);
using PrepareCallback = void (*)(TScene* scene, bool preparedBefore);
using KeyCallback = void (*)(TScene* scene, void* sender, uint16_t& key, TShiftState shift);

// AddSprite ignores any sprite beyond this many.
constexpr int kMaxSpritesPerScene = 100;
constexpr int kMaxSceneName = 255;

// The layout shift variants.
enum class LayoutVariant { Centre, BottomCentre, RightMiddle, LeftMiddle, BottomLeft, TopRight };

class TScene {
public:
    TScene(const char* name, int framesPerSecond, PrepareCallback onPrepare, SceneCallback onStart);
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    void SetKeyDownHandler(KeyCallback callback) { OnKeyDown = callback; }
    void SetKeyUpHandler(KeyCallback callback) { OnKeyUp = callback; }

    // Called by the stage only.
    void Start();
    void Stop();
    void Tick();
    // The tick at which the frame after the ones run so far is due.
    int32_t NextFrameDue() const;

    void AddSprite(TGraphicSprite* sprite);
    int FindSpriteIndex(const char* name);
    TGraphicSprite* FindSprite(const char* name);
    void SwapSprites(TGraphicSprite* a, TGraphicSprite* b);

    TGraphicSprite* NewGraphicSprite(const char* name, const char* castName, int x, int y);
    TGraphicSprite* NewCentredGraphicSprite(const char* name, const char* castName);
    TButtonSprite* NewButtonSprite(const char* name, const char* normalCast, const char* highlightCast, int x, int y);
    TButtonSprite* NewCentredButtonSprite(const char* name, const char* normalCast, const char* highlightCast);
    TGraphicSprite* NewTextSprite(const char* name, TGraphicSprite* reference, int maskMode, int leftInset,
                                  int rightInset, int topInset, int bottomInset);

    void FollowParmsOffset(const char* sourceName, const char* targetName);
    void LayoutShiftByName(LayoutVariant variant, const char* spriteName);
    void LayoutShiftAll();

    // Queues a switch back to ReturnScene and always returns true; with no return scene set it is
    // a fatal error.
    bool ReturnToCaller();

    // Fields, in the order the design lists them.
    int32_t StartTime = 0;
    int32_t FramesRun = 0;
    // The scene that called this one through CallScene, or null; it is rewritten at every switch
    // to this scene.
    TScene* ReturnScene = nullptr;
    // Receives a press that no visible sprite took.
    SceneCallback OnMouseDown = nullptr;
    // False until OnPrepare has first run for this scene.
    bool PreparedBefore = false;
    KeyCallback OnKeyDown = nullptr;
    KeyCallback OnKeyUp = nullptr;
    PrepareCallback OnPrepare = nullptr;
    SceneCallback OnStart = nullptr;
    // Milliseconds per frame; the constructor derives it from the frame rate, with a floor of 4.
    int32_t FrameInterval = 33;
    int32_t SpriteCount = 0;
    char Name[kMaxSceneName + 1] = {};
    TStage* Stage = nullptr;
    // Slot i of the first SpriteCount entries holds the sprite whose SceneIndex is i.
    TGraphicSprite* Sprites[kMaxSpritesPerScene] = {};

private:
    TPoint StageCentre() const;
};
