// Reading and writing settings.txt: a damaged line is left out and the rest kept, keys of a
// later version are kept as they were, and every write is atomic.
// SPDX-License-Identifier: MIT
#include "base/settings.h"

#include <cstdlib>
#include <sstream>

#include "base/text_line.h"
#include "kit/folders.h"
#include "kit/host_files.h"
#include "kit/kit.h"

// The one copy the game reads; LoadSettings replaces it whole and SaveSettings writes it out.
Settings settings;

namespace {

constexpr size_t kLongestFile = 64 * 1024;  // far more than any settings file needs
// Written on the format line; the parser accepts that line whatever its value.
constexpr int kFormat = 1;

// A percent in steps of 10, 0..100.
bool PercentByTens(const std::string& value, int* out) {
    // At most three characters, all digits, so atoi sees no sign or blank: "70" passes, while "75"
    // and "110" fail.
    if (value.empty() || value.size() > 3) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    const int v = std::atoi(value.c_str());
    if (v > 100 || v % 10 != 0) return false;
    *out = v;
    return true;
}

bool GameSpeed(const std::string& value, int* out) {
    int v = 0;
    // IsGameSpeed further narrows it to 50..100 in tens, so "40" fails here.
    if (!PercentByTens(value, &v) || !IsGameSpeed(v)) return false;
    *out = v;
    return true;
}

bool OnOff(const std::string& value, bool* out) {
    if (value != "on" && value != "off") return false;
    *out = value == "on";
    return true;
}

// A later version's key looks like ours; anything else on a line is damage, not kept.
bool KeptKey(const std::string& key) {
    // Up to 64 characters of lower-case letters, digits, '-', '_' and '.'.
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// The action a "key-NAME" or "pad-NAME" key names, or -1.
int ControlKey(const std::string& key, const char* prefix) {
    const std::string p = prefix;
    // The part after the prefix must equal a row's name exactly; a prefix alone or a longer name
    // gives -1.
    if (key.compare(0, p.size(), p) != 0) return -1;
    for (int a = 0; a < kControlActions; ++a)
        if (key.compare(p.size(), std::string::npos, kControlRows[a].name) == 0) return a;
    return -1;
}

}  // namespace

// Starts from the defaults and overwrites only fields whose line is good, so a missing or bad line
// leaves the default.
Settings ParseSettings(const std::string& text) {
    Settings s;
    std::vector<std::string> seen;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = TrimmedLine(line);
        // A UTF-8 byte order mark is stripped from any line that starts with one, not only the
        // first.
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line = TrimmedLine(line.substr(3));
        if (line.empty() || line[0] == '#') continue;
        // The key ends at the first blank; the line is already trimmed, so a lone key has no gap
        // and is skipped.
        const size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos) continue;  // a key without a value
        const std::string key = line.substr(0, gap);
        const std::string value = TrimmedLine(line.substr(gap));
        bool known = true, good = false;
        bool twice = false;
        // seen holds only keys taken with a good value, so "music-volume 55" then "music-volume
        // 50" still takes 50, while a second good line is dropped.
        for (const std::string& k : seen) twice = twice || k == key;
        if (key == "format") {
            good = true;  // every version reads what it knows of any format
        } else if (key == "music-volume") {
            int v = 0;
            good = !twice && PercentByTens(value, &v);
            if (good) s.musicVolume = v;
        } else if (key == "effects-volume") {
            int v = 0;
            good = !twice && PercentByTens(value, &v);
            if (good) s.effectsVolume = v;
        } else if (key == "frame-meter") {
            bool on = true;
            good = !twice && OnOff(value, &on);
            if (good) s.frameMeter = on;
        } else if (key == "game-speed") {
            int v = 100;
            good = !twice && GameSpeed(value, &v);
            if (good) s.gameSpeed = v;
        } else if (key == "bullet-outline") {
            bool on = false;
            good = !twice && OnOff(value, &on);
            if (good) s.bulletOutline = on;
        } else if (key == "backdrop-dim") {
            int v = 0;
            good = !twice && PercentByTens(value, &v) && v <= kDarkestBackdropDim;
            if (good) s.backdropDim = v;
        } else if (key == "reduce-flashing") {
            bool on = false;
            good = !twice && OnOff(value, &on);
            if (good) s.reduceFlashing = on;
        } else if (ControlKey(key, "key-") >= 0) {
            const int k = KeyOfName(value);
            // Only a positive key code is taken; anything else drops the line.
            good = !twice && k > 0;
            if (good) s.controls.key[ControlKey(key, "key-")] = k;
        } else if (ControlKey(key, "pad-") >= 0) {
            const int b = PadButtonOfName(value);
            good = !twice && b > 0;
            if (good) s.controls.pad[ControlKey(key, "pad-")] = b;
        } else if (key == "language") {
            good = !twice && (value == "ja" || value == "en");
            if (good) s.language = value;
        } else {
            known = false;
        }
        // Only unknown keys are kept, and only when well-formed, with a value of at most 1024
        // bytes, up to 256 lines; a known key with a bad value is dropped.
        if (!known && KeptKey(key) && value.size() <= 1024 && s.unknown.size() < 256)
            s.unknown.emplace_back(key, value);
        if (known && good) seen.push_back(key);
    }
    return s;
}

