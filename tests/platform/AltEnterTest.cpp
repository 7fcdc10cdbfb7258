// Alt+Enter is the platform's: the program sees no part of it, while Alt on
// its own and with other keys still arrives, only its press a moment later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/AltEnter.h"

namespace {

// One keyboard event: "+X" press, "*X" auto-repeat, "-X" release, where X is
// A (Alt), E (Enter), U (Up arrow) or C (Ctrl). The shift state is what the
// keyboard holds at that moment, the key's own modifier included on its
// press, as SDL reports it.

struct Case {
    const char* name;
    std::vector<const char*> events;
    // What the program sees: "down 18 2", ..., and "toggle" where the mode switches.
    std::vector<std::string> seen;
};

std::vector<std::string> Feed(const std::vector<const char*>& events)
{
    AltEnterFilter filter;
    TShiftState held = 0;
    std::vector<std::string> seen;
    for (const char* e : events) {
        char kind = e[0], key = e[1];
        uint16_t vk = key == 'A' ? VK_MENU : key == 'E' ? VK_RETURN : key == 'C' ? VK_CONTROL : VK_UP;
        TShiftState own = key == 'A' ? ssAlt : key == 'C' ? ssCtrl : 0;
        if (kind == '+') held |= own;
        if (kind == '-') held &= ~own;
        AltEnterFilter::Result r = filter.Feed(vk, held, kind != '-', kind == '*');
        if (r.toggle) seen.push_back("toggle");
        for (int i = 0; i < r.count; ++i)
            seen.push_back(std::string(r.keys[i].down ? "down " : "up ") + std::to_string(r.keys[i].vk) + " " +
                           std::to_string(r.keys[i].shift));
    }
    return seen;
}

TEST(AltEnter, TheProgramSeesNothingOfAltEnterAndAllOfEveryOtherKey)
{
    const Case cases[] = {
        {"Alt+Enter", {"+A", "+E", "-E", "-A"}, {"toggle"}},
        {"Alt+Enter, Enter released after Alt", {"+A", "+E", "-A", "-E"}, {"toggle"}},
        {"Alt+Enter held", {"+A", "*A", "+E", "*E", "*E", "-E", "*A", "-A"}, {"toggle"}},
        {"Alt+Enter twice", {"+A", "+E", "-E", "+E", "-E", "-A"}, {"toggle", "toggle"}},
        {"Alt alone, seen at its release", {"+A", "-A"}, {"down 18 2", "up 18 0"}},
        {"Alt+Up, Alt seen first", {"+A", "+U", "-U", "-A"}, {"down 18 2", "down 38 2", "up 38 2", "up 18 0"}},
        {"Alt+Up, then Alt+Enter", {"+A", "+U", "-U", "+E", "-E", "-A"},
         {"down 18 2", "down 38 2", "up 38 2", "toggle", "up 18 0"}},
        {"Enter alone", {"+E", "*E", "-E"}, {"down 13 0", "down 13 0", "up 13 0"}},
        {"Enter held, then Alt", {"+E", "+A", "*E", "-E", "-A"},
         {"down 13 0", "down 18 2", "down 13 2", "up 13 2", "up 18 0"}},
        {"Ctrl+Alt+Enter is no switch", {"+C", "+A", "+E", "-E", "-A", "-C"},
         {"down 17 4", "down 18 6", "down 13 6", "up 13 6", "up 18 4", "up 17 0"}},
        {"Alt released while Up is held", {"+U", "+A", "-A", "-U"}, {"down 38 0", "down 18 2", "up 18 0", "up 38 0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Feed(c.events), c.seen) << c.name;
}

TEST(AltEnter, AnAltHeldWhenTheKeyboardWentElsewhereIsForgotten)
{
    AltEnterFilter filter;
    EXPECT_EQ(filter.Feed(VK_MENU, ssAlt, true, false).count, 0);
    filter.Reset();
    AltEnterFilter::Result r = filter.Feed(VK_SPACE, 0, true, false);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.keys[0].vk, VK_SPACE);
}

}  // namespace
