#include "flow/Classes.h"
#include "hero/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    hero::registerClasses();
    flow::registerClasses();  // the practice levels carry the pause menu
    return wpt::runTests(argc, argv);
}
