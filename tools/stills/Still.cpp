/*
 * Builds game scenes on a headless stage and reads them back as pixel arrays. The constructor sets
 * up the headless platform, its window, the packed resources and the engine stage, and loads every
 * graphic cast. SceneFor builds each named scene once, from the scene code's sprite tables and the
 * layout records, and keeps it in Built. StartPage switches the stage to that scene and applies
 * the page's looks. Render and RenderStrip then copy the window's pixels through Capture, and the
 * destructor clears the engine's stage before deleting it.
 */
#include "Still.h"

#include <algorithm>
#include <stdexcept>

#include "casts/CastMgr.h"
#include "casts/TextCast.h"
#include "graphics/Fonts.h"
#include "platform/headless/Headless.h"
#include "resources/PackedResources.h"
#include "scenes/Game.h"
#include "base/StringHelpers.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

constexpr int kStageWidth = 800;
constexpr int kStageHeight = 600;

// Layout records and scene code name pictures without an extension, and casts are looked up under
// the name plus ".bmp", so "ball" becomes "ball.bmp".
std::string CastName(const std::string& picture) { return picture + ".bmp"; }

// Linear search of the scene code table by SameName. A scene without code gives nullptr, which
// AddCodeSprites and StartPage both treat as having no extra sprites.
const SceneCode* CodeOf(const std::string& scene)
{
    for (const SceneCode& c : SceneCodes())
        if (SameName(c.scene.c_str(), scene.c_str())) return &c;
    return nullptr;
}

// The sprites the scene code makes after `after` (empty: before every record).
void AddCodeSprites(TScene* scene, const SceneCode* code, const std::string& after)
{
    if (!code) return;
    // Each row makes `count` sprites spaced dx apart on one y, its name advanced by
    // IncrementDigitSuffix after each: x 100, dx 20 and count 3 place them at 100, 120 and 140.
    for (const CodeSprites& row : code->code) {
        if (!SameName(row.after.c_str(), after.c_str())) continue;
        // The name is copied, bounded to kMaxSpriteName, into a local buffer so that it can be
        // changed in place from one sprite of the row to the next.
        char name[kMaxSpriteName + 1];
        BoundedCopy(name, row.name.c_str(), kMaxSpriteName);
        for (int i = 0; i < row.count; ++i) {
            TGraphicSprite* s = scene->NewGraphicSprite(name, CastName(row.picture).c_str(), row.x + row.dx * i, row.y);
            s->KeepsPosition = true;
            // A negative mask leaves the cast's mask mode as it was created; any other number is
            // converted straight to MaskMode.
            if (row.mask >= 0) s->Casts[0]->SetMaskMode(static_cast<MaskMode>(row.mask));
            IncrementDigitSuffix(name);
        }
    }
    // A text is made in the pass whose `after` equals its reference, right after that sprite was
    // added, so FindSprite can hand the reference sprite to NewTextSprite.
    for (const TextSprite& t : code->texts) {
        if (!SameName(t.reference.c_str(), after.c_str())) continue;
        TGraphicSprite* s = scene->NewTextSprite(t.name.c_str(), scene->FindSprite(t.reference.c_str()), t.mask,
                                                 t.left, t.right, t.top, t.bottom);
        s->KeepsPosition = true;
        // The current cast is converted to TTextCast without a check, which relies on
        // NewTextSprite giving the sprite a text cast.
        auto* cast = static_cast<TTextCast*>(s->Current());
        cast->SetFontIndex(t.font);
        cast->SetTextColor(t.yellow ? kTextYellow : kTextBlack);
    }
}

// A pattern containing '?' goes through MatchPattern, where 0 counts as a match; any other pattern
// must equal the whole name under SameName.
bool Matches(const std::string& pattern, const char* name)
{
    if (pattern.find('?') == std::string::npos) return SameName(pattern.c_str(), name);
    return MatchPattern(pattern.c_str(), name) == 0;
}

}  // namespace

StillStage::StillStage(std::string layoutDir) : LayoutDir(std::move(layoutDir)), Platform(new HeadlessPlatform())
{
    Platform->app.screen = ScreenInfo{kStageWidth, kStageHeight, 24};
    IWindow* window = Platform->app.CreateMainWindow("Lilyfling stills", kStageWidth, kStageHeight, clBlack);
    // The packed resources exist before the stage is made, so LoadAllGraphicCasts below has a pack
    // to read.
    ThePackedResources = new TPackedResources("PackedFile");
    Stage = new TStage(window, 8, clBlack, true, nullptr, nullptr);
    SetEngineStage(Stage);
    // The first bitmap of the pack gives the stage its palette, as at start-up.
    Stage->CastMgr->LoadAllGraphicCasts();
    Stage->Activate(nullptr);
}

