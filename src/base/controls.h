// The game's actions and the keyboard keys and pad buttons the player has given them, as kept
// in settings.txt and turned into the input routes of a pass.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "kit/input.h"

enum ControlAction : int {
    kControlUp,
    kControlDown,
    kControlLeft,
    kControlRight,
    kControlSlow,
    kControlLaunchLeft,
    kControlLaunchRight,
    kControlBomb,
    kControlPause,
    kControlConfirm,  // the menus' own two
    kControlBack,
    kControlActions
};

// One action: its name in settings.txt (key-NAME, pad-NAME), its captions, the key the scenes
// test for it, its defaults, and where it is live (play, the menus or both).
struct ControlRow {
    const char* name;
    const char* jp;
    const char* en;
    int sceneKey;
    int defaultKey;
    int defaultPad;
    bool inPlay, inMenus;
};
extern const ControlRow kControlRows[kControlActions];

struct Controls {
    int key[kControlActions];  // KitKey
    int pad[kControlActions];  // one KitPadButton bit
};
Controls DefaultControls();

// The keys a player may choose (every key the kit knows but Escape, which ends the game, and the
// F keys) and the pad's buttons, with the names settings.txt and the screens use.
const char* KeyName(int key);            // nullptr for a key that cannot be chosen
int KeyOfName(const std::string& name);  // -1 for no such name
const char* PadButtonName(int button);   // nullptr for no single button
int PadButtonOfName(const std::string& name);

// Whether another action live where `action` is (in play or in the menus) has its key (or its
// pad button): a key used twice.
bool KeyUsedTwice(const Controls& c, int action);
bool PadButtonUsedTwice(const Controls& c, int action);

// The routes of a pass in play (inPlay actions) or in the menus (inMenus actions).
InputRoutes ControlRoutes(const Controls& c, bool inPlay);
