/*
 * Registers the vehicle classes before the tests run, as they look classes up by name.
 */
#include "vehicles/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    vehicles::registerClasses();
    return wpt::runTests(argc, argv);
}
