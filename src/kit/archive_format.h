// The asset archive layout and key derivation, shared by the reader and the packer.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace archive {

// ---- the scrambling key ----

constexpr int kKeyBytes = 12;
// Stands in for the key string when none is set.
constexpr uint8_t kDefaultFillByte = 0xA5;
// Tried when the magic does not appear under the set key: every one of the 12 key bytes is this.
// An archive packed with it opens in every build, whatever key the build was given.
constexpr uint8_t kAlternativeKeyByte = 0x6D;

// Per-position transform of the repeated key string: rotate left, then XOR. Both columns are
// arbitrary; they only have to be the same wherever archives are written or read.
struct KeyTransform {
    uint8_t rotate;
    uint8_t mask;
};
// clang-format off
constexpr KeyTransform kKeyTransforms[kKeyBytes] = {
    // rotate  mask
    {1, 0x3C}, {3, 0xA9}, {5, 0x17}, {2, 0xE2},
    {7, 0x58}, {4, 0x9D}, {6, 0x21}, {1, 0xC6},
    {3, 0x7B}, {5, 0x04}, {2, 0xBF}, {6, 0x6A},
};
// clang-format on

struct Key {
    uint8_t bytes[kKeyBytes];
};

inline uint8_t RotateLeft(uint8_t b, int n) {
    n &= 7;
    return n == 0 ? b : uint8_t((b << n) | (b >> (8 - n)));
}

// The 12 key bytes of a key string: at most its first 12 characters, repeated to fill 12 bytes,
// each byte then transformed by its position. nullptr or "" uses the default fill byte.
inline Key MakeKey(const char* keyString) {
    uint8_t filled[kKeyBytes];
    size_t n = 0;
    if (keyString)
        while (n < size_t(kKeyBytes) && keyString[n]) ++n;
    for (int i = 0; i < kKeyBytes; ++i)
        filled[i] = n == 0 ? kDefaultFillByte : uint8_t(keyString[size_t(i) % n]);
    Key key;
    for (int i = 0; i < kKeyBytes; ++i)
        key.bytes[i] =
            uint8_t(RotateLeft(filled[i], kKeyTransforms[i].rotate) ^ kKeyTransforms[i].mask);
    return key;
}

inline Key AlternativeKey() {
    Key key;
    for (uint8_t& b : key.bytes) b = kAlternativeKeyByte;
    return key;
}

// XORs bytes that sit at file offset `offset` onwards with the key.
inline void Scramble(const Key& key, uint64_t offset, uint8_t* data, size_t size) {
    size_t k = size_t(offset % kKeyBytes);
    for (size_t i = 0; i < size; ++i) {
        data[i] ^= key.bytes[k];
        if (++k == size_t(kKeyBytes)) k = 0;
    }
}

// ---- layout ----

constexpr uint8_t kMagic0 = 'D';
constexpr uint8_t kMagic1 = 'X';
constexpr int kNewestVersion = 4;
constexpr uint32_t kHeaderSizeOld = 24;  // versions 0 to 3
constexpr uint32_t kHeaderSizeV4 = 28;
constexpr uint32_t kFileEntrySizeOld = 40;  // versions 0 and 1
constexpr uint32_t kFileEntrySize = 44;     // versions 2 to 4
constexpr uint32_t kDirEntrySize = 16;
constexpr uint32_t kNotCompressed = 0xFFFFFFFFu;
constexpr uint32_t kNoParent = 0xFFFFFFFFu;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kCompressedHeaderSize = 9;
// Names are written as the host spells them (UTF-8).
constexpr uint32_t kCodePageUtf8 = 65001;
constexpr const char* kDefaultExtension = "DXA";

inline uint32_t HeaderSize(int version) { return version >= 4 ? kHeaderSizeV4 : kHeaderSizeOld; }
inline uint32_t FileEntrySize(int version) {
    return version >= 2 ? kFileEntrySize : kFileEntrySizeOld;
}
inline bool HasCompression(int version) { return version >= 2; }

// Back-reference limits of the compressed form.
constexpr uint32_t kMinMatch = 4;
constexpr uint32_t kMaxMatch = 4 + 31 + 32 * 255;
constexpr uint32_t kMaxDistance = 1u << 24;

inline uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// ---- names ----

// True when `b` begins a two-byte character under the archive's code page.
inline bool IsLeadByte(uint8_t b, uint32_t codePage) {
    if (codePage == 936 || codePage == 949 || codePage == 950) return b >= 0x80;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// ASCII letters upper-cased, two-byte characters copied unchanged.
inline std::string UpperName(const std::string& name, uint32_t codePage) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = uint8_t(out[i]);
        if (IsLeadByte(b, codePage) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (b >= 'a' && b <= 'z') out[i] = char(b - 'a' + 'A');
    }
    return out;
}

// The parts of a path inside an archive. "/" always separates; "\" separates unless it is the
// second byte of a two-byte character (Shift-JIS "ソ" is 0x83 0x5C), which belongs to the name.
inline std::vector<std::string> SplitArchivePath(const std::string& path, uint32_t codePage) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (IsLeadByte(uint8_t(c), codePage) && i + 1 < path.size() && path[i + 1] != '/') {
            part += c;
            part += path[++i];
        } else if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// True when a name holds a "\" that a look-up would take for a separator.
inline bool HasSeparatingBackslash(const std::string& name, uint32_t codePage) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsLeadByte(uint8_t(name[i]), codePage) && i + 1 < name.size() && name[i + 1] != '/')
            ++i;
        else if (name[i] == '\\')
            return true;
    }
    return false;
}

// A name as the name table holds it: its length in units of 4 bytes, the parity and the
// upper-case form padded with at least one zero byte.
struct NameForm {
    uint32_t units = 0;
    uint16_t parity = 0;
    std::string upper;  // 4 * units bytes
};

inline NameForm MakeNameForm(const std::string& name, uint32_t codePage) {
    NameForm form;
    form.units = uint32_t((name.size() + 4) / 4);
    form.upper = UpperName(name, codePage);
    for (unsigned char c : form.upper) form.parity = uint16_t(form.parity + c);
    form.upper.resize(size_t(form.units) * 4, '\0');
    return form;
}

}  // namespace archive
