/*
 * Registers the water classes first, then hands over to the tests.
 */
#include "water/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    water::registerClasses();
    return wpt::runTests(argc, argv);
}
