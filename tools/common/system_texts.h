// The small System text files the build makes from the catalogue text: the stage names and the
// stage pars. The game only reads them (front/stage_names.h, base/stage_pars.h).
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The names file's text from the "#name KAAS JAPANESE | ENGLISH" lines of a catalogue text;
// false and the reason (with its line) when a name line is bad.
bool StageNamesFromCatalogueText(const std::string& catalogueText, std::string* namesText,
                                 std::string* why);

// The pars file's text from the "#par KAAS SECONDS" lines of a catalogue text; false and the
// reason (with its line) when a par line is bad.
bool StageParsFromCatalogueText(const std::string& catalogueText, std::string* parsText,
                                std::string* why);