StillStage::~StillStage()
{
    // The engine's stage is cleared before the stage is deleted, so the engine is not left holding
    // a deleted stage.
    SetEngineStage(nullptr);
    delete Stage;
}

TScene* StillStage::SceneFor(const std::string& name)
{
    // A scene built before is returned as it is, so each scene is built once per StillStage;
    // StartPage's scene switch resets its sprites for every page.
    for (TScene* s : Built)
        if (SameName(s->Name, name.c_str())) return s;
    // The Game scene is built by its own code, so its stills show what the
    // game shows; a start then lays it out as a game start does.
    if (SameName(name.c_str(), "Game")) {
        Built.push_back(RegisterGameScene(Stage));
        return Built.back();
    }
    auto* scene = new TScene(name.c_str(), 30, nullptr, nullptr);
    Stage->AddScene(scene);
    scene->Stage = Stage;
    const SceneCode* code = CodeOf(name);
    // Created in record order, which is the scene's creation (drawing) order.
    AddCodeSprites(scene, code, "");
    for (const LayoutSprite& r : ReadSceneLayout(LayoutDir, name)) {
        // The first picture becomes the sprite's centred first cast and the rest are added in
        // order, so frame i shows pictures[i].
        if (r.pictures.empty()) throw std::runtime_error(r.where + ": the record names no picture to show");
        TGraphicSprite* s = scene->NewCentredGraphicSprite(r.sprite.c_str(), CastName(r.pictures[0]).c_str());
        for (size_t i = 1; i < r.pictures.size(); ++i) s->AddCast(CastName(r.pictures[i]).c_str());
        AddCodeSprites(scene, code, r.sprite);
    }
    Built.push_back(scene);
    return scene;
}

void StillStage::Apply(TScene* scene, const std::vector<Look>& looks, std::string& problems)
{
    // Matching sprites are changed in a fixed order: clip home, frame, position, visibility, then
    // text. A look that matches nothing is reported, not thrown, so every mistake on a page ends
    // up in `problems`.
    for (const Look& look : looks) {
        bool any = false;
        for (int i = 0; i < scene->SpriteCount; ++i) {
            TGraphicSprite* s = scene->Sprites[i];
            if (!Matches(look.sprites, s->Name)) continue;
            any = true;
            // The sprite is set to frame 0 and its home, clipped to the rectangle it then covers,
            // and centred on that rectangle's middle x with y kept: Left 100 and Right 180 give
            // MoveTo(140, y).
            if (look.clipHome) {
                s->SetFrame(0);
                s->ReturnHome();
                TRect r;
                s->GetStageRect(r);
                s->SetClipRect(r.Left, r.Top, r.Right, r.Bottom);
                s->MoveTo((r.Left + r.Right) / 2, s->Position.Y);
            }
            if (look.frame >= 0) {
                // A frame at or past CastCount is reported, and the frame is passed to SetFrame
                // either way.
                if (look.frame >= s->CastCount)
                    problems += look.sprites + ": no frame " + std::to_string(look.frame) + "\n";
                s->SetFrame(look.frame);
            }
            // kKeep in x leaves the position alone, and y is only read when x is given.
            if (look.x != kKeep) s->MoveTo(look.x, look.y);
            if (look.vis == Vis::Show) s->Show();
            if (look.vis == Vis::Hide) s->Hide();
            if (!look.text.empty()) {
                TGraphicCast* cast = s->Current();
                if (!cast || !cast->TextFlag) {
                    problems += std::string(s->Name) + ": not a text sprite\n";
                    continue;
                }
                // The text replaces what the cast held: ClearText empties it first, and SetText
                // returning false means the new text did not fit.
                static_cast<TTextCast*>(cast)->ClearText();
                if (!s->SetText(look.text.c_str()))
                    problems += std::string(s->Name) + ": the text does not fit\n";
            }
        }
        if (!any) problems += look.sprites + ": no such sprite in scene " + scene->Name + "\n";
    }
}

