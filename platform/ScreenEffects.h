#pragma once
// Screen effects that sit on a camera's object. Each is on while its component is enabled;
// the GL renderer runs them after the camera's image, in component order.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"

namespace pf {

class ScreenEffect : public Component {
public:
    // The shader the renderer uses for the effect (looked up by name when unset).
    ShaderPtr shader;
    static void describe(ClassBuilder<ScreenEffect>& c);
};

class MotionBlur : public ScreenEffect {
public:
    float blurAmount = 0.8f;  // 0..1, how much of the previous frames stays
    bool extraBlur = false;
    static void describe(ClassBuilder<MotionBlur>& c);
};

class BlurEffect : public ScreenEffect {
public:
    int iterations = 3;  // 0..10 passes
    float blurSpread = 0.6f;  // 0..1
    static void describe(ClassBuilder<BlurEffect>& c);
};

class GlowEffect : public ScreenEffect {
public:
    float glowIntensity = 1.5f;  // 0..10
    int blurIterations = 3;
    float blurSpread = 0.7f;
    Color glowTint{1, 1, 1, 0};
    static void describe(ClassBuilder<GlowEffect>& c);
};

}  // namespace pf
