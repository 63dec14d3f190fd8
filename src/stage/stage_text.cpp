// Stage text and catalogue text: parsing, and writing text that builds back to the same bytes.
// SPDX-License-Identifier: MIT
#include "stage/stage_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "kit/host_files.h"

namespace {

// Stage and catalogue texts are a few hundred kilobytes at most; a larger input is not one.
constexpr size_t kMaxTextBytes = size_t(4) << 20;

constexpr int kFormatVersion = 1;
constexpr int kCell = 32;
// Grid cells far from the others would make a grid of mostly dots; such blocks get lines.
constexpr int kGridMinCol = -256, kGridMaxCol = 512;
constexpr int kGridMinRow = -8192, kGridMaxRow = 8192;
// Legend characters the dump hands out, in order.
const char kLegendChars[] =
    "#ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "@$%&*+=?!~^<>()[]{}:;,_-'\"`/";

const char* const kClassNames[] = {"bullet/breakable", "unbreakable", "special"};

// Splits at the white space a stream's >> skips, without building a stream for every line: a
// dump of a full stage is thousands of lines.
std::vector<std::string> Tokens(const std::string& line) {
    // Counts space, tab, newline, vertical tab, form feed and carriage return as white space, the
    // same set a stream skips in the C locale.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> out;
    out.reserve(8);  // enough for any line the format knows, in one allocation
    size_t i = 0;
    while (true) {
        while (i < line.size() && space(line[i])) ++i;
        // Reached only after skipping white space, so trailing blanks add no token and an empty or
        // blank line gives an empty vector.
        if (i == line.size()) return out;
        size_t end = i;
        while (end < line.size() && !space(line[end])) ++end;
        out.emplace_back(line, i, end - i);
        i = end;
    }
}

// The whole token must be a base-10 integer inside [lo, hi]: "12x" fails on the end check, a value
// past long long fails on errno, and `value` is left untouched on any failure.
bool ParseInt(const std::string& text, long long lo, long long hi, long long* value) {
    if (text.empty()) return false;
    // strtoll sets errno only on a range error and never clears it, so it is reset before the
    // call.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// Same rules as ParseInt, with the range of int32_t.
bool ParseI32(const std::string& text, int32_t* value) {
    long long v;
    if (!ParseInt(text, INT32_MIN, INT32_MAX, &v)) return false;
    *value = int32_t(v);
    return true;
}

// The bit pattern, so comparisons tell -0.0 from 0.0 and compare NaNs by their bits rather than by
// value.
uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// True when v is exactly 32 * c + 16 for an integer c within a million cells. For example, 48
// gives floor(32 / 32) = 1 and 1 * 32 + 16 = 48, so cell 1; 50 also floors to 1 but 48 != 50, so
// it is no centre.
bool IsCellCentre(float v, int* cell) {
    if (!std::isfinite(v)) return false;
    double c = std::floor((double(v) - 16) / kCell);
    // Keeps the conversion to int in range for huge finite values.
    if (c < -1e6 || c > 1e6) return false;
    if (float(c * kCell + 16) != v) return false;
    *cell = int(c);
    return true;
}

// The inverse of IsCellCentre: cell 1 gives 48 and cell -1 gives -16.
float CellCentre(long long cell) { return float(double(cell) * kCell + 16); }

// A slot that rebuilds from nothing: every field zero by bits, so a block at -0.0 still counts as
// data. Neighbour flags are not looked at, since building recomputes them.
bool IsZeroSlot(const StageRecord& r, int i) {
    return r.blockUsed[i] == 0 && r.blockType[i] == 0 && FloatBits(r.blockX[i]) == 0 &&
           FloatBits(r.blockY[i]) == 0;
}

// Like IsZeroSlot for triggers. The hit count is part of the test because the text carries it.
bool IsZeroTrigger(const StageRecord& r, int t) {
    return r.triggerKind[t] == 0 && r.triggerValue[t] == 0 && r.triggerScrollX[t] == 0 &&
           r.triggerScrollY[t] == 0 && FloatBits(r.triggerX[t]) == 0 &&
           FloatBits(r.triggerY[t]) == 0 && r.triggerRepeat[t] == 0 && r.triggerHits[t] == 0;
}

}  // namespace

// Reads at most kMaxTextBytes; both failures name the path first, as the tools print it.
bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
    HostFile file;
    if (!ReadHostFile(path, kMaxTextBytes, &file)) {
        *error = path + ": " + file.problem;
        return false;
    }
    // A size the host read reports above the limit is refused rather than parsed in part.
    if (file.size > kMaxTextBytes) {
        *error = path + ": larger than " + std::to_string(kMaxTextBytes >> 20) +
                 " MB, more than any stage or catalogue text";
        return false;
    }
    text->assign(file.bytes.begin(), file.bytes.end());
    return true;
}