Still StillStage::Capture()
{
    // The whole stage is invalidated and redrawn, so the window holds a fresh frame even when
    // nothing was marked as changed.
    Stage->InvalidateStage();
    Stage->RedrawUpdateAreas();
    const HeadlessWindow& w = Platform->app.window;
    Still still;
    still.width = kStageWidth;
    still.height = kStageHeight;
    still.pixels.resize(static_cast<size_t>(kStageWidth) * kStageHeight);
    // The 800x600 stage area, which starts at Stage->Origin in the window, is copied row by row: x
    // 10, y 2 lands at index 2 * 800 + 10 = 1610.
    for (int y = 0; y < kStageHeight; ++y)
        for (int x = 0; x < kStageWidth; ++x)
            still.pixels[static_cast<size_t>(y) * kStageWidth + x] = w.PixelAt(Stage->Origin.X + x, Stage->Origin.Y + y);
    return still;
}

TScene* StillStage::StartPage(const Page& page, std::string& problems)
{
    TScene* scene = SceneFor(page.scene);
    // Starting the scene resets its sprites and applies the layout records.
    Stage->GotoScene(scene);
    Stage->SwitchScene();
    // After the switch, each code text is tied again to its reference sprite through
    // FollowParmsOffset, before the page's looks can move anything.
    if (const SceneCode* code = CodeOf(page.scene))
        for (const TextSprite& t : code->texts) scene->FollowParmsOffset(t.reference.c_str(), t.name.c_str());
    Apply(scene, page.looks, problems);
    return scene;
}

Still StillStage::Render(const Page& page, bool on, std::string& problems)
{
    TScene* scene = StartPage(page, problems);
    // The `on` looks come after the page's own looks, so they override them on any sprite both of
    // them match.
    if (on) Apply(scene, page.on, problems);
    return Capture();
}

Still StillStage::RenderStrip(const Strip& strip, std::string& problems)
{
    constexpr int kMargin = 4;
    constexpr uint32_t kGapColour = 0x808080;
    const Page* page = nullptr;
    // No break, so when several pages share the strip's page name the last one is used.
    for (const Page& p : Pages())
        if (p.name == strip.page) page = &p;
    if (!page) throw std::runtime_error("strip of " + strip.sprite + ": no page " + strip.page);
    TScene* scene = StartPage(*page, problems);
    TGraphicSprite* sprite = scene->FindSprite(strip.sprite.c_str());
    sprite->Show();
    // One cut-out rectangle that holds every frame.
    TRect cut{};
    // Frames for which GetStageRect fails are left out, and the first usable rectangle starts the
    // union.
    for (int f = 0; f < sprite->CastCount; ++f) {
        sprite->SetFrame(f);
        TRect r;
        if (!sprite->GetStageRect(r)) continue;
        cut = IsEmptyRect(cut) ? r : RectUnion(cut, r);
    }
    // The union grows by kMargin on every side and is then clipped to the stage, so a sprite
    // partly off the stage gives a smaller cut.
    InflateRectOrdered(cut, kMargin);
    IntersectRectInPlace(cut, Stage->StageRect);
    // Rows of at most kColumns frames keep a long strip viewable.
    constexpr int kColumns = 10;
    // With 23 frames, a cut of 50x40 and the 4-pixel margin: 10 columns and 3 rows, so the strip
    // is 10 * 54 - 4 = 536 wide and 3 * 44 - 4 = 128 high.
    const int columns = std::min(sprite->CastCount, kColumns);
    const int rows = (sprite->CastCount + kColumns - 1) / kColumns;
    Still out;
    out.width = columns * (cut.Width() + kMargin) - kMargin;
    out.height = rows * (cut.Height() + kMargin) - kMargin;
    if (cut.Width() <= 0 || cut.Height() <= 0)
        throw std::runtime_error(strip.sprite + ": nothing of it is on the stage");
    // The gap colour fills the margins between cells and any empty cells in the last row.
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, kGapColour);
    for (int f = 0; f < sprite->CastCount; ++f) {
        sprite->SetFrame(f);
        Still stage = Capture();
        // Frame f goes to column f % 10 and row f / 10: frame 12 with a cut 50 wide starts at left
        // 2 * 54 = 108, top 1 * (height + 4).
        const int left = f % kColumns * (cut.Width() + kMargin);
        const int top = f / kColumns * (cut.Height() + kMargin);
        for (int y = 0; y < cut.Height(); ++y)
            for (int x = 0; x < cut.Width(); ++x)
                out.pixels[static_cast<size_t>(top + y) * out.width + left + x] =
                    stage.pixels[static_cast<size_t>(cut.Top + y) * stage.width + cut.Left + x];
    }
    return out;
}
