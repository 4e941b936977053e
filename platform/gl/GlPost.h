#pragma once
// The camera screen effects as post passes over the camera's viewport, in component order:
// motion blur (the frame mixed with what came before), blur (box-filter passes of growing
// reach) and glow (a blurred copy of the lit parts added back on top).
#include <map>
#include <memory>
#include <vector>

#include "platform/gl/GlRenderer.h"

namespace pf {
class Camera;
class ScreenEffect;
}  // namespace pf

namespace pf::gl {

// Pure: the sample reach of each blur pass in pixels, spread 0..1 over 0..10 passes.
std::vector<float> blurOffsets(int iterations, float spread);
// Pure: how much of the accumulated image motion blur keeps (amount clamped so it still moves).
float motionBlurKeep(float amount, bool extraBlur);
// Pure: the share of the blurred image glow adds (half per unit of intensity), scaled by the tint.
Color glowGain(float intensity, const Color& tint);

class GlPost {
public:
    GlPost();
    ~GlPost();
    GlPost(const GlPost&) = delete;
    GlPost& operator=(const GlPost&) = delete;
    bool ok() const { return program_ != 0; }

    // Runs the enabled effects on the camera's object over the viewport of `target`;
    // returns how many ran.
    int apply(const Camera& camera, const PixelRect& viewport, unsigned targetFramebuffer);
    // Drops motion-blur history (of one camera, or all).
    void forget(const Camera* camera = nullptr);

private:
    struct Target {
        unsigned fbo = 0, tex = 0;
        int w = 0, h = 0;
    };
    bool ensure(Target& t, int w, int h);
    void release(Target& t);
    // Draws `source` through the program into the bound framebuffer at the viewport.
    void pass(unsigned source, unsigned second, int mode, const float params[4], int w, int h);

    unsigned program_ = 0, vao_ = 0;
    int uSource_ = -1, uSecond_ = -1, uMode_ = -1, uParams_ = -1, uTexel_ = -1;
    Target a_, b_, c_;
    std::map<const Camera*, Target> history_;
};

}  // namespace pf::gl