namespace {

// Builds a record from stage text one line at a time. Clear, start, trigger and reserved lines
// write straight into `r`. Block lines and grid cells are held back until Place, so that every
// fixed slot (slot= or empty) is claimed before any block is handed a free slot, whatever order
// the lines come in.
struct Parser {
    // `new StageRecord()` value-initialises, so every byte starts at zero; that is what lets the
    // text leave zero fields out. The record lives on the heap because it is 77 KB.
    std::unique_ptr<StageRecord> r{new StageRecord()};
    std::string error;
    int lineNo = 0;

    struct PendingBlock {
        int32_t type;
        float x, y;
        int slot;  // -1: the next free slot
        // Stored as blockUsed; grid cells always give 1.
        uint8_t used;
        // The source line, so an error in Place can point back at the block's line.
        int line;
    };
    std::vector<PendingBlock> explicitBlocks;
    std::vector<PendingBlock> gridBlocks;
    // Slots taken by slot=, by empty, or by Place as it hands them out.
    std::vector<bool> claimed = std::vector<bool>(kBlockSlots, false);
    std::vector<bool> triggerSeen = std::vector<bool>(kTriggerSlots, false);
    std::map<char, int32_t> legend;
    // inGrid stays true from the grid line until the next line that is neither blank nor a
    // comment; gridSeen allows only one grid per text.
    bool inGrid = false, gridSeen = false;
    // The grid's top-left cell. The count of rows read so far gives each row its row number.
    long long gridCol = 0, gridRow = 0, gridRowsRead = 0;
    bool sawClear = false, sawStart = false, sawReserved = false;

    // Always returns false, so every check can end with `return Error(...)`.
    bool Error(const std::string& text) {
        error = "line " + std::to_string(lineNo) + ": " + text;
        return false;
    }

    // Splits at the first '='; a token with no '=' or starting with one fails. An empty value is
    // passed on, and the number parser then rejects it.
    bool Option(const std::string& token, std::string* key, std::string* value) {
        size_t eq = token.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        *key = token.substr(0, eq);
        *value = token.substr(eq + 1);
        return true;
    }

    // Short forms set only the rule and leave clearTarget at its zero start; the rule=R target=T
    // form takes any two numbers, unknown rules included.
    bool Clear(const std::vector<std::string>& t) {
        if (sawClear) return Error("a second clear line");
        sawClear = true;
        if (t.size() == 2 && t[1] == ClearRuleWord(kClearAll)) {
            r->clearRule = kClearAll;
        } else if (t.size() == 2 && t[1] == ClearRuleWord(kClearBullets)) {
            r->clearRule = kClearBullets;
        } else if (t.size() == 3 && t[1] == ClearRuleWord(kClearCount)) {
            if (!ParseI32(t[2], &r->clearTarget)) return Error("clear count needs a number");
            r->clearRule = kClearCount;
        } else if (t.size() == 3 && t[1].rfind("rule=", 0) == 0 && t[2].rfind("target=", 0) == 0) {
            if (!ParseI32(t[1].substr(5), &r->clearRule) ||
                !ParseI32(t[2].substr(7), &r->clearTarget))
                return Error("clear rule=R target=T needs two numbers");
        } else {
            return Error("clear must be 'all', 'bullets', 'count N' or 'rule=R target=T'");
        }
        return true;
    }

    // Any subset of the four values, in any order. Values left out keep the defaults StageFromText
    // set, and a key given twice on one line keeps its last value.
    bool Start(const std::vector<std::string>& t) {
        if (sawStart) return Error("a second start line");
        sawStart = true;
        for (size_t i = 1; i < t.size(); ++i) {
            std::string key, value;
            int32_t v;
            if (!Option(t[i], &key, &value) || !ParseI32(value, &v))
                return Error("start takes speed=N lives=N bombs=N balls=N, not '" + t[i] + "'");
            if (key == "speed")
                r->scrollSpeedMax = v;
            else if (key == "lives")
                r->lives = v;
            else if (key == "bombs")
                r->bombs = v;
            else if (key == "balls")
                r->ballStock = v;
            else
                return Error("unknown start value '" + key + "'");
        }
        return true;
    }

