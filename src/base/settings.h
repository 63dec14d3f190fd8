// The player's settings beyond the save record: settings.txt beside it, plain "key value" lines.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/controls.h"

constexpr int kDarkestBackdropDim = 80;
// Game speeds run from 100 % down to this in steps of 10.
constexpr int kSlowestGameSpeed = 50;
inline bool IsGameSpeed(int percent) {
    return percent >= kSlowestGameSpeed && percent <= 100 && percent % 10 == 0;
}

struct Settings {
    int musicVolume = 100;        // percent, in steps of 10
    int effectsVolume = 100;      // percent, in steps of 10
    bool frameMeter = true;       // the frames-a-second figure in the corner
    std::string language = "ja";  // "ja" or "en"
    // Play's passes at this percent of their normal rate (100, 90, ... 50); a pass's work and
    // its pictures stay the same, only the wait between passes grows.
    int gameSpeed = 100;
    // Bullets drawn with a rim that sets them off from the backdrop: dark, or bright round a
    // dark bullet.
    bool bulletOutline = false;
    int backdropDim = 0;          // percent the play field's backdrop is darkened, 0..80 by 10
    bool reduceFlashing = false;  // no full-screen flashes and no shaking
    Controls controls = DefaultControls();  // key-ACTION and pad-ACTION lines
    // Lines of keys this version does not know, kept as they were for the version that wrote
    // them.
    std::vector<std::pair<std::string, std::string>> unknown;
};
extern Settings settings;

// The settings a text gives: known keys with a good value taken, a damaged line (no value, a
// value out of range, a key given twice after the first) left out and the rest kept.
Settings ParseSettings(const std::string& text);
std::string SettingsText(const Settings& s);
// "en" unless the locale (LC_ALL, LC_MESSAGES, LANG, in that order) is Japanese.
std::string LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

std::string SettingsPath();
// Reads settings.txt; false when there is none yet (the settings are then the defaults, with
// the language of the locale).
bool LoadSettings();
// Writes settings.txt atomically; false when it cannot (the old file stays).
bool SaveSettings();
// Hands the volumes to the kit.
void ApplySettings();
