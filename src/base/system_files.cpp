// Reading the stage catalogue and the save record, and the first-run defaults.
#include "base/system_files.h"

#include <cstring>

#include "kit/kit.h"

StageCatalogue catalogue;
SaveRecord save;

void ReadSystemFiles() {
    // A missing file leaves its record zero; a short one fills only the start.
    ReadFilePrefix("System\\SystemFile.mtvn", &catalogue, sizeof catalogue);
    ReadFilePrefix("System\\Systems.mtvn", &save, sizeof save);
}

void ApplyFirstRunDefaults() {
    if (save.unlocked[0] != 0) return;
    for (int flat : {0, 1, 1000, 1001, 1002}) save.unlocked[flat] = 1;
}
