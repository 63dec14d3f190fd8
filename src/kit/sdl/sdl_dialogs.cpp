// SDL backend: the modal number entry and the file chooser, drawn in the game window.
#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

int InputNumber(int, int, int, int min, int) { return min - 1; }

int ChooseFile(ChooserMode, const std::vector<FileFilter>&, int*, const char*, std::string*) {
    return 0;
}
