#pragma once
// Game controllers, read as the few keys the game already knows: the south
// button is Space, the east button Escape, Start is Enter, the d-pad's left
// and right are the arrow keys and either shoulder button is Shift. The
// program sees key presses and releases only; it never learns that a
// controller exists.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

// The key a controller button stands for (SDL_GameControllerButton), or 0.
uint16_t VirtualKeyFromControllerButton(int button);

class SdlControllers {
public:
    SdlControllers() = default;
    ~SdlControllers();
    SdlControllers(const SdlControllers&) = delete;
    SdlControllers& operator=(const SdlControllers&) = delete;

    // Starts SDL's game controller support. Controllers already plugged in
    // then arrive as device-added events, as later ones do. Returns false
    // when there is no support; the game is played without controllers then.
    bool Start();
    // Closes every controller and SDL's controller support.
    void Stop();

    // Takes the controller events: opens and closes controllers as they come
    // and go and hands their buttons to `events` (which may be null) as keys.
    // Returns false for every other event.
    bool HandleEvent(const SDL_Event& event, IWindowEvents* events);

private:
    void Open(int deviceIndex);
    void Close(SDL_JoystickID id);
    void HandleButton(const SDL_ControllerButtonEvent& button, IWindowEvents* events);

    bool started_ = false;
    std::vector<SDL_GameController*> open_;
    int shouldersDown_ = 0;  // shoulder buttons held, on all controllers together
};
