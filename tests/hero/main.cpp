#include "hero/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    hero::registerClasses();
    return wpt::runTests(argc, argv);
}
