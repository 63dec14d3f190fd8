// Fuzz target: any text as stage text and as catalogue text.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <memory>
#include <string>

#include "stage/stage_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    std::unique_ptr<StageRecord> record(new StageRecord());
    StageFromText(text, record.get(), &why);
    std::unique_ptr<StageCatalogue> catalogue(new StageCatalogue());
    CatalogueFromText(text, catalogue.get(), &why);
    return 0;
}