// Fixed order, defaults included. A control line is written only when its code has a name, and
// unknown lines come last, so they outlive a load and save.
std::string SettingsText(const Settings& s) {
    std::string t =
        "# Miltvan's settings, one \"key value\" a line; the options screen writes them.\n";
    t += "format " + std::to_string(kFormat) + "\n";
    t += "music-volume " + std::to_string(s.musicVolume) + "\n";
    t += "effects-volume " + std::to_string(s.effectsVolume) + "\n";
    t += std::string("frame-meter ") + (s.frameMeter ? "on" : "off") + "\n";
    t += "language " + s.language + "\n";
    t += "game-speed " + std::to_string(s.gameSpeed) + "\n";
    t += std::string("bullet-outline ") + (s.bulletOutline ? "on" : "off") + "\n";
    t += "backdrop-dim " + std::to_string(s.backdropDim) + "\n";
    t += std::string("reduce-flashing ") + (s.reduceFlashing ? "on" : "off") + "\n";
    for (int a = 0; a < kControlActions; ++a) {
        const char* k = KeyName(s.controls.key[a]);
        const char* b = PadButtonName(s.controls.pad[a]);
        if (k) t += std::string("key-") + kControlRows[a].name + " " + k + "\n";
        if (b) t += std::string("pad-") + kControlRows[a].name + " " + b + "\n";
    }
    for (const auto& [key, value] : s.unknown) t += key + " " + value + "\n";
    return t;
}

// The first variable that is set and non-empty decides alone: LC_ALL "C" gives "en" even with LANG
// "ja_JP.UTF-8", while an empty LC_ALL lets LANG decide, giving "ja".
std::string LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (!v || !*v) continue;
        return std::string(v).compare(0, 2, "ja") == 0 ? "ja" : "en";
    }
    return "en";
}

std::string SettingsPath() { return PlayerFilePath("System\\settings.txt", "settings.txt"); }

bool LoadSettings() {
    HostFile file;
    // A file that cannot be read or reports a problem gives the defaults. Only then does the
    // locale pick the language, since a found file without a language line keeps "ja".
    if (!ReadHostFile(SettingsPath(), kLongestFile, &file) || !file.problem.empty()) {
        settings = Settings();
        settings.language = LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                             std::getenv("LANG"));
        return false;
    }
    settings = ParseSettings(std::string(file.bytes.begin(), file.bytes.end()));
    return true;
}

bool SaveSettings() {
    const std::string text = SettingsText(settings);
    // The player's folder is made first; if that fails nothing is written.
    return MakePlayerFolder() && WriteBytesAtomic(SettingsPath(), text.data(), text.size());
}

// Only the two volumes are handed on.
void ApplySettings() { SetVolumes(settings.musicVolume, settings.effectsVolume); }