    // Tokens after the type are ignored, so the class reminder StageToText writes after it reads
    // back.
    bool Legend(const std::vector<std::string>& t) {
        if (t.size() < 3 || t[1].size() != 1) return Error("legend needs one character and a type");
        char c = t[1][0];
        // '.' marks an empty cell and '|' bounds a row; control characters, space and bytes above
        // 0x7E are also refused. A legend line must come before any grid row that uses its
        // character.
        if (c == '.' || c == '|' || c < 0x21 || c > 0x7E)
            return Error("'" + t[1] + "' cannot be a legend character");
        int32_t type;
        if (!ParseI32(t[2], &type)) return Error("legend type must be a number");
        // Two characters may stand for the same type, but one character only ever means one type.
        if (legend.count(c)) return Error("legend character '" + t[1] + "' given twice");
        legend[c] = type;
        return true;
    }

    bool Grid(const std::vector<std::string>& t) {
        if (gridSeen) return Error("only one grid per stage");
        if (t.size() != 3 || !ParseInt(t[1], -1000000, 1000000, &gridCol) ||
            !ParseInt(t[2], -1000000, 1000000, &gridRow))
            return Error("grid needs the column and row of its top-left cell");
        gridSeen = inGrid = true;
        return true;
    }

    // Each character between the bars is one cell, at column gridCol + k of row gridRow + rows
    // read so far; '.' is skipped and every other character must already be in the legend, so a
    // space inside a row is an error.
    bool GridRow(const std::string& line) {
        if (!inGrid) return Error("a grid row outside a grid");
        // Line hands over the row from its first '|', so start is always 1.
        size_t start = line.find('|') + 1;
        size_t end = line.find('|', start);
        // The closing '|' may be missing; after it only spaces, tabs and carriage returns may
        // follow.
        if (end != std::string::npos &&
            line.find_first_not_of(" \t\r", end + 1) != std::string::npos)
            return Error("text after the closing '|' of a grid row");
        std::string cells =
            line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!cells.empty() && (cells.back() == '\r')) cells.pop_back();
        for (size_t k = 0; k < cells.size(); ++k) {
            char c = cells[k];
            if (c == '.') continue;
            auto it = legend.find(c);
            if (it == legend.end())
                return Error(std::string("grid character '") + c + "' is not in the legend");
            gridBlocks.push_back({it->second, CellCentre(gridCol + static_cast<long long>(k)),
                                  CellCentre(gridRow + gridRowsRead), -1, 1, lineNo});
        }
        // A row of dots still moves the next row down by one.
        ++gridRowsRead;
        return true;
    }

    // Claiming at parse time catches a slot given twice by any mix of block slot= and empty lines.
    bool Claim(int slot) {
        if (slot < 0 || slot >= kBlockSlots) return Error("block slot must be 0 to 4095");
        if (claimed[size_t(slot)])
            return Error("block slot " + std::to_string(slot) + " given twice");
        claimed[size_t(slot)] = true;
        return true;
    }

    // TYPE X Y, then optional slot= and used=. Without slot= the block takes the next free slot in
    // Place; used defaults to 1.
    bool Block(const std::vector<std::string>& t) {
        PendingBlock b{0, 0, 0, -1, 1, lineNo};
        if (t.size() < 4 || !ParseI32(t[1], &b.type) || !ParseFloatText(t[2], &b.x) ||
            !ParseFloatText(t[3], &b.y))
            return Error("block needs TYPE X Y");
        for (size_t i = 4; i < t.size(); ++i) {
            std::string key, value;
            long long v;
            if (!Option(t[i], &key, &value)) return Error("unknown block option '" + t[i] + "'");
            if (key == "slot" && ParseInt(value, 0, kBlockSlots - 1, &v))
                b.slot = int(v);
            else if (key == "used" && ParseInt(value, 0, 255, &v))
                b.used = uint8_t(v);
            else
                return Error("bad block option '" + t[i] + "'");
        }
        // Claimed now so that Place's free-slot search passes over it.
        if (b.slot >= 0 && !Claim(b.slot)) return false;
        explicitBlocks.push_back(b);
        return true;
    }

    // Claims a slot so that no block is placed in it; the slot keeps its zero bytes.
    bool Empty(const std::vector<std::string>& t) {
        long long slot;
        if (t.size() != 2 || !ParseInt(t[1], 0, kBlockSlots - 1, &slot))
            return Error("empty needs a slot 0 to 4095");
        return Claim(int(slot));
    }

