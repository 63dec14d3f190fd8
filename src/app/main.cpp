// Entry point of the game program.
#include "app/shell.h"
#include "kit/kit.h"

int main() {
    // System and image are found beside the program wherever it is started from.
    ChangeToProgramFolder();
    return GameMain();
}
