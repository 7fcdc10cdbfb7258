#pragma once
// Alt+Enter belongs to the platform: it switches full screen on and off, and
// the program must not see any of it, not even the Alt. So Alt's press is
// held back until it is clear that no Enter follows: the next other key, or
// Alt's release, lets it through first.
#include <cstdint>

#include "platform/Platform.h"

class AltEnterFilter {
public:
    struct Key {
        uint16_t vk;
        TShiftState shift;
        bool down;
    };
    // What the program is to see of one key event, in order, and whether
    // the mode is to switch.
    struct Result {
        Key keys[2];
        int count = 0;
        bool toggle = false;
    };

    // One key event as the keyboard reported it; `repeat` marks auto-repeat.
    Result Feed(uint16_t vk, TShiftState shift, bool down, bool repeat);
    // Forgets a held-back Alt, say when the window loses the keyboard.
    void Reset();

private:
    bool altHeld_ = false;    // Alt is down and its press not passed on
    TShiftState altShift_ = 0;
    bool altSpent_ = false;   // Alt was part of Alt+Enter: its release goes too
    bool enterSpent_ = false; // the Enter of Alt+Enter is down: its repeats and release go too
};
