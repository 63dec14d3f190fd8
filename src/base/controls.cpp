// The control table, the names of keys and buttons, conflicts and the input routes.
// SPDX-License-Identifier: MIT
#include "base/controls.h"

#include "kit/kit.h"

// clang-format off
const ControlRow kControlRows[kControlActions] = {
//   name            jp                en                 scene key       default key     default pad        play   menus
    {"up",           "上へ",           "Up",              kKeyUp,         kKeyUp,         kPadUp,            true,  true},
    {"down",         "下へ",           "Down",            kKeyDown,       kKeyDown,       kPadDown,          true,  true},
    {"left",         "左へ",           "Left",            kKeyLeft,       kKeyLeft,       kPadLeft,          true,  true},
    {"right",        "右へ",           "Right",           kKeyRight,      kKeyRight,      kPadRight,         true,  true},
    {"slow",         "低速移動",       "Move slowly",     kKeyLShift,     kKeyLShift,     kPadLeftShoulder,  true,  false},
    {"launch-left",  "左上へ発射",     "Launch up-left",  kKeyZ,          kKeyZ,          kPadA,             true,  false},
    {"launch-right", "右上へ発射",     "Launch up-right", kKeyX,          kKeyX,          kPadB,             true,  false},
    {"bomb",         "ボム",           "Bomb",            kKeyC,          kKeyC,          kPadX,             true,  false},
    {"pause",        "ポーズ",         "Pause",           kKeySpace,      kKeySpace,      kPadStart,         true,  false},
    {"confirm",      "決定 (メニュー)", "Choose (menus)", kKeyZ,          kKeyZ,          kPadA,             false, true},
    {"back",         "戻る (メニュー)", "Back (menus)",   kKeyX,          kKeyX,          kPadB,             false, true},
};
// clang-format on

namespace {

// Pairs a code with its display name. The two tables below are searched by code (NameOf) and by
// name (CodeOf).
struct Named {
    int code;
    const char* name;
};
// clang-format off
constexpr Named kKeyNames[] = {
    {kKey1, "1"}, {kKey2, "2"}, {kKey3, "3"}, {kKey4, "4"}, {kKey5, "5"}, {kKey6, "6"},
    {kKey7, "7"}, {kKey8, "8"}, {kKey9, "9"}, {kKey0, "0"}, {kKeyMinus, "Minus"},
    {kKeyBack, "Backspace"}, {kKeyTab, "Tab"},
    {kKeyQ, "Q"}, {kKeyW, "W"}, {kKeyE, "E"}, {kKeyR, "R"}, {kKeyT, "T"}, {kKeyY, "Y"},
    {kKeyU, "U"}, {kKeyI, "I"}, {kKeyO, "O"}, {kKeyP, "P"},
    {kKeyEnter, "Enter"}, {kKeyLControl, "LCtrl"},
    {kKeyA, "A"}, {kKeyS, "S"}, {kKeyD, "D"}, {kKeyF, "F"}, {kKeyG, "G"}, {kKeyH, "H"},
    {kKeyJ, "J"}, {kKeyK, "K"}, {kKeyL, "L"},
    {kKeyLShift, "LShift"},
    {kKeyZ, "Z"}, {kKeyX, "X"}, {kKeyC, "C"}, {kKeyV, "V"}, {kKeyB, "B"}, {kKeyN, "N"},
    {kKeyM, "M"},
    {kKeyRShift, "RShift"}, {kKeySpace, "Space"},
    {kKeyUp, "Up"}, {kKeyLeft, "Left"}, {kKeyRight, "Right"}, {kKeyDown, "Down"},
    {kKeyDelete, "Delete"},
};
// Several names ("A", "B", "X", "Up", ...) also appear in the key table. A name means something
// only together with the table it is looked up in: "A" gives kKeyA from KeyOfName and kPadA from
// PadButtonOfName.
constexpr Named kPadNames[] = {
    {kPadA, "A"}, {kPadB, "B"}, {kPadX, "X"}, {kPadY, "Y"}, {kPadBack, "Back"},
    {kPadStart, "Start"}, {kPadLeftShoulder, "LB"}, {kPadRightShoulder, "RB"},
    {kPadUp, "Up"}, {kPadDown, "Down"}, {kPadLeft, "Left"}, {kPadRight, "Right"},
};
// clang-format on

template <size_t N>
const char* NameOf(const Named (&table)[N], int code) {
    // Linear search in table order; the first row with the code wins.
    for (const Named& n : table)
        if (n.code == code) return n.name;
    // A code with no row gets nullptr rather than a printable name.
    return nullptr;
}

// The reverse lookup. It is an exact, case-sensitive match, so "lshift" does not find "LShift".
template <size_t N>
int CodeOf(const Named (&table)[N], const std::string& name) {
    for (const Named& n : table)
        if (name == n.name) return n.code;
    return -1;
}

// Whether two actions are ever live at once.
bool Together(int a, int b) {
    // `a` and `b` index kControlRows directly, so both must lie in [0, kControlActions).
    const ControlRow &x = kControlRows[a], &y = kControlRows[b];
    // Launch-left (play only) and confirm (menus only) share the default key Z but are never live
    // together, so this is false for them. Up and confirm share the menus, so this is true.
    return (x.inPlay && y.inPlay) || (x.inMenus && y.inMenus);
}

}  // namespace

Controls DefaultControls() {
    Controls c;
    // The defaults come straight from each action's row. A new action needs only its row for
    // DefaultControls to cover it.
    for (int a = 0; a < kControlActions; ++a) {
        c.key[a] = kControlRows[a].defaultKey;
        c.pad[a] = kControlRows[a].defaultPad;
    }
    return c;
}

// These four only choose which table NameOf or CodeOf searches.
const char* KeyName(int key) { return NameOf(kKeyNames, key); }
int KeyOfName(const std::string& name) { return CodeOf(kKeyNames, name); }
const char* PadButtonName(int button) { return NameOf(kPadNames, button); }
int PadButtonOfName(const std::string& name) { return CodeOf(kPadNames, name); }

// Compares `action` with each other action live in the same mode (play or menus), skipping itself.
// For example, giving slow the key Z clashes with launch-left, since both are inPlay, but not with
// confirm, which is menus-only. Because Together is symmetric, both actions of a clash report
// true.
bool KeyUsedTwice(const Controls& c, int action) {
    for (int b = 0; b < kControlActions; ++b)
        if (b != action && Together(action, b) && c.key[b] == c.key[action]) return true;
    return false;
}

// The same test as KeyUsedTwice on pad buttons. Since each entry holds one button bit, plain
// equality is the whole comparison.
bool PadButtonUsedTwice(const Controls& c, int action) {
    for (int b = 0; b < kControlActions; ++b)
        if (b != action && Together(action, b) && c.pad[b] == c.pad[action]) return true;
    return false;
}

// Builds the routes for one mode in table order. Each live action becomes a route from the key the
// scenes test to the player's key and pad button.
InputRoutes ControlRoutes(const Controls& c, bool inPlay) {
    InputRoutes r;
    for (int a = 0; a < kControlActions; ++a) {
        const ControlRow& row = kControlRows[a];
        // In play, confirm and back give no route; in the menus, slow, the launches, bomb and
        // pause give none. That is how launch-left and confirm can both use Z.
        if (!(inPlay ? row.inPlay : row.inMenus)) continue;
        // One route per live action, so routes must hold nine entries in play and six in the
        // menus.
        r.routes[r.count++] = KeyRoute{row.sceneKey, c.key[a], c.pad[a]};
    }
    return r;
}
