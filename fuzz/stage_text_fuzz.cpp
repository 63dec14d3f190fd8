// Fuzz target: any text as stage text and as catalogue text, and any bytes as a stage record
// dumped to text and built back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "stage/stage_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<StageRecord> record(new StageRecord());
    std::string why;
    StageFromText(text, record.get(), &why);
    std::unique_ptr<StageCatalogue> catalogue(new StageCatalogue());
    CatalogueFromText(text, catalogue.get(), &why);

    std::memset(record.get(), 0, sizeof(StageRecord));
    std::memcpy(record.get(), data, size < sizeof(StageRecord) ? size : sizeof(StageRecord));
    std::string dumped = StageToText(*record, nullptr);
    std::unique_ptr<StageRecord> back(new StageRecord());
    if (!StageFromText(dumped, back.get(), &why)) __builtin_trap();
    return 0;
}
