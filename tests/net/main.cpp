/*
 * Registers the game's classes and the test probe before the test run starts.
 */
#include "ManagedGame.h"
#include "net/Classes.h"
#include "platform/ClassInfo.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    net::registerClasses();
    pf::registerClass<wpt::BroadcastProbe>("BroadcastProbe");
    return wpt::runTests(argc, argv);
}
