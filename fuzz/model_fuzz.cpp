// Fuzz target: any bytes as a text model; the reader must answer without reading outside them,
// and what it accepts must hold only indexes inside its own tables.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    Model model;
    if (!ParseModel(bytes, &model)) return 0;
    for (const ModelObject& o : model.objects) {
        const size_t vertices = o.vertices.size() / 3;
        for (const ModelFace& f : o.faces) {
            if (f.count != 3 && f.count != 4) __builtin_trap();
            for (int i = 0; i < f.count; ++i)
                if (f.v[i] < 0 || size_t(f.v[i]) >= vertices) __builtin_trap();
            if (f.material < -1 || f.material >= int(model.materials.size())) __builtin_trap();
        }
    }
    return 0;
}
