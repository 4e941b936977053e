// A second source for the shared-state tests: its own Roster, in its own anonymous namespace,
// with the same name as the one in test_shared_state.cpp.
#include <string>

#include "platform/World.h"

namespace {
struct Roster {
    int count = 41;
};
}  // namespace

int& otherSourcesRosterCount(pf::World& w) { return w.shared<Roster>().count; }
