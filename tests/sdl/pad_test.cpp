// The SDL kit's game pads on SDL's virtual joystick (dummy video driver, no pad or display
// needed): plugging in and out while running, buttons, the stick, quick taps, the player's own
// mapping file, and which device was used last; and a quick key chord split across two passes.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

namespace {

// A mapping line in the community database's form, for a GUID no real pad has.
const char kMappingGuid[] = "03000000d00d0000beef000000000000";
const char kMapping[] =
    "03000000d00d0000beef000000000000,Miltvan Mapping Test,a:b0,b:b1,platform:Linux,\n";

class SdlPad : public ::testing::Test {
   protected:
    static inline std::string dataHome;
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The dummy driver's window never has the focus, and SDL gives pad input only to a
        // program in front unless told otherwise.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        char folder[] = "/tmp/miltvan-pad-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dataHome = folder;
        mkdir((dataHome + "/miltvan").c_str(), 0755);
        std::ofstream(dataHome + "/miltvan/gamecontrollerdb.txt") << kMapping;
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ChangeWindowMode(1);
        ASSERT_EQ(KitInit(), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        KitEnd();
        std::remove((dataHome + "/miltvan/gamecontrollerdb.txt").c_str());
        rmdir((dataHome + "/miltvan").c_str());
        rmdir(dataHome.c_str());
    }

    struct Pad {
        int buttons = -1, x = -1, y = -1;
    };
    static Pad Read() {
        Pad p;
        GetPadState(&p.buttons, &p.x, &p.y);
        return p;
    }
    // Plugs in a virtual pad in the common layout; its device index, or -1.
    static int PlugIn() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Miltvan virtual pad";
        return SDL_JoystickAttachVirtualEx(&desc);
    }
};

TEST_F(SdlPad, ThePlayersMappingFileIsRead) {
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(kMappingGuid));
    ASSERT_NE(mapping, nullptr) << "gamecontrollerdb.txt in the data folder";
    EXPECT_NE(std::string(mapping).find("Miltvan Mapping Test"), std::string::npos);
    SDL_free(mapping);
}

TEST_F(SdlPad, APadPluggedInWhileRunningIsReadUntilItIsUnplugged) {
    ProcessMessages();
    const Pad none = Read();
    EXPECT_EQ(none.buttons, 0);
    EXPECT_EQ(none.x, 0);

    const int index = PlugIn();
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index)) << "the virtual pad has a controller mapping";
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    ProcessMessages();  // the "added" event opens it as a pad

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -30000);
    ProcessMessages();
    Pad held = Read();
    EXPECT_EQ(held.buttons, kPadA | kPadLeft);
    EXPECT_EQ(held.x, 20000);
    EXPECT_EQ(held.y, -30000);
    EXPECT_EQ(PadLastUsed(), 1);

    // Down and up again between two passes: the press still counts for one pass.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
    ProcessMessages();
    EXPECT_EQ(Read().buttons, kPadStart);
    ProcessMessages();
    EXPECT_EQ(Read().buttons, 0);

    // A key makes the keyboard the last device used.
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_Z;
    SDL_PushEvent(&key);
    ProcessMessages();
    EXPECT_EQ(PadLastUsed(), 0);

    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    ProcessMessages();  // the "removed" event closes it
    held = Read();
    EXPECT_EQ(held.buttons, 0);
    EXPECT_EQ(held.x, 0);
    EXPECT_EQ(held.y, 0);

    // And in again: the pad is found anew.
    const int again = PlugIn();
    ASSERT_GE(again, 0);
    joystick = SDL_JoystickOpen(again);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    ProcessMessages();
    EXPECT_EQ(Read().buttons, kPadB);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(again);
    ProcessMessages();
}

TEST_F(SdlPad, TheNumberEntryCountsWithTheDpadAndTakesTheNumberWithA) {
    ProcessMessages();
    const struct {
        std::vector<Uint8> buttons;
        int expected;
    } cases[] = {
        // The first step starts at the least number.
        {{SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP,
          SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_A},
         4},
        // Tens, held inside the bounds.
        {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
          SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
          SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A},
         24},
        // B takes back a digit: 22 becomes 2.
        {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
          SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_A},
         2},
    };
    for (const auto& c : cases) {
        for (Uint8 b : c.buttons) {
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_CONTROLLERBUTTONDOWN;
            e.cbutton.button = b;
            e.cbutton.state = SDL_PRESSED;
            SDL_PushEvent(&e);
        }
        EXPECT_EQ(InputNumber(100, 100, 25, 2, 0), c.expected);
    }
    EXPECT_EQ(ProcessMessages(), 0);
}

// Ctrl goes down in one pass; Z goes down and up and Ctrl comes up before the next: that pass
// still reads Ctrl+Z. A Ctrl let go alone reads as up.
TEST_F(SdlPad, AQuickChordSplitAcrossTwoPassesKeepsItsModifier) {
    auto send = [](Uint32 type, SDL_Scancode code) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    unsigned char keys[256];
    ProcessMessages();
    send(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    ProcessMessages();
    GetKeyStates(keys);
    EXPECT_EQ(keys[kKeyLControl], 1);
    send(SDL_KEYDOWN, SDL_SCANCODE_Z);
    send(SDL_KEYUP, SDL_SCANCODE_Z);
    send(SDL_KEYUP, SDL_SCANCODE_LCTRL);
    ProcessMessages();
    GetKeyStates(keys);
    EXPECT_EQ(keys[kKeyZ], 1);
    EXPECT_EQ(keys[kKeyLControl], 1) << "the chord's Ctrl";
    ProcessMessages();
    GetKeyStates(keys);
    EXPECT_EQ(keys[kKeyZ], 0);
    EXPECT_EQ(keys[kKeyLControl], 0);
    // Ctrl down and up alone is a tap of its own, and gone in the pass after.
    send(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    ProcessMessages();
    send(SDL_KEYUP, SDL_SCANCODE_LCTRL);
    ProcessMessages();
    GetKeyStates(keys);
    EXPECT_EQ(keys[kKeyLControl], 0);
}

}  // namespace