    // Unlike blocks, triggers name their slot. The kind is a word for a live kind or any number,
    // so spent (negated) kinds and free ones round-trip.
    bool Trigger(const std::vector<std::string>& t) {
        long long slot;
        if (t.size() < 5 || !ParseInt(t[1], 0, kTriggerSlots - 1, &slot))
            return Error("trigger needs SLOT KIND X Y (slot 0 to 255)");
        if (triggerSeen[size_t(slot)]) return Error("trigger slot " + t[1] + " given twice");
        triggerSeen[size_t(slot)] = true;
        int32_t kind = kTriggerFree;
        bool named = false;
        // Compares the token with the word of each live kind.
        for (int32_t k = kTriggerKindFirst; k <= kTriggerKindLast; ++k)
            if (t[2] == TriggerKindWord(k)) kind = k, named = true;
        if (!named && !ParseI32(t[2], &kind))
            return Error("trigger kind must be view, touch, after, count or a number");
        float x, y;
        if (!ParseFloatText(t[3], &x) || !ParseFloatText(t[4], &y))
            return Error("trigger position must be two numbers");
        int s = int(slot);
        r->triggerKind[s] = kind;
        r->triggerX[s] = x;
        r->triggerY[s] = y;
        for (size_t i = 5; i < t.size(); ++i) {
            std::string key, value;
            long long v;
            if (!Option(t[i], &key, &value)) return Error("unknown trigger option '" + t[i] + "'");
            // scroll=X,Y splits at the first comma; both halves must be whole int32 numbers.
            if (key == "scroll") {
                size_t comma = value.find(',');
                if (comma == std::string::npos ||
                    !ParseI32(value.substr(0, comma), &r->triggerScrollX[s]) ||
                    !ParseI32(value.substr(comma + 1), &r->triggerScrollY[s]))
                    return Error("scroll needs two numbers, as in scroll=0,-20");
            } else if (key == "value" && ParseI32(value, &r->triggerValue[s])) {
            } else if (key == "repeat" && ParseInt(value, 0, 255, &v)) {
                r->triggerRepeat[s] = uint8_t(v);
            } else if (key == "hits" && ParseI32(value, &r->triggerHits[s])) {
            } else {
                return Error("bad trigger option '" + t[i] + "'");
            }
        }
        return true;
    }

    // Exactly 80 hex digits, two per byte in record order.
    bool Reserved(const std::vector<std::string>& t) {
        if (sawReserved) return Error("a second reserved line");
        sawReserved = true;
        if (t.size() != 2 || t[1].size() != 2 * sizeof r->reserved)
            return Error("reserved needs 80 hex digits");
        for (size_t i = 0; i < sizeof r->reserved; ++i) {
            long long v;
            std::string pair = t[1].substr(2 * i, 2);
            char* end = nullptr;
            v = std::strtoll(pair.c_str(), &end, 16);
            // strtoll would also take a sign or a leading space, so both characters are checked as
            // hex digits.
            if (*end != '\0' || !std::isxdigit(uint8_t(pair[0])) ||
                !std::isxdigit(uint8_t(pair[1])))
                return Error("reserved needs 80 hex digits");
            r->reserved[i] = uint8_t(v);
        }
        return true;
    }

    // Blank lines and '#' comments are skipped before the grid ends, so they may sit between grid
    // rows; any other line closes the grid, and a later '|' line is then an error.
    bool Line(const std::string& raw) {
        size_t first = raw.find_first_not_of(" \t\r");
        if (first == std::string::npos || raw[first] == '#') return true;
        if (raw[first] == '|') return GridRow(raw.substr(first));
        std::vector<std::string> t = Tokens(raw);
        if (t.empty()) return true;  // only white space the check above does not know
        inGrid = false;
        const std::string& word = t[0];
        // The version line is not required and may appear more than once; each must read exactly
        // "stage 1".
        if (word == "stage") {
            long long v;
            if (t.size() != 2 || !ParseInt(t[1], 0, 1000, &v) || v != kFormatVersion)
                return Error("this tool reads 'stage 1' texts");
            return true;
        }
        if (word == "clear") return Clear(t);
        if (word == "start") return Start(t);
        if (word == "legend") return Legend(t);
        if (word == "grid") return Grid(t);
        if (word == "block") return Block(t);
        if (word == "empty") return Empty(t);
        if (word == "trigger") return Trigger(t);
        if (word == "reserved") return Reserved(t);
        return Error("unknown line '" + word + "'");
    }

