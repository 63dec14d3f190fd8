// SDL backend: the 3D model, drawn with flat shading and painter's order.
#include "kit/kit.h"
#include "kit/model.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
void FreeAllModels() {}
}  // namespace sdlkit

int LoadModel(const char*) { return -1; }
int SetModelVector(int, float, float, float) { return -1; }
int SetCamera(float, float, float, float, float, float) { return 0; }
int DrawModel(int) { return -1; }
