// The lines of our own plain text files (settings, stage names): what a line says without the
// blanks around it, Windows line ends included.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

inline std::string TrimmedLine(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
