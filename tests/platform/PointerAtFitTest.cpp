// The pointer on the title page at a fractional factor: a click on a
// button's edge screen pixel presses it, one screen pixel further does not.
// The Game scene runs on the headless platform; the screen pixels go through
// the SDL window's mapping at fit on the display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/Scaling.h"
#include "scenes/Game.h"
#include "tests/game/GameFixture.h"

namespace {

constexpr PixelSize kStage{800, 600};

// Where the click goes: on the button's edge pixel at one of its four
// sides, or on the screen pixel just outside it there.
enum class Side { Left, Right, Top, Bottom };

struct Case {
    PixelSize display;
    Side side;
    bool outside;
};

class PointerAtFitTest : public GameTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // Any display of the stage's size or more gives the engine the whole stage.
        EnterGame();
        at = PlaceClient(GetParam().display, kStage, kScaleFit);
        ASSERT_EQ(at.WholeScale(), 0);
    }

    // A click on screen pixel (x, y), taken in the next frame.
    void ClickScreen(int x, int y)
    {
        Click(at.ClientX(x), at.ClientY(y));
        Run(60);
    }

    bool RulesUp() const { return TitleShowing && Sprite("TitlePage")->CurrentCast == TitleFrame::Rules; }

    // The first and last screen columns (rows) whose centres lie on stage
    // columns (rows) [from, to).
    std::pair<int, int> ScreenSpan(int from, int to, bool across) const
    {
        int first = -1, last = -1;
        const int end = across ? at.left + at.shown.width : at.top + at.shown.height;
        for (int j = across ? at.left : at.top; j < end; ++j) {
            int c = across ? at.ClientX(j) : at.ClientY(j);
            if (c >= from && c < to) {
                if (first < 0) first = j;
                last = j;
            }
        }
        return {first, last};
    }

    ClientPlacement at;
};

// A click off the buttons turns the page to play; only one on Rules shows
// the rules page.
TEST_P(PointerAtFitTest, AButtonsEdgePixelPressesItAndOnePixelOutsideDoesNot)
{
    const Case& c = GetParam();
    const TRect r = StageRectOf("TitleRules");
    auto [left, right] = ScreenSpan(r.Left, r.Right, true);
    auto [top, bottom] = ScreenSpan(r.Top, r.Bottom, false);
    ASSERT_GT(left, 0);
    const int out = c.outside ? 1 : 0, midX = (left + right) / 2, midY = (top + bottom) / 2;
    int x = midX, y = midY;
    switch (c.side) {
        case Side::Left: x = left - out; break;
        case Side::Right: x = right + out; break;
        case Side::Top: y = top - out; break;
        case Side::Bottom: y = bottom + out; break;
    }
    ClickScreen(x, y);
    EXPECT_EQ(RulesUp(), !c.outside) << "screen (" << x << ", " << y << ") is stage (" << at.ClientX(x) << ", "
                                     << at.ClientY(y) << "); Rules covers " << r.Left << ".." << r.Right - 1 << " x "
                                     << r.Top << ".." << r.Bottom - 1;
}

std::string Name(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    const char* sides[] = {"Left", "Right", "Top", "Bottom"};
    return "Screen" + std::to_string(c.display.width) + "x" + std::to_string(c.display.height) +
           sides[static_cast<int>(c.side)] + (c.outside ? "Outside" : "Edge");
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (PixelSize display : {PixelSize{1920, 1080}, PixelSize{1366, 768}, PixelSize{1500, 1000}})
        for (Side side : {Side::Left, Side::Right, Side::Top, Side::Bottom})
            for (bool outside : {false, true}) cases.push_back(Case{display, side, outside});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Displays, PointerAtFitTest, testing::ValuesIn(Cases()), Name);

}  // namespace
