// Game controllers as keys, driven through SDL's virtual joystick: a pad
// attached while the loop runs is opened at once, its buttons reach the
// window's handler as the keys they stand for, and a pad pulled out with a
// button held lets go of that key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/sdl/SdlControllers.h"
#include "tests/support/VirtualPad.h"

namespace {

class KeyRecorder final : public IWindowEvents {
public:
    void KeyDown(uint16_t& key, TShiftState shift) override { Add("down", key, shift); }
    void KeyUp(uint16_t& key, TShiftState shift) override { Add("up", key, shift); }
    void MouseMove(TShiftState, int, int) override {}
    void MouseDown(TMouseButton, TShiftState, int, int) override {}
    void MouseUp(TMouseButton, TShiftState, int, int) override {}
    void Paint() override {}
    void CloseRequested() override {}

    std::vector<std::string> keys;

private:
    void Add(const char* what, uint16_t key, TShiftState shift)
    {
        keys.push_back(std::string(what) + " " + std::to_string(key) + " " + std::to_string(shift));
    }
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No window: SDL then hands joystick events on without a focus check.
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ASSERT_TRUE(controllers.Start()) << SDL_GetError();
    }
    void TearDown() override
    {
        controllers.Stop();
        SDL_Quit();
    }

    int Attach()
    {
        int index = AttachVirtualPad("test pad");
        EXPECT_GE(index, 0) << SDL_GetError();
        Pump();
        return index;
    }

    // The virtual pad's joystick, once the controllers have opened it.
    SDL_Joystick* Pad(int index)
    {
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        EXPECT_NE(joystick, nullptr) << "the attached pad was not opened";
        return joystick;
    }

    void Press(SDL_Joystick* pad, SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0);
        Pump();
    }

    // What the message loop does: gather, then hand each event over.
    void Pump()
    {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) controllers.HandleEvent(event, &recorder);
    }

    SdlControllers controllers;
    KeyRecorder recorder;
};

TEST_F(ControllerTest, ButtonsArriveAsTheKeysTheyStandFor)
{
    SDL_Joystick* pad = Pad(Attach());
    ASSERT_NE(pad, nullptr);
    struct Case {
        SDL_GameControllerButton button;
        uint16_t key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, VK_SPACE},           {SDL_CONTROLLER_BUTTON_B, VK_ESCAPE},
        {SDL_CONTROLLER_BUTTON_START, VK_RETURN},      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT},  {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, VK_SHIFT},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, VK_SHIFT},
    };
    for (const Case& c : cases) {
        recorder.keys.clear();
        Press(pad, c.button, true);
        Press(pad, c.button, false);
        // A shoulder is Shift: its own press holds Shift, its release no longer.
        TShiftState held = c.key == VK_SHIFT ? ssShift : 0;
        EXPECT_EQ(recorder.keys, (std::vector<std::string>{"down " + std::to_string(c.key) + " " + std::to_string(held),
                                                           "up " + std::to_string(c.key) + " 0"}))
            << SDL_GameControllerGetStringForButton(c.button);
    }
}

TEST_F(ControllerTest, OtherButtonsAreNotKeysAndAShoulderShiftsWhatFollows)
{
    SDL_Joystick* pad = Pad(Attach());
    ASSERT_NE(pad, nullptr);
    for (SDL_GameControllerButton other :
         {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE,
          SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_LEFTSTICK}) {
        Press(pad, other, true);
        Press(pad, other, false);
    }
    EXPECT_EQ(recorder.keys, std::vector<std::string>{});

    // Shift held on the pad, then the south button: Shift+Space, as on the keyboard.
    Press(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    Press(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Press(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    Press(pad, SDL_CONTROLLER_BUTTON_A, true);
    Press(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Press(pad, SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"down 16 1", "down 16 1", "up 16 1", "down 32 1", "up 16 0",
                                                       "up 32 0"}));
}

TEST_F(ControllerTest, APadPulledOutLetsGoOfItsKeysAndASecondPadWorksAtOnce)
{
    int first = Attach();
    SDL_Joystick* pad = Pad(first);
    ASSERT_NE(pad, nullptr);
    Press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    Press(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    SDL_JoystickDetachVirtual(first);
    Pump();
    // Held keys go up (in SDL's button order), so the game does not think
    // Shift or an arrow stays down.
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"down 39 0", "down 16 1", "up 16 0", "up 39 0"}));

    recorder.keys.clear();
    SDL_Joystick* second = Pad(Attach());
    ASSERT_NE(second, nullptr);
    Press(second, SDL_CONTROLLER_BUTTON_START, true);
    Press(second, SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"down 13 0", "up 13 0"}));
}

}  // namespace
