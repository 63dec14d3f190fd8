// Fuzz target: any bytes as a stage pack zip and as pack.txt; a pack text that reads must read
// back the same from the text written for it, and nothing may read or write outside a buffer.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stage/stage_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackInfo info;
    std::string why;
    ReadStagePackBytes(data, size, &info, &why);

    const std::string text(reinterpret_cast<const char*>(data), size);
    PackInfo parsed, again;
    if (ParsePackText(text, &parsed, &why)) {
        if (!ParsePackText(PackText(parsed), &again, &why) || PackText(again) != PackText(parsed))
            std::abort();
    }
    return 0;
}
