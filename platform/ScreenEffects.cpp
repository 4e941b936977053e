#include "platform/ScreenEffects.h"

namespace pf {

void ScreenEffect::describe(ClassBuilder<ScreenEffect>& c) { c.field("shader", &ScreenEffect::shader); }
PF_COMPONENT(ScreenEffect)

void MotionBlur::describe(ClassBuilder<MotionBlur>& c) {
    c.field("blurAmount", &MotionBlur::blurAmount);
    c.field("extraBlur", &MotionBlur::extraBlur);
}
PF_COMPONENT_BASE(MotionBlur, ScreenEffect)

void BlurEffect::describe(ClassBuilder<BlurEffect>& c) {
    c.field("iterations", &BlurEffect::iterations);
    c.field("blurSpread", &BlurEffect::blurSpread);
}
PF_COMPONENT_BASE(BlurEffect, ScreenEffect)

void GlowEffect::describe(ClassBuilder<GlowEffect>& c) {
    c.field("glowIntensity", &GlowEffect::glowIntensity);
    c.field("blurIterations", &GlowEffect::blurIterations);
    c.field("blurSpread", &GlowEffect::blurSpread);
    c.field("glowTint", &GlowEffect::glowTint);
}
PF_COMPONENT_BASE(GlowEffect, ScreenEffect)

}  // namespace pf
