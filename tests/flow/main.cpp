/*
 * Registers the component classes first, since tests create components by type name.
 */
#include "flow/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    flow::registerClasses();
    return wpt::runTests(argc, argv);
}
