/*
 * Lists the fields of each screen effect under the names ClassInfo knows them by. Each describe
 * names just what its own class declares, so shader appears on the base alone; a new member needs
 * its own line here.
 */
#include "platform/ScreenEffects.h"

namespace pf {

void ScreenEffect::describe(ClassBuilder<ScreenEffect>& c) { c.field("shader", &ScreenEffect::shader); }

void MotionBlur::describe(ClassBuilder<MotionBlur>& c) {
    c.field("blurAmount", &MotionBlur::blurAmount);
    c.field("extraBlur", &MotionBlur::extraBlur);
}

void BlurEffect::describe(ClassBuilder<BlurEffect>& c) {
    c.field("iterations", &BlurEffect::iterations);
    c.field("blurSpread", &BlurEffect::blurSpread);
}

void GlowEffect::describe(ClassBuilder<GlowEffect>& c) {
    c.field("glowIntensity", &GlowEffect::glowIntensity);
    c.field("blurIterations", &GlowEffect::blurIterations);
    c.field("blurSpread", &GlowEffect::blurSpread);
    c.field("glowTint", &GlowEffect::glowTint);
}

}  // namespace pf