    // Grid cells take the lowest free slots in reading order, then blocks without slot= take the
    // ones after. `next` only moves forward, since a claimed slot is never freed. Example: with
    // "empty 0" and a block at slot=2, three grid cells go to slots 1, 3 and 4.
    bool Place() {
        int next = 0;
        auto take = [&](const PendingBlock& b) {
            while (next < kBlockSlots && claimed[size_t(next)]) ++next;
            if (next >= kBlockSlots) {
                // Points the error at the line of the first block that found no slot.
                lineNo = b.line;
                return Error("more than 4096 blocks");
            }
            claimed[size_t(next)] = true;
            Put(b, next);
            return true;
        };
        for (const PendingBlock& b : gridBlocks)
            if (!take(b)) return false;
        for (const PendingBlock& b : explicitBlocks) {
            if (b.slot >= 0)
                Put(b, b.slot);
            else if (!take(b))
                return false;
        }
        return true;
    }

    // Writes only the four block fields; the neighbour flags and the check sum are filled in by
    // SealStageRecord afterwards.
    void Put(const PendingBlock& b, int slot) {
        r->blockUsed[slot] = b.used;
        r->blockType[slot] = b.type;
        r->blockX[slot] = b.x;
        r->blockY[slot] = b.y;
    }
};

}  // namespace

