/*
 * Hides the screen at start and shows it on the load message if isloading is set.
 */
#include "flow/loading.h"

namespace flow {

void loading::start() {
    if (missing_.check(*this, "screenload", bool(screenload))) setVisible(screenload, Visibility::Off);
}

void loading::load() {
    if (!missing_.check(*this, "screenload", bool(screenload))) return;
    // This class only reads isloading; while it is false, load() changes nothing.
    if (isloading) setVisible(screenload, Visibility::On);
}

void loading::describe(pf::ClassBuilder<loading>& c) {
    c.field("isloading", &loading::isloading);
    c.field("screenload", &loading::screenload);
    c.message("load", &loading::load);
}

}  // namespace flow
