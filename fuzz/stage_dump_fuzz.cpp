// Fuzz target: any bytes as a stage record (a shorter input fills its start), dumped to stage
// text, which must read back. Kept apart from the text reader's target: every record slot that is
// not zero becomes a line to write and read again, which makes an input cost some twenty times
// as much as reading the text alone.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "stage/stage_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<StageRecord> record(new StageRecord());
    std::memcpy(record.get(), data, size < sizeof(StageRecord) ? size : sizeof(StageRecord));
    const std::string dumped = StageToText(*record, nullptr);
    std::unique_ptr<StageRecord> back(new StageRecord());
    std::string why;
    if (!StageFromText(dumped, back.get(), &why)) __builtin_trap();
    return 0;
}
