/*
 * Registers the game's classes once, before any test can run.
 */
#include "game/src/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    game::registerClasses();
    return wpt::runTests(argc, argv);
}
