#pragma once
// A game controller that needs no device: SDL's virtual joystick with every
// standard button and axis, which SDL maps as a game controller by itself.
#include <SDL.h>

// Plugs one in; returns its device index, or -1 (SDL_GetError says why).
inline int AttachVirtualPad(const char* name)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}
