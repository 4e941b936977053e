/*
 * Registers the pool size, ambient clips and splash clips by name with the class builder; it plays
 * nothing itself.
 */
#include "water/fx_soundModule.h"

namespace water {

void fx_soundModule::describe(pf::ClassBuilder<fx_soundModule>& c) {
    c.field("maxSounds", &fx_soundModule::maxSounds);
    c.field("abovewaterSound", &fx_soundModule::abovewaterSound);
    c.field("underwaterSound", &fx_soundModule::underwaterSound);
    c.field("defaultSplashSound", &fx_soundModule::defaultSplashSound);
}

}  // namespace water
