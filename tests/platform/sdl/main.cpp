/*
 * Registers the platform's classes, then runs the tests for the exit code.
 */
#include "platform/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    pf::registerClasses();
    return wpt::runTests(argc, argv);
}
