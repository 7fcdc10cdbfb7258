/*
 * Feed is called once per key event and returns up to two keys, in the order the program is to get
 * them. A held-back Alt press can go out just ahead of the key that ends the wait. The three flags
 * carry this state between calls, and Reset clears them.
 */
#include "platform/sdl/AltEnter.h"

AltEnterFilter::Result AltEnterFilter::Feed(uint16_t vk, TShiftState shift, bool down, bool repeat)
{
    Result result;
    auto pass = [&result](uint16_t key, TShiftState keyShift, bool keyDown) {
        result.keys[result.count++] = Key{key, keyShift, keyDown};
    };
    if (vk == VK_MENU) {
        if (down && !repeat) {
            altHeld_ = true;
            altShift_ = shift;
            altSpent_ = false;
        } else if (down) {
            // Repeats follow a press the program has seen, or none at all.
            if (!altHeld_ && !altSpent_) pass(vk, shift, true);
        } else if (altSpent_) {
            altSpent_ = false;
        } else {
            if (altHeld_) pass(vk, altShift_, true);
            altHeld_ = false;
            pass(vk, shift, false);
        }
        return result;
    }
    if (vk == VK_RETURN) {
        // Ctrl+Alt+Enter is not taken, so it reaches the program as an ordinary key.
        if (down && !repeat && (shift & ssAlt) && !(shift & ssCtrl)) {
            enterSpent_ = true;
            altSpent_ = altSpent_ || altHeld_;
            altHeld_ = false;
            result.toggle = true;
            return result;
        }
        if (enterSpent_) {
            if (!down) enterSpent_ = false;
            return result;
        }
    }
    // Any other key press first lets the held Alt through, with the shift state it had when
    // pressed.
    if (down && altHeld_) {
        pass(VK_MENU, altShift_, true);
        altHeld_ = false;
    }
    pass(vk, shift, down);
    return result;
}

void AltEnterFilter::Reset()
{
    altHeld_ = false;
    altSpent_ = false;
    enterSpent_ = false;
}
