// The stage editor scene.
#pragma once

void EditorFrame();
