// The stage editor (placeholder until the editor lands).
#include "editor/editor.h"

void EditorFrame() {}
