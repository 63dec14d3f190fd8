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

// Plain UTF-8 text of one line: printable ASCII and whole, shortest-form multi-byte sequences (no
// control characters, no surrogates, nothing past U+10FFFF). Names from outside files must be this
// before they are shown or compared.
inline bool IsPlainTextLine(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            i += 1;
            continue;
        }
        size_t more = 0;
        unsigned low = 0x80, high = 0xbf;  // the allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0) low = 0xa0;
            if (c == 0xed) high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0) low = 0x90;
            if (c == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (i + more >= n) return false;  // the sequence runs past the end
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (size_t k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xbf) return false;
        i += more + 1;
    }
    return true;
}
