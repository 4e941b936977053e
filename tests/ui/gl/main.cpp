/*
 * Registers the widget classes once, before the runner starts any test.
 */
#include "ui/Classes.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    ui::registerClasses();
    return wpt::runTests(argc, argv);
}
