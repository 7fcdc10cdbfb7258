#pragma once
// Brings the engine up on the headless platform with the game's packed data
// and composes pages through the stage, as the game draws its scenes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pages.h"

class TScene;
class TStage;
class HeadlessPlatform;

struct Still {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

class StillStage {
public:
    explicit StillStage(std::string layoutDir);
    ~StillStage();
    StillStage(const StillStage&) = delete;
    StillStage& operator=(const StillStage&) = delete;

    // Starts the page's scene, applies its looks and composes the stage;
    // with `on`, the second look on top. Problems (a look that names no
    // sprite, a text that does not fit) go to `problems`, one a line.
    Still Render(const Page& page, bool on, std::string& problems);

    // Every frame of the strip's sprite in its place on the strip's page,
    // cut out of the composed stage and put side by side.
    Still RenderStrip(const Strip& strip, std::string& problems);

private:
    TScene* SceneFor(const std::string& name);
    void Apply(TScene* scene, const std::vector<Look>& looks, std::string& problems);
    Still Capture();
    TScene* StartPage(const Page& page, std::string& problems);

    std::string LayoutDir;
    std::unique_ptr<HeadlessPlatform> Platform;
    TStage* Stage = nullptr;
    std::vector<TScene*> Built;
};
