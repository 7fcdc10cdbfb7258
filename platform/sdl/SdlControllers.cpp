#include "platform/sdl/SdlControllers.h"

#include <algorithm>

#include "platform/sdl/SdlInput.h"

namespace {

bool IsShoulder(int button)
{
    return button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER || button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
}

}  // namespace

uint16_t VirtualKeyFromControllerButton(int button)
{
    // SDL names the face buttons by position (A is south, B is east) once
    // SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS is off, which Start makes sure of.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return VK_SPACE;
        case SDL_CONTROLLER_BUTTON_B: return VK_ESCAPE;
        case SDL_CONTROLLER_BUTTON_START: return VK_RETURN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return VK_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return VK_RIGHT;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return VK_SHIFT;
        default: return 0;
    }
}

SdlControllers::~SdlControllers() { Stop(); }

bool SdlControllers::Start()
{
    if (started_) return true;
    // A Nintendo pad's "A" sits east; the game wants the south button to throw
    // on every pad, so buttons go by position.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return started_;
}

void SdlControllers::Stop()
{
    if (!started_) return;
    for (SDL_GameController* controller : open_) SDL_GameControllerClose(controller);
    open_.clear();
    shouldersDown_ = 0;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

bool SdlControllers::HandleEvent(const SDL_Event& event, IWindowEvents* events)
{
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: Open(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: Close(event.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: HandleButton(event.cbutton, events); return true;
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_CONTROLLERTOUCHPADDOWN:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_CONTROLLERTOUCHPADUP:
        case SDL_CONTROLLERSENSORUPDATE: return true;
        default: return false;
    }
}

void SdlControllers::Open(int deviceIndex)
{
    if (!started_) return;
    // The added event names a device index; the others name the instance id.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* controller : open_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == id) return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex)) open_.push_back(controller);
}

void SdlControllers::Close(SDL_JoystickID id)
{
    // SDL has already released the buttons that were held on it.
    auto gone = std::find_if(open_.begin(), open_.end(), [id](SDL_GameController* controller) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == id;
    });
    if (gone == open_.end()) return;
    SDL_GameControllerClose(*gone);
    open_.erase(gone);
}

void SdlControllers::HandleButton(const SDL_ControllerButtonEvent& button, IWindowEvents* events)
{
    uint16_t vk = VirtualKeyFromControllerButton(button.button);
    if (vk == 0) return;
    bool down = button.type == SDL_CONTROLLERBUTTONDOWN;
    // Like the keyboard's Shift, a shoulder counts in the shift state of its
    // own press and of every key while held, but no longer in its release.
    if (IsShoulder(button.button)) shouldersDown_ = std::max(0, shouldersDown_ + (down ? 1 : -1));
    if (!events) return;
    TShiftState shift = ShiftFromSdlMods(SDL_GetModState());
    if (shouldersDown_ > 0) shift |= ssShift;
    if (down)
        events->KeyDown(vk, shift);
    else
        events->KeyUp(vk, shift);
}
