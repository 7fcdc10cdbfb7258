// The title page, the rules page, the eyes and the hints.
#include <gtest/gtest.h>

#include "tests/game/GameFixture.h"

namespace {

class TitlePageTest : public GameTest {};

}  // namespace
