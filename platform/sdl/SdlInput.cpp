#include "platform/sdl/SdlInput.h"

#include <SDL.h>

namespace {

struct KeyPair {
    SDL_Keycode sym;
    uint16_t vk;
};

// Keys whose SDL keycode does not depend on the keyboard layout.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},   {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},  {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},    {SDLK_RCTRL, VK_CONTROL}, {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},        {SDLK_PAUSE, 19},         {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, VK_ESCAPE},    {SDLK_SPACE, VK_SPACE},   {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},         {SDLK_END, 35},           {SDLK_HOME, 36},
    {SDLK_LEFT, VK_LEFT},        {SDLK_UP, VK_UP},         {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},        {SDLK_PRINTSCREEN, 44},   {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},           {SDLK_LGUI, 91},          {SDLK_RGUI, 92},
    {SDLK_APPLICATION, 93},      {SDLK_KP_0, 96},          {SDLK_KP_1, 97},
    {SDLK_KP_2, 98},             {SDLK_KP_3, 99},          {SDLK_KP_4, 100},
    {SDLK_KP_5, 101},            {SDLK_KP_6, 102},         {SDLK_KP_7, 103},
    {SDLK_KP_8, 104},            {SDLK_KP_9, 105},         {SDLK_KP_MULTIPLY, 106},
    {SDLK_KP_PLUS, 107},         {SDLK_KP_MINUS, 109},     {SDLK_KP_PERIOD, 110},
    {SDLK_KP_DIVIDE, 111},       {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
    // Punctuation keys of a US keyboard, by the character they type there.
    {SDLK_SEMICOLON, 186},       {SDLK_EQUALS, 187},       {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},           {SDLK_PERIOD, 190},       {SDLK_SLASH, 191},
    {SDLK_BACKQUOTE, 192},       {SDLK_LEFTBRACKET, 219},  {SDLK_BACKSLASH, 220},
    {SDLK_RIGHTBRACKET, 221},    {SDLK_QUOTE, 222},
};

}  // namespace

uint16_t VirtualKeyFromSdl(int32_t keycode, int scancode)
{
    // Letters follow the layout (the key that types "a" is A), as on Windows;
    // a layout without Latin letters falls back to the key's position.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uint16_t>('A' + (keycode - SDLK_a));
    // The digit row is numbered by position: layouts that type other
    // characters there (AZERTY) still report the digits.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint16_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0) return '0';
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return static_cast<uint16_t>(112 + (keycode - SDLK_F1));
    for (const KeyPair& pair : kNamedKeys)
        if (pair.sym == keycode) return pair.vk;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint16_t>('A' + (scancode - SDL_SCANCODE_A));
    return 0;
}

TShiftState ShiftFromSdlMods(uint16_t mods)
{
    TShiftState shift = 0;
    if (mods & KMOD_SHIFT) shift |= ssShift;
    if (mods & KMOD_CTRL) shift |= ssCtrl;
    if (mods & KMOD_ALT) shift |= ssAlt;
    return shift;
}

TShiftState ShiftFromSdlButtons(uint32_t buttons)
{
    TShiftState shift = 0;
    if (buttons & SDL_BUTTON_LMASK) shift |= ssLeft;
    if (buttons & SDL_BUTTON_RMASK) shift |= ssRight;
    if (buttons & SDL_BUTTON_MMASK) shift |= ssMiddle;
    return shift;
}
