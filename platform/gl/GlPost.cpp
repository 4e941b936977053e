/*
 * Runs a camera's enabled screen effects by copying its viewport into an offscreen texture,
 * passing that image between scratch targets with one shader program, and drawing the result back.
 * The free functions at the top turn effect settings into clamped shader parameters, and apply()
 * drives the rest through ensure() and pass(). Motion blur carries an image from frame to frame in
 * a history target per camera, which forget() drops. The GL context must be current throughout,
 * destructor included.
 */
#include "platform/gl/GlPost.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/ScreenEffects.h"
#include "platform/gl/GlDraw2D.h"
#include "platform/gl/GlShader.h"

namespace pf::gl {

// Three iterations at spread 0.6 give 1.4, 2.3 and 3.2. Zero or negative iterations give an empty
// list, which the blur in apply() treats as leaving the image alone; a spread that is not finite
// counts as 0.
std::vector<float> blurOffsets(int iterations, float spread) {
    int n = std::clamp(iterations, 0, 10);
    float s = std::isfinite(spread) ? std::clamp(spread, 0.f, 1.f) : 0.f;
    std::vector<float> out;
    // Each pass reaches a little further, so a few passes cover a wide blur without banding.
    for (int i = 0; i < n; ++i) out.push_back(0.5f + 1.5f * s * float(i + 1));
    return out;
}

// The cap of 0.92 lets at least 8% of the new frame in, since keeping everything would freeze the
// picture. With extra blur 0.5 becomes 0.55, while 0.9 stops at 0.92.
float motionBlurKeep(float amount, bool extraBlur) {
    float a = std::isfinite(amount) ? std::clamp(amount, 0.f, 0.92f) : 0.f;
    return extraBlur ? std::min(0.92f, a + 0.05f) : a;
}

// An intensity of 1.5 gives a factor of 0.75 on each tint channel. The tint's alpha is ignored;
// the glow pass weights by the blurred image's own alpha.
Color glowGain(float intensity, const Color& tint) {
    float k = (std::isfinite(intensity) ? std::clamp(intensity, 0.f, 10.f) : 0.f) * 0.5f;
    return {tint.r * k, tint.g * k, tint.b * k, 1};
}

namespace {

// A full-screen triangle from gl_VertexID: no buffers needed.
const char* kVertex = R"(#version 300 es
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// mode 0: copy; 1: four-tap box blur at params.x texels; 2: mix(source, second, params.x);
// 3: source + second * second.a * params.rgb (glow, lit parts by their alpha).
const char* kFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform sampler2D u_source;
uniform sampler2D u_second;
uniform int u_mode;
uniform vec4 u_params;
uniform vec2 u_texel;
out vec4 o_color;
void main() {
    vec4 s = texture(u_source, v_uv);
    if (u_mode == 1) {
        vec2 d = u_texel * u_params.x;
        o_color = 0.25 * (texture(u_source, v_uv + vec2(-d.x, -d.y)) + texture(u_source, v_uv + vec2(d.x, -d.y)) +
                          texture(u_source, v_uv + vec2(-d.x, d.y)) + texture(u_source, v_uv + vec2(d.x, d.y)));
    } else if (u_mode == 2) {
        o_color = mix(s, texture(u_second, v_uv), u_params.x);
    } else if (u_mode == 3) {
        vec4 g = texture(u_second, v_uv);
        o_color = vec4(s.rgb + g.rgb * g.a * u_params.rgb, s.a);
    } else {
        o_color = s;
    }
}
)";

}  // namespace

// A failed build leaves program_ at 0, which makes ok() false and apply() return at once. The
// vertex array stays without attributes, because the vertex shader derives its corners from
// gl_VertexID.
GlPost::GlPost() {
    std::string why;
    program_ = buildProgram(kVertex, kFragment, why);
    if (!program_) {
        log::error("GL post passes: program failed: " + why);
        return;
    }
    uSource_ = glGetUniformLocation(program_, "u_source");
    uSecond_ = glGetUniformLocation(program_, "u_second");
    uMode_ = glGetUniformLocation(program_, "u_mode");
    uParams_ = glGetUniformLocation(program_, "u_params");
    uTexel_ = glGetUniformLocation(program_, "u_texel");
    glGenVertexArrays(1, &vao_);
}

GlPost::~GlPost() {
    release(a_), release(b_), release(c_);
    for (auto& [k, t] : history_) release(t);
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlPost::release(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.tex) glDeleteTextures(1, &t.tex);
    t = {};
}

// Reuses the target when the size matches; otherwise the old image is lost, so a resize also
// restarts motion blur. A rebuild leaves the new framebuffer bound. On failure the target is empty
// again and the next call retries.
bool GlPost::ensure(Target& t, int w, int h) {
    if (t.fbo && t.w == w && t.h == h) return true;
    release(t);
    t.tex = makeTargetTexture(w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log::error("GL post passes: cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " target");
        release(t);
        return false;
    }
    t.w = w, t.h = h;
    return true;
}

// Relies on apply() having set the program, vertex array, viewport and sampler units. The source
// must not belong to the bound framebuffer, as reading a texture while drawing into it is
// undefined. At 200 pixels wide, an offset of 1.5 moves the sample by 0.0075 in u.
void GlPost::pass(unsigned source, unsigned second, int mode, const float params[4], int w, int h) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, second);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(uMode_, mode);
    glUniform4fv(uParams_, 1, params);
    glUniform2f(uTexel_, 1.f / float(w), 1.f / float(h));
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlPost::forget(const Camera* camera) {
    for (auto it = history_.begin(); it != history_.end();) {
        if (!camera || it->first == camera) {
            release(it->second);
            it = history_.erase(it);
        } else {
            ++it;
        }
    }
}

