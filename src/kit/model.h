// Text models in the ".mqo" layout: the reader shared by both backends.
#pragma once

#include <vector>

struct ModelMaterial {
    float r = 1, g = 1, b = 1, a = 1;
};

struct ModelFace {
    int count = 0;       // 3 or 4
    int v[4] = {};       // indexes into the object's vertices
    int material = -1;   // -1: no material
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

// Parses the whole file; false for anything malformed (bad counts, indexes out of range,
// truncated chunks). Never reads outside `bytes`.
bool ParseModel(const std::vector<unsigned char>& bytes, Model* model);
