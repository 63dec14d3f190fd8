// Text models in the ".mqo" layout: the reader shared by both backends.
// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

struct ModelMaterial {
    float r = 1, g = 1, b = 1, a = 1;
};

struct ModelFace {
    int count = 0;      // 3 or 4
    int v[4] = {};      // indexes into the object's vertices
    int material = -1;  // -1: no material
};

struct ModelObject {
    std::vector<float> vertices;  // x, y, z triples
    std::vector<ModelFace> faces;
    bool visible = true;
};

struct Model {
    std::vector<ModelMaterial> materials;
    std::vector<ModelObject> objects;
};

// The layout: a "Metasequoia Document" header line, optional chunks the reader skips (Scene,
// Thumbnail, ...), one `Material N { "name" col(r g b a) ... }` chunk, `Object "name" { visible 15
// vertex N { x y z ... } face N { 3 V(a b c) M(m) ... 4 V(a b c d) M(m) ... } }` chunks, and a
// last line `Eof` (required: it tells a whole file from a truncated one). Faces list their
// corners clockwise as seen from the side that faces the viewer; M(-1) or no M() means no material.
// Parses the whole file; false for anything malformed (bad counts, indexes out of range,
// truncated chunks). Never reads outside `bytes`.
bool ParseModel(const std::vector<unsigned char>& bytes, Model* model);
