// The hidden figure's cane as the game tests it: the two cane pictures are
// never shown, the hit test puts them in place of the figure to ask whether a
// bird touched the cane. They must lie on the cane the figure shows, in front
// of it, and be only the cane.
#include <string>
#include <vector>

#include "ArtStage.h"
#include "graphics/Geometry.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"

namespace {

struct Facing {
    const char* name;
    int standing;
    int jumping;
    int cane;
    int front;  // +1 right, -1 left
};

const Facing kFacings[] = {
    {"facing right", 0, 1, 4, +1},
    {"facing left", 2, 3, 5, -1},
};

class SantaCane : public ArtStage {
protected:
    void SetUp() override
    {
        ArtStage::SetUp();
        TScene* scene = StartScene("Game", {"Bird00", "Santa"});
        santa = scene->FindSprite("Santa");
        bird = scene->FindSprite("Bird00");
        santa->MoveTo(400, 300);
    }

    // The stage points where the sprite's picture `frame` is opaque.
    std::vector<TPoint> OpaquePoints(TGraphicSprite* sprite, int frame)
    {
        const int shown = sprite->CurrentCast;
        sprite->SetFrame(frame);
        TRect r;
        sprite->GetStageRect(r);
        std::vector<TPoint> points;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (OpaqueAt(sprite, x, y)) points.push_back(TPoint{x, y});
        sprite->SetFrame(shown);
        return points;
    }

    // The bird flown level at height y towards the figure from one side
    // (+1 from the right) until it first touches the figure; returns whether
    // it touched the cane then.
    bool FirstTouchIsTheCane(const Facing& f, int y, int side)
    {
        santa->SetFrame(f.standing);
        for (int x = santa->Position.X + side * 120; x != santa->Position.X; x -= side) {
            bird->MoveTo(x, y);
            if (santa->HitTest(bird)) return santa->HitTestFrame(bird, f.cane);
        }
        ADD_FAILURE() << "the bird never touched the figure at height " << y;
        return false;
    }

    TGraphicSprite* santa = nullptr;
    TGraphicSprite* bird = nullptr;
};

TEST_F(SantaCane, TheCaneShapeIsTheCaneTheFigureHoldsInFront)
{
    for (const Facing& f : kFacings) {
        SCOPED_TRACE(f.name);
        const std::vector<TPoint> cane = OpaquePoints(santa, f.cane);
        const std::vector<TPoint> figure = OpaquePoints(santa, f.standing);
        ASSERT_FALSE(cane.empty());
        EXPECT_LT(cane.size() * 5, figure.size()) << "more than the cane";
        for (int frame : {f.standing, f.jumping}) {
            santa->SetFrame(frame);
            int off = 0;
            for (const TPoint& p : cane) off += OpaqueAt(santa, p.X, p.Y) ? 0 : 1;
            EXPECT_EQ(off, 0) << "cane pixels off the figure in frame " << frame;
        }
        for (const TPoint& p : cane) EXPECT_GT((p.X - santa->Position.X) * f.front, 0) << "behind at " << p.X;
    }
}

TEST_F(SantaCane, ABirdMeetsTheCaneFromTheFrontAndTheFigureFromBehind)
{
    for (const Facing& f : kFacings) {
        SCOPED_TRACE(f.name);
        const std::vector<TPoint> cane = OpaquePoints(santa, f.cane);
        ASSERT_FALSE(cane.empty());
        // At the cane's crook, along its shaft above and below the mitten
        // that holds it (the mitten is the figure's), and near its foot.
        const int top = cane.front().Y, bottom = cane.back().Y;
        for (int y : {top + 3, top + 15, bottom - 20, bottom - 6}) {
            SCOPED_TRACE("bird at height " + std::to_string(y));
            EXPECT_TRUE(FirstTouchIsTheCane(f, y, f.front));
            EXPECT_FALSE(FirstTouchIsTheCane(f, y, -f.front));
        }
    }
}

}  // namespace