// Effects run in component order, each reading what the one before left in `cur`. If a scratch
// target cannot be made, the camera's image stays as it was drawn.
int GlPost::apply(const Camera& camera, const PixelRect& vp, unsigned target) {
    std::vector<ScreenEffect*> effects;
    for (ScreenEffect* e : camera.gameObject().getComponents<ScreenEffect>())
        if (e->enabled()) effects.push_back(e);
    if (effects.empty() || !program_ || vp.width <= 0 || vp.height <= 0) return 0;
    const int w = vp.width, h = vp.height;
    if (!ensure(a_, w, h) || !ensure(b_, w, h) || !ensure(c_, w, h)) return 0;

    // Scissor must be off because the caller's box is in target coordinates, while the scratch
    // images start at 0,0; a viewport at x 400 would otherwise clip them. The depth mask is not
    // saved, but simply turned on again at the end.
    GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    // The camera's image into a.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindTexture(GL_TEXTURE_2D, a_.tex);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vp.x, vp.y, w, h);
    glUseProgram(program_);
    glUniform1i(uSource_, 0);
    glUniform1i(uSecond_, 1);
    glBindVertexArray(vao_);
    glViewport(0, 0, w, h);

    // Box-blurs `from` through the passes, ending in `out` (the two ping-pong targets given).
    auto blur = [&](Target& from, Target& spare, const std::vector<float>& offsets) -> Target* {
        // Source and destination swap after each pass, so an odd count ends in `spare` and an even
        // one in `from`, whose content is overwritten. An empty list returns `from` untouched.
        Target* src = &from;
        Target* dst = &spare;
        for (float o : offsets) {
            glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
            float p[4] = {o, 0, 0, 0};
            pass(src->tex, src->tex, 1, p, w, h);
            std::swap(src, dst);
        }
        return src;
    };

    Target* cur = &a_;  // holds the image so far; b_ and c_ are scratch
    int ran = 0;
    for (ScreenEffect* e : effects) {
        // `cur` is a_ or b_ at the top of each round and not c_, so the other of the two is free
        // to draw into.
        Target* other = cur == &a_ ? &b_ : &a_;
        if (auto* m = dynamic_cast<MotionBlur*>(e)) {
            Target& hist = history_[&camera];
            // Has to be worked out before ensure(), which makes the sizes match. A new history
            // holds no earlier image, so its keep share is 0 and the frame passes through
            // unchanged.
            bool fresh = !hist.fbo || hist.w != w || hist.h != h;
            if (!ensure(hist, w, h)) continue;
            float p[4] = {fresh ? 0.f : motionBlurKeep(m->blurAmount, m->extraBlur), 0, 0, 0};
            glBindFramebuffer(GL_FRAMEBUFFER, other->fbo);
            pass(cur->tex, hist.tex, 2, p, w, h);
            // The mixed result becomes the next history, so old frames fade step by step: with a
            // keep of 0.5 a frame's share goes 1/2, 1/4, 1/8.
            glBindFramebuffer(GL_FRAMEBUFFER, hist.fbo);
            float copy[4] = {};
            pass(other->tex, other->tex, 0, copy, w, h);
            cur = other;
        } else if (auto* g = dynamic_cast<GlowEffect*>(e)) {
            // Blur a copy in c_ and the scratch target, keep the image in cur.
            glBindFramebuffer(GL_FRAMEBUFFER, c_.fbo);
            float copy[4] = {};
            pass(cur->tex, cur->tex, 0, copy, w, h);
            Target* blurred = blur(c_, *other, blurOffsets(std::max(1, g->blurIterations), g->blurSpread));
            // The sum reads both `cur` and the blurred image, so it needs the third target. One
            // pass ends in `other` and the sum goes to c_; two passes end in c_ and the sum goes
            // to `other`.
            Target* dst = blurred == other ? &c_ : other;
            Color k = glowGain(g->glowIntensity, g->glowTint);
            float p[4] = {k.r, k.g, k.b, 0};
            glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
            pass(cur->tex, blurred->tex, 3, p, w, h);
            // Keep the result in a_ or b_ so the next effect has a free scratch target.
            if (dst == &c_) {
                glBindFramebuffer(GL_FRAMEBUFFER, cur->fbo);
                pass(c_.tex, c_.tex, 0, copy, w, h);
            } else {
                cur = dst;
            }
        } else if (auto* b = dynamic_cast<BlurEffect*>(e)) {
            cur = blur(*cur, *other, blurOffsets(b->iterations, b->blurSpread));
        } else {
            continue;
        }
        ++ran;
    }

    // Back over the viewport.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // Scissor is still off here, but the viewport clips the oversized triangle, so pixels of
    // neighbouring cameras stay untouched.
    glViewport(vp.x, vp.y, w, h);
    float copy[4] = {};
    pass(cur->tex, cur->tex, 0, copy, w, h);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
    if (blend) glEnable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return ran;
}

}  // namespace pf::gl
