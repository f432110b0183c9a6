// ReadPad through SDL virtual joysticks: controllers and raw joysticks, hot-plug.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "support/test_env.h"

namespace {

class Pads : public ::testing::Test {
 protected:
  void SetUp() override {
    // No window has focus in a test: let joystick events through anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
    SetTestEnv("SDL_AUDIODRIVER", "dummy", false);
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  }
  // Ending the platform quits SDL, which drops the virtual devices too.
  void TearDown() override { PlatformEnd(); }

  // Attaches a virtual device and lets PumpMessages see it arrive: its device index.
  int Attach(SDL_JoystickType type, int axes, int buttons, int hats) {
    const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    EXPECT_GE(index, 0) << SDL_GetError();
    PumpMessages();
    return index;
  }
  // The open joystick of a device index (the platform opened it).
  static SDL_Joystick* Joystick(int index) {
    return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  }
  static int Read(int pad) {
    PumpMessages();
    return ReadPad(pad);
  }
};

TEST_F(Pads, RawJoystickButtonsHatAndStick) {
  const int index = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
  SDL_Joystick* j = Joystick(index);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(Read(1), 0);

  SDL_JoystickSetVirtualButton(j, 0, 1);
  SDL_JoystickSetVirtualButton(j, 2, 1);
  EXPECT_EQ(Read(1), kPadButton0 | kPadButton0 << 2);
  SDL_JoystickSetVirtualButton(j, 0, 0);
  SDL_JoystickSetVirtualButton(j, 2, 0);

  struct HatCase {
    Uint8 hat;
    int bits;
  };
  const HatCase hats[] = {{SDL_HAT_UP, kPadUp},
                          {SDL_HAT_DOWN, kPadDown},
                          {SDL_HAT_LEFTUP, kPadLeft | kPadUp},
                          {SDL_HAT_RIGHTDOWN, kPadRight | kPadDown},
                          {SDL_HAT_CENTERED, 0}};
  for (const HatCase& c : hats) {
    SDL_JoystickSetVirtualHat(j, 0, c.hat);
    EXPECT_EQ(Read(1), c.bits) << int{c.hat};
  }

  // The stick counts past a quarter of its travel (32767 / 4 = 8191).
  struct AxisCase {
    int axis;
    Sint16 value;
    int bits;
  };
  const AxisCase axes[] = {{0, -8191, 0},         {0, -8192, kPadLeft}, {0, 8192, kPadRight},
                           {0, 32767, kPadRight}, {1, -32768, kPadUp},  {1, 8192, kPadDown},
                           {1, 8000, 0}};
  for (const AxisCase& c : axes) {
    SDL_JoystickSetVirtualAxis(j, 0, 0);
    SDL_JoystickSetVirtualAxis(j, 1, 0);
    SDL_JoystickSetVirtualAxis(j, c.axis, c.value);
    EXPECT_EQ(Read(1), c.bits) << c.axis << " at " << c.value;
  }
}

TEST_F(Pads, ControllerDpadStickAndButtons) {
  const int index = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                           SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_TRUE(SDL_IsGameController(index));
  SDL_Joystick* j = Joystick(index);
  ASSERT_NE(j, nullptr);
  // A virtual controller's buttons and axes are numbered as SDL's controller buttons.
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_X, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  EXPECT_EQ(Read(1), kPadButton0 | kPadButton0 << 2 | kPadLeft);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_X, 0);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 20000);
  EXPECT_EQ(Read(1), kPadDown);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 4000);
  EXPECT_EQ(Read(1), 0);
}

TEST_F(Pads, TwoPadsReadAloneAndUnplugging) {
  const int first = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
  const int second = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
  SDL_Joystick* a = Joystick(first);
  SDL_Joystick* b = Joystick(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SDL_JoystickSetVirtualButton(a, 0, 1);
  SDL_JoystickSetVirtualButton(b, 1, 1);
  EXPECT_EQ(Read(1), kPadButton0);
  EXPECT_EQ(Read(2), kPadButton0 << 1);
  EXPECT_EQ(Read(3), 0);
  EXPECT_EQ(ReadPad(0), 0);
  EXPECT_EQ(ReadPad(5), 0);

  // Unplugging the first leaves the second as pad 2; a new pad takes the free slot 1.
  SDL_JoystickDetachVirtual(first);
  EXPECT_EQ(Read(1), 0);
  EXPECT_EQ(Read(2), kPadButton0 << 1);
  const int third = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 3, 0);
  SDL_Joystick* c = Joystick(third);
  ASSERT_NE(c, nullptr);
  SDL_JoystickSetVirtualButton(c, 2, 1);
  EXPECT_EQ(Read(1), kPadButton0 << 2);
  EXPECT_EQ(Read(2), kPadButton0 << 1);
}

// A button pressed and released between two frames reads as held for one frame, on a raw
// joystick and on a controller.
TEST_F(Pads, ButtonTapsBetweenFramesLastOneFrame) {
  const int raw = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
  const int controller = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                SDL_CONTROLLER_BUTTON_MAX, 0);
  const SDL_JoystickID rawId = SDL_JoystickGetDeviceInstanceID(raw);
  const SDL_JoystickID controllerId = SDL_JoystickGetDeviceInstanceID(controller);
  auto pushButton = [](Uint32 type, SDL_JoystickID id, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_JOYBUTTONDOWN || type == SDL_JOYBUTTONUP) {
      event.jbutton.which = id;
      event.jbutton.button = button;
      event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    } else {
      event.cbutton.which = id;
      event.cbutton.button = button;
      event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&event);
  };
  pushButton(SDL_JOYBUTTONDOWN, rawId, 3);
  pushButton(SDL_JOYBUTTONUP, rawId, 3);
  pushButton(SDL_CONTROLLERBUTTONDOWN, controllerId, SDL_CONTROLLER_BUTTON_B);
  pushButton(SDL_CONTROLLERBUTTONUP, controllerId, SDL_CONTROLLER_BUTTON_B);
  pushButton(SDL_CONTROLLERBUTTONDOWN, controllerId, SDL_CONTROLLER_BUTTON_DPAD_UP);
  pushButton(SDL_CONTROLLERBUTTONUP, controllerId, SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(Read(1), kPadButton0 << 3);
  EXPECT_EQ(ReadPad(2), kPadButton0 << 1 | kPadUp);
  EXPECT_EQ(Read(1), 0);  // the next frame: released
  EXPECT_EQ(ReadPad(2), 0);
}

}  // namespace
