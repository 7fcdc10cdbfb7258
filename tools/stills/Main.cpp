// lily_still: pictures of the game's pages, composed by the engine from the
// packed data and the scene layouts.
//
//   lily_still --list
//   lily_still [--layout-dir DIR] PAGE OUT.png [--on]
//   lily_still [--layout-dir DIR] --all OUT_DIR
//
// --all writes every page, PAGE-on.png where a page has a second look (its
// buttons lit), and frames-SPRITE.png strips of each animated sprite's frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Pages.h"
#include "Png.h"
#include "Still.h"
#include "base/Diagnostics.h"

#ifndef LILY_LAYOUT_DIR
// The default layout folder. It can be set at build time, and --layout-dir overrides it at run
// time.
#define LILY_LAYOUT_DIR "assets/layout"
#endif

namespace {

// Installed as the engine's fatal-error handler, so an engine error ends the tool with 1 and its
// message.
[[noreturn]] void StopOnFatal(const char* message)
{
    std::fprintf(stderr, "lily_still: engine error: %s\n", message);
    std::exit(1);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: lily_still --list\n"
                 "       lily_still [--layout-dir DIR] PAGE OUT.png [--on]\n"
                 "       lily_still [--layout-dir DIR] --all OUT_DIR\n");
    return 2;
}

const Page* FindPage(const std::string& name)
{
    for (const Page& p : Pages())
        if (p.name == name) return &p;
    return nullptr;
}

// Writes the still; false after saying why, or when there were problems.
bool Save(const Still& still, const std::string& path, const std::string& problems)
{
    if (!problems.empty()) std::fprintf(stderr, "lily_still: %s:\n%s", path.c_str(), problems.c_str());
    std::string error;
    if (!WritePng(path, still.width, still.height, still.pixels, error)) {
        std::fprintf(stderr, "lily_still: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return problems.empty();
}

bool Write(StillStage& stage, const Page& page, bool on, const std::string& path)
{
    std::string problems;
    Still still = stage.Render(page, on, problems);
    return Save(still, path, problems);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string layoutDir = LILY_LAYOUT_DIR;
    std::string all, pageName, out;
    bool on = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --list prints and exits as soon as it is reached, ignoring the later arguments.
        if (a == "--list") {
            for (const Page& p : Pages())
                std::printf("%-13s %-6s %s%s\n", p.name.c_str(), p.scene.c_str(), p.about.c_str(),
                            p.on.empty() ? "" : " (+ -on)");
            return 0;
        } else if (a == "--layout-dir" && i + 1 < argc) {
            layoutDir = argv[++i];
        } else if (a == "--all" && i + 1 < argc) {
            all = argv[++i];
        } else if (a == "--on") {
            on = true;
        } else if (pageName.empty() && a[0] != '-') {
            pageName = a;
        } else if (out.empty() && a[0] != '-') {
            out = a;
        } else {
            return Usage();
        }
    }
    // With --all, any page and output given are ignored and every page is written.
    if (all.empty() && (pageName.empty() || out.empty())) return Usage();
    const Page* single = nullptr;
    if (all.empty() && !(single = FindPage(pageName))) {
        std::fprintf(stderr, "lily_still: no page \"%s\" (see --list)\n", pageName.c_str());
        return 2;
    }

    // Set before StillStage is built, so an engine error during loading is caught too.
    SetFatalErrorHandler(&StopOnFatal);
    try {
        StillStage stage(layoutDir);
        bool clean = true;
        if (single) return Write(stage, *single, on, out) ? 0 : 1;
        for (const Page& page : Pages()) {
            // `&& clean` comes after Write, so every page is still written after one fails.
            clean = Write(stage, page, false, all + "/" + page.name + ".png") && clean;
            if (!page.on.empty()) clean = Write(stage, page, true, all + "/" + page.name + "-on.png") && clean;
        }
        for (const Strip& strip : Strips()) {
            std::string problems;
            Still still = stage.RenderStrip(strip, problems);
            clean = Save(still, all + "/frames-" + strip.sprite + ".png", problems) && clean;
        }
        return clean ? 0 : 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "lily_still: %s\n", e.what());
        return 1;
    }
}