namespace {

// "2e+02" as "200" and "1.5e-05" as "0.000015": the same digits, so the same value. Very large
// and very small magnitudes keep the exponent, which is shorter there and still exact.
std::string PlainDecimal(const std::string& g) {
    // Takes %g output. Example: "1.25e+01" gives exponent 1, digits "125" and point 2, so "12.5".
    size_t e = g.find('e');
    if (e == std::string::npos) return g;
    // atoi reads the "+02" and "-05" forms %g writes.
    int exponent = std::atoi(g.c_str() + e + 1);
    if (exponent >= 21 || exponent <= -7) return g;
    std::string sign, digits;
    for (size_t i = 0; i < e; ++i) {
        if (g[i] == '-')
            sign = "-";
        else if (g[i] != '.')
            digits += g[i];
    }
    // The mantissa has one digit before its point, so the point goes after digit 1 + exponent.
    int point = 1 + exponent;
    // Negative point: "1.5e-05" has point -4, so "0." then four zeros then "15".
    if (point <= 0) return sign + "0." + std::string(size_t(-point), '0') + digits;
    // Point past the digits: "2e+02" has point 3 and one digit, so "2" and two zeros.
    if (size_t(point) >= digits.size())
        return sign + digits + std::string(size_t(point) - digits.size(), '0');
    return sign + digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
}

// Editors on some systems start a UTF-8 text with a byte-order mark; it is no part of the text.
std::string WithoutByteOrderMark(const std::string& text) {
    // compare on a shorter string simply does not match, so one- or two-byte texts pass unchanged.
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

}  // namespace

// A yes/no form of CheckStageBytes for the tools; on a wrong size the reason gives the byte count,
// otherwise it quotes the stored and the computed sums.
bool StageBytesOpen(const std::string& bytes, std::string* why) {
    int32_t stored = 0, computed = 0;
    const StageLoad result = CheckStageBytes(bytes, &stored, &computed);
    if (result == StageLoad::Loaded) return true;
    if (result == StageLoad::WrongSize) {
        if (why)
            *why = "the file is " + std::to_string(bytes.size()) + " bytes, not " +
                   std::to_string(kStageFileSize);
        return false;
    }
    if (why)
        *why = "the check sum does not hold (stored " + std::to_string(stored) + ", computed " +
               std::to_string(computed) + ")";
    return false;
}

std::string FloatText(float value) {
    char buf[64];
    if (std::isfinite(value)) {
        for (int precision = 1; precision <= 9; ++precision) {
            std::snprintf(buf, sizeof buf, "%.*g", precision, double(value));
            float back = std::strtof(buf, nullptr);
            if (FloatBits(back) == FloatBits(value)) return PlainDecimal(buf);
        }
    }
    // Infinities and NaNs become eight lowercase hex digits of the bits, which ParseFloatText
    // reads back exactly.
    std::snprintf(buf, sizeof buf, "raw:%08" PRIx32, FloatBits(value));
    return buf;
}

bool ParseFloatText(const std::string& text, float* value) {
    // The raw: form must be exactly 8 hex digits, which always fits in 32 bits.
    if (text.rfind("raw:", 0) == 0) {
        std::string hex = text.substr(4);
        if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        uint32_t bits = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
        std::memcpy(value, &bits, 4);
        return true;
    }
    // Only digits, signs, points and exponents: this refuses inf, nan, hex floats and embedded
    // spaces that strtof would take.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // Underflow still gives the nearest tiny value; overflow gives none.
    if (*end != '\0' || (errno == ERANGE && std::isinf(v))) return false;
    *value = v;
    return true;
}

// Starts from a zero record with the default start values, feeds the text line by line and stops
// at the first failing line with its message, then places the blocks and seals the record. `out`
// is written only on success.
bool StageFromText(const std::string& text, StageRecord* out, std::string* why) {
    Parser p;
    StageRecord& r = *p.r;
    r.scrollSpeedMax = kDefaultScrollSpeedMax;
    r.lives = kDefaultLives;
    r.bombs = kDefaultBombs;
    r.ballStock = kDefaultBallStock;
    // getline splits at '\n' only; each line parser copes with a carriage return left at its end.
    std::istringstream in(WithoutByteOrderMark(text));
    std::string line;
    while (std::getline(in, line)) {
        ++p.lineNo;
        if (!p.Line(line)) {
            if (why) *why = p.error;
            return false;
        }
    }
    if (!p.Place()) {
        if (why) *why = p.error;
        return false;
    }
    // The neighbour flags and the check sum are always derived here, so a text never carries them.
    SealStageRecord(&r);
    *out = r;
    return true;
}

// Writes text that StageFromText builds back into the same record, sealed. `notes` gets a line for
// each of the two derived parts the record does not hold as a save would.
std::string StageToText(const StageRecord& r, std::vector<std::string>* notes) {
    // Is the record as the editor's save leaves it? Only then do the bytes come back.
    std::unique_ptr<StageRecord> finished(new StageRecord(r));
    // Sealing a copy tells whether the stored flags and sum match what a build would store.
    SealStageRecord(finished.get());
    if (notes) {
        if (std::memcmp(finished->blockNeighbours, r.blockNeighbours, sizeof r.blockNeighbours) !=
            0)
            notes->push_back(
                "the neighbour flags are not as a save computes them; build recomputes them");
        if (finished->checkSum != r.checkSum)
            notes->push_back("the stored check sum does not hold; build stores the computed one");
    }

    // Blocks on the grid, in reading order matching their slot order, go into the grid; every
    // other slot that is not all zero gets its own line.
    struct Cell {
        int col, row;
    };
    std::vector<int> gridSlots, lineSlots, holes;
    std::vector<Cell> cells(kBlockSlots);
    std::map<int32_t, char> legend;
    size_t nextChar = 0;
    bool haveLast = false;
    int lastCol = 0, lastRow = 0;
    for (int i = 0; i < kBlockSlots; ++i) {
        if (IsZeroSlot(r, i)) {
            holes.push_back(i);
            continue;
        }
        int col, row;
        // A slot goes in the grid only if the grid can rebuild it in that very slot: used exactly
        // 1, both coordinates exact cell centres inside the bounds, strictly after the last grid
        // cell in reading order (a second block on a cell gets a line), and a legend character
        // still free or already given to its type.
        bool onGrid = r.blockUsed[i] == 1 && IsCellCentre(r.blockX[i], &col) &&
                      IsCellCentre(r.blockY[i], &row) && col >= kGridMinCol && col < kGridMaxCol &&
                      row >= kGridMinRow && row < kGridMaxRow &&
                      (!haveLast || row > lastRow || (row == lastRow && col > lastCol)) &&
                      (legend.count(r.blockType[i]) || kLegendChars[nextChar] != '\0');
        if (!onGrid) {
            lineSlots.push_back(i);
            continue;
        }
        if (!legend.count(r.blockType[i])) legend[r.blockType[i]] = kLegendChars[nextChar++];
        cells[size_t(i)] = {col, row};
        gridSlots.push_back(i);
        haveLast = true;
        lastCol = col;
        lastRow = row;
    }

    std::string out;
    char buf[256];
    // The header is a comment, which Line skips.
    out += "# Miltvan stage. Build it with: miltvan-tool stage build FILE.txt -o FILE.mtvn\n";
    out += "stage 1\n\n";
    // The short forms leave the target out, so they stand only for a record whose target is 0.
    if ((r.clearRule == kClearAll || r.clearRule == kClearBullets) && r.clearTarget == 0)
        out += std::string("clear ") + ClearRuleWord(r.clearRule) + "\n";
    else if (r.clearRule == kClearCount)
        out += std::string("clear ") + ClearRuleWord(kClearCount) + " " +
               std::to_string(r.clearTarget) + "\n";
    else
        out += "clear rule=" + std::to_string(r.clearRule) +
               " target=" + std::to_string(r.clearTarget) + "\n";
    // Always written with all four values, so defaults in the parser never change what the text
    // means.
    std::snprintf(buf, sizeof buf, "start speed=%d lives=%d bombs=%d balls=%d\n",
                  int(r.scrollSpeedMax), int(r.lives), int(r.bombs), int(r.ballStock));
    out += buf;

    if (!gridSlots.empty()) {
        out += "\n";
        // Legend in type order, with the class as a reminder.
        for (const auto& entry : legend) {
            // std::map keeps the legend in type order; BlockClassOf's result picks the class word,
            // and types outside 0 to 199 are marked as having no picture.
            int cls = BlockClassOf(entry.first);
            std::snprintf(buf, sizeof buf, "legend %c %d  %s%s\n", entry.second, int(entry.first),
                          kClassNames[cls],
                          (entry.first < 0 || entry.first >= kBlockTypes) ? " (no picture)" : "");
            out += buf;
        }
        // The bounding box of the grid cells; the grid line names its top-left cell.
        int minCol = cells[size_t(gridSlots[0])].col, maxCol = minCol;
        int minRow = cells[size_t(gridSlots[0])].row, maxRow = minRow;
        for (int s : gridSlots) {
            minCol = std::min(minCol, cells[size_t(s)].col);
            maxCol = std::max(maxCol, cells[size_t(s)].col);
            minRow = std::min(minRow, cells[size_t(s)].row);
            maxRow = std::max(maxRow, cells[size_t(s)].row);
        }
        // One character per 32-pixel cell; the field (800 x 768) is 25 x 24 cells.
        std::vector<std::string> rows(size_t(maxRow - minRow + 1),
                                      std::string(size_t(maxCol - minCol + 1), '.'));
        for (int s : gridSlots)
            rows[size_t(cells[size_t(s)].row - minRow)][size_t(cells[size_t(s)].col - minCol)] =
                legend[r.blockType[s]];
        // Rows come out top to bottom, so the parser's row count puts each back on its row.
        std::snprintf(buf, sizeof buf, "\ngrid %d %d\n", minCol, minRow);
        out += buf;
        for (const std::string& row : rows) out += "|" + row + "|\n";
    }

    // Grid cells take the lowest free slots in Place, so every zero slot below the last grid slot
    // must be claimed with an empty line; zero slots above it are never taken and stay zero.
    int lastGrid = gridSlots.empty() ? -1 : gridSlots.back();
    bool anyLine = false;
    // One blank line before the first empty or block line.
    auto section = [&]() {
        if (!anyLine) out += "\n";
        anyLine = true;
    };
    for (int s : holes)
        if (s < lastGrid) {
            section();
            out += "empty " + std::to_string(s) + "\n";
        }
    for (int s : lineSlots) {
        section();
        // Every block line names its slot, so it is placed back there whatever the grid takes;
        // used= appears only when it is not the parser's default of 1.
        out += "block " + std::to_string(r.blockType[s]) + " " + FloatText(r.blockX[s]) + " " +
               FloatText(r.blockY[s]) + " slot=" + std::to_string(s);
        if (r.blockUsed[s] != 1) out += " used=" + std::to_string(int(r.blockUsed[s]));
        out += "\n";
    }

    bool anyTrigger = false;
    for (int t = 0; t < kTriggerSlots; ++t) {
        // The parser starts from zero, so an all-zero trigger needs no line.
        if (IsZeroTrigger(r, t)) continue;
        if (!anyTrigger) out += "\n";
        anyTrigger = true;
        const char* word = TriggerKindWord(r.triggerKind[t]);
        // Kinds without a word (free, spent or unknown) are written as numbers, which Trigger
        // reads.
        const std::string kind = word ? word : std::to_string(r.triggerKind[t]);
        out += "trigger " + std::to_string(t) + " " + kind + " " + FloatText(r.triggerX[t]) + " " +
               FloatText(r.triggerY[t]);
        // Each option is written only when it is not zero, matching the zero the parser starts
        // from.
        if (r.triggerScrollX[t] != 0 || r.triggerScrollY[t] != 0)
            out += " scroll=" + std::to_string(r.triggerScrollX[t]) + "," +
                   std::to_string(r.triggerScrollY[t]);
        if (r.triggerValue[t] != 0) out += " value=" + std::to_string(r.triggerValue[t]);
        if (r.triggerRepeat[t] != 0) out += " repeat=" + std::to_string(int(r.triggerRepeat[t]));
        if (r.triggerHits[t] != 0) out += " hits=" + std::to_string(r.triggerHits[t]);
        out += "\n";
    }

    // The reserved line appears only when some byte is set: two lowercase hex digits per byte, 80
    // in all.
    bool reservedUsed = false;
    for (uint8_t b : r.reserved) reservedUsed = reservedUsed || b != 0;
    if (reservedUsed) {
        out += "\nreserved ";
        for (uint8_t b : r.reserved) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

// ---- the catalogue ----

namespace {

struct KindName {
    int kind;
    const char* name;
};
// The same words for both reading and writing the catalogue: kind 0 is regular and kind 2 hidden.
constexpr KindName kStageKindNames[] = {{0, "regular"}, {2, "hidden"}};
constexpr int kMaxCard = 11;
constexpr int kMaxBackdrop = 3;

}  // namespace

// Needs exactly one areas line, 0 to 100; each other line is "regular" or "hidden", an area, a
// stage, a required card= and an optional backdrop= (default 0). Stages not listed keep what a new
// StageCatalogue holds, and `out` is written only when the whole text parses.
bool CatalogueFromText(const std::string& text, StageCatalogue* out, std::string* why) {
    std::unique_ptr<StageCatalogue> c(new StageCatalogue());
    std::vector<bool> seen(kStageFlatCount, false);
    bool sawAreas = false;
    std::istringstream in(WithoutByteOrderMark(text));
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> t = Tokens(line);
        if (t.empty()) continue;
        long long v;
        if (t[0] == "areas") {
            if (sawAreas) return fail("a second areas line");
            if (t.size() != 2 || !ParseInt(t[1], 0, 100, &v)) return fail("areas needs 0 to 100");
            c->areaCount = int32_t(v);
            sawAreas = true;
            continue;
        }
        int kind = -1;
        for (const KindName& k : kStageKindNames)
            if (t[0] == k.name) kind = k.kind;
        if (kind < 0) return fail("unknown line '" + t[0] + "' (areas, regular or hidden)");
        long long area, stageNo;
        if (t.size() < 3 || !ParseInt(t[1], 0, 99, &area) || !ParseInt(t[2], 0, 9, &stageNo))
            return fail(t[0] + " needs AREA (0 to 99) and STAGE (0 to 9)");
        // Duplicates are found by flat index, so the same kind, area and stage listed twice is
        // refused.
        int flat = StageFlatIndex(kind, int(area), int(stageNo));
        if (seen[size_t(flat)]) return fail("this stage is listed twice");
        seen[size_t(flat)] = true;
        // -1 marks a card not given yet; a given card is always 1 to 11.
        int32_t card = -1, backdrop = 0;
        for (size_t i = 3; i < t.size(); ++i) {
            if (t[i].rfind("card=", 0) == 0 && ParseInt(t[i].substr(5), 1, kMaxCard, &v))
                card = int32_t(v);
            else if (t[i].rfind("backdrop=", 0) == 0 &&
                     ParseInt(t[i].substr(9), 0, kMaxBackdrop, &v))
                backdrop = int32_t(v);
            else
                return fail("bad '" + t[i] + "' (card=1..11, backdrop=0..3)");
        }
        if (card < 0) return fail("a stage needs card=1..11");
        c->stageCard[flat] = card;
        c->stageBackdrop[flat] = backdrop;
    }
    if (!sawAreas) return fail("the areas line is missing");
    *out = *c;
    return true;
}

// Writes kind by kind, then area, then stage, and only entries whose card is above zero; backdrop
// is always written.
std::string CatalogueToText(const StageCatalogue& c) {
    std::string out = "# Miltvan stage catalogue\nareas " + std::to_string(c.areaCount) + "\n";
    for (const KindName& k : kStageKindNames)
        for (int area = 0; area < 100; ++area)
            for (int s = 0; s < 10; ++s) {
                int flat = StageFlatIndex(k.kind, area, s);
                if (c.stageCard[flat] <= 0) continue;
                out += std::string(k.name) + " " + std::to_string(area) + " " + std::to_string(s) +
                       " card=" + std::to_string(c.stageCard[flat]) +
                       " backdrop=" + std::to_string(c.stageBackdrop[flat]) + "\n";
            }
    return out;
}
