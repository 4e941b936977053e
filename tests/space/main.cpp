/*
 * Registers the space classes, then hands the command line to the test runner.
 */
#include "space/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    space::registerClasses();
    return wpt::runTests(argc, argv);
}
