/*
 * Draws a world camera by camera with OpenGL ES 3.0, render target cameras before those of the
 * screen. For each camera, render() culls the renderers, turns their material slots into sorted
 * draw items, and draws these with the built-in program or one registered under the shader's name.
 * GPU copies of meshes, textures and targets are cached in Impl, refreshed when the source's
 * version or size changes, and pruned when the source is gone. The built-in program has to be
 * current between items, since their uniforms go to whatever program is in use, so code that
 * switches programs switches back.
 */
#include "platform/gl/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "platform/Camera.h"
#include "platform/GpuPrograms.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlGui.h"
#include "platform/gl/GlShader.h"

namespace pf::gl {

// ---- pure pieces ------------------------------------------------------------------------------

PixelRect viewportPixels(const Rect& r, int width, int height) {
    // Negative sizes mean a flipped rectangle; normalise, then clip to the unit square.
    float x0 = std::fmin(r.x, r.x + r.width), x1 = std::fmax(r.x, r.x + r.width);
    float y0 = std::fmin(r.y, r.y + r.height), y1 = std::fmax(r.y, r.y + r.height);
    // An edge that is infinite or not a number becomes 0, which can leave an empty rectangle;
    // drawCamera skips those.
    auto clip = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; };
    x0 = clip(x0), x1 = clip(x1), y0 = clip(y0), y1 = clip(y1);
    // Edges are rounded rather than sizes, so cameras side by side share their border without a
    // gap or overlap. On a screen 801 wide, an edge at 0.5 is 400.5 and rounds to 400: the left
    // half gets 400 pixels and the right half 401.
    int px0 = int(std::nearbyint(x0 * float(width))), px1 = int(std::nearbyint(x1 * float(width)));
    int py0 = int(std::nearbyint(y0 * float(height))), py1 = int(std::nearbyint(y1 * float(height)));
    return {px0, py0, std::max(0, px1 - px0), std::max(0, py1 - py0)};
}

// The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
// amount, is undefined. Layer 5 tests bit 0x20.
bool layerInMask(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> unsigned(layer)) & 1u); }

// Opaque items go near to far, so the depth test can reject hidden pixels early. Transparent ones
// go far to near, because blending needs what lies behind to be there already; sorting layer and
// order outrank distance for them. The sequence settles ties, such as the slots of one renderer,
// which share a distance.
void sortDrawItems(std::vector<DrawItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        // Both items have the same queue here, so testing one of them is enough.
        bool transparent = a.queue >= renderQueue::Transparent;
        if (transparent) {
            if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.distance != b.distance) return a.distance > b.distance;
        } else if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        return a.sequence < b.sequence;
    });
}

// Decides by name alone. "Particles/Additive" is additive and any other name starting with
// "Particles/" is a plain particle; "Mobile/Unlit" is unlit because of the "/Unlit" inside it.
// Everything else, an empty name included, is lit.
ProgramKind programKindFor(std::string_view name) {
    auto starts = [&](std::string_view p) { return name.substr(0, p.size()) == p; };
    if (starts("Particles/")) {
        if (name.find("Additive") != std::string_view::npos) return ProgramKind::ParticleAdditive;
        return ProgramKind::Particle;
    }
    if (starts("Unlit/") || name.find("/Unlit") != std::string_view::npos || name == "Unlit") return ProgramKind::Unlit;
    return ProgramKind::Lit;
}

// ---- GL plumbing ------------------------------------------------------------------------------

namespace {

// Sizes the light arrays that uploadLights() sends. The fragment shader loops up to its own
// MAX_LIGHTS, so a change here needs the same change there.
constexpr int kMaxLights = 8;
// Cookie images in play share one array texture: a layer each, resampled to one size.
constexpr int kCookieLayers = 8;
// Together with eight layers of four bytes per pixel this takes 2 MiB, allocated once in the
// constructor.
constexpr int kCookieSize = 256;

// The attribute locations must match setupVertexLayout(). Registered programs draw from the same
// vertex arrays, so their vertex shaders have to use these locations too. The texture transform is
// scale in xy and offset in zw: a u of 0.5 with scale 2 and offset 0.25 becomes 1.25.
const char* kVertexSource = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
uniform mat3 u_normalMatrix;
uniform vec4 u_uvTransform;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out float v_depth;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    vec4 view = u_view * world;
    v_world = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
    v_color = a_color;
    v_depth = view.z;
    gl_Position = u_projection * view;
}
)";

// Lambert lighting in the colour space the values come in; fog by camera-space depth.
const char* kFragmentHead = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in float v_depth;
uniform vec4 u_color;
uniform sampler2D u_mainTex;
uniform int u_lit;
uniform int u_vertexColor;
out vec4 o_color;
)";
// Interpolation shortens normals, so they are normalised again per pixel, and one of no length
// points up instead of dividing by zero. Light scales the colour and leaves alpha alone. Ambient,
// the light functions and applyFog come from the shared GLSL placed before this part.
const char* kFragmentMain = R"(
void main() {
    vec4 albedo = u_color * texture(u_mainTex, v_uv);
    if (u_vertexColor != 0) albedo *= v_color;
    vec3 rgb = albedo.rgb;
    if (u_lit != 0) {
        float len = length(v_normal);
        vec3 n = len > 1e-6 ? v_normal / len : vec3(0.0, 1.0, 0.0);
        vec3 light = u_ambient;
        for (int i = 0; i < MAX_LIGHTS; ++i) {
            if (i >= u_lightCount) break;
            vec3 l;
            float atten = lightToward(i, v_world, l);
            light += lightColorAt(i, v_world) * max(dot(n, l), 0.0) * atten;
        }
        rgb *= light;
    }
    o_color = vec4(applyFog(rgb, v_depth), albedo.a);
}
)";
// The order matters: the version line in the head has to come first, and main() uses what the
// shared middle part declares.
const std::string kFragmentSource = std::string(kFragmentHead) + kGlslLightsAndFog + kFragmentMain;

// A location of -1 means the program has no such uniform. GL ignores writes to -1, so registered
// programs that declare just some of these can go through the same upload code.
struct Program {
    GLuint id = 0;
    GLint model = -1, view = -1, projection = -1, normalMatrix = -1, uvTransform = -1;
    GLint color = -1, mainTex = -1, lit = -1, vertexColor = -1, ambient = -1;
    GLint lightCount = -1, lightPosition = -1, lightColor = -1, lightSpot = -1, lightRange = -1;
    GLint lightCookieX = -1, lightCookieY = -1, cookies = -1;
    GLint fogMode = -1, fogColor = -1, fogParams = -1;

    // On failure `id` is 0 and `why` holds the reason. On success the new program is left current,
    // so a caller in the middle of a frame has to bring the built-in one back.
    bool build(std::string& why, const char* vertexSource = kVertexSource, const char* fragmentSource = kFragmentSource.c_str()) {
        id = buildProgram(vertexSource, fragmentSource, why);
        if (!id) return false;
        auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
        model = u("u_model"), view = u("u_view"), projection = u("u_projection");
        normalMatrix = u("u_normalMatrix"), uvTransform = u("u_uvTransform");
        color = u("u_color"), mainTex = u("u_mainTex"), lit = u("u_lit"), vertexColor = u("u_vertexColor");
        ambient = u("u_ambient"), lightCount = u("u_lightCount"), lightPosition = u("u_lightPosition");
        lightColor = u("u_lightColor"), lightSpot = u("u_lightSpot"), lightRange = u("u_lightRange");
        fogMode = u("u_fogMode"), fogColor = u("u_fogColor"), fogParams = u("u_fogParams");
        lightCookieX = u("u_lightCookieX"), lightCookieY = u("u_lightCookieY"), cookies = u("u_cookies");
        // Samplers of two kinds may not share a unit: the cookies keep their own.
        glUseProgram(id);
        if (cookies >= 0) glUniform1i(cookies, kCookieTextureUnit);
        return true;
    }
};

// A program registered by shader name (platform/GpuPrograms.h), with its material uniforms found by
// reflection once at link time.
struct CustomProgram {
    // How bindCustom() fills a uniform. TextureST takes a texture's scale and offset, and
    // TextureOn takes 1 or 0 for whether the texture has an image to show; both store the name of
    // the texture they belong to.
    enum class Kind { Float, Vec4, Sampler, TextureST, TextureOn };
    struct Uniform {
        GLint location;
        Kind kind;
        std::string name;  // the material property (without _ST / _On)
        GLint unit;
    };
    Program base;
    std::vector<Uniform> uniforms;
    GLint cameraPos = -1, linear = -1, time = -1, viewport = -1, projector = -1;
    // Also set for a shader name without a registration, so that neither the search nor a failing
    // compile is repeated for every draw.
    bool failed = false;

    // Expands the includes, links, then lists the active uniforms. Names starting with "u_" are
    // the renderer's own and are set by draw code; the remaining names are taken as material
    // properties.
    bool build(const ProgramSource& src, std::string& why) {
        std::string vertex, fragment;
        if (!expandIncludes(src.vertex, vertex, why) || !expandIncludes(src.fragment, fragment, why)) return false;
        if (!base.build(why, vertex.c_str(), fragment.c_str())) return false;
        GLint count = 0;
        glGetProgramiv(base.id, GL_ACTIVE_UNIFORMS, &count);
        GLint units = 1;  // unit 0 stays the built-in main texture's
        glUseProgram(base.id);
        for (GLint i = 0; i < count; ++i) {
            char buf[256] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(base.id, GLuint(i), sizeof buf, nullptr, &size, &type, buf);
            std::string n = buf;
            if (n.rfind("u_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
            GLint loc = glGetUniformLocation(base.id, buf);
            // Uniforms inside a uniform block are listed as active but have no location of their
            // own.
            if (loc < 0) continue;
            auto ends = [&](const char* suffix) {
                size_t k = std::char_traits<char>::length(suffix);
                // The strict comparison rejects a name that is nothing but the suffix, which would
                // leave an empty property name.
                return n.size() > k && n.compare(n.size() - k, k, suffix) == 0;
            };
            if (type == GL_SAMPLER_2D) {
                // The sampler keeps this unit for the program's life, so bindCustom() merely has
                // to bind the right texture there. The first sampler gets unit 1, the next unit 2.
                glUniform1i(loc, units);
                uniforms.push_back({loc, Kind::Sampler, n, units++});
            } else if (type == GL_FLOAT_VEC4 && ends("_ST")) {
                // The suffix tests have to come before the plain kinds, or "_MainTex_ST" would be
                // looked up as a vector property of that name. Cutting three characters leaves
                // "_MainTex".
                uniforms.push_back({loc, Kind::TextureST, n.substr(0, n.size() - 3), -1});
            } else if (type == GL_FLOAT && ends("_On")) {
                uniforms.push_back({loc, Kind::TextureOn, n.substr(0, n.size() - 3), -1});
            } else if (type == GL_FLOAT) {
                uniforms.push_back({loc, Kind::Float, n, -1});
            } else if (type == GL_FLOAT_VEC4) {
                // Uniforms of other types, such as matrices or integers, are not listed and so
                // keep the value they have in the program.
                uniforms.push_back({loc, Kind::Vec4, n, -1});
            }
        }
        cameraPos = glGetUniformLocation(base.id, "u_cameraPos");
        linear = glGetUniformLocation(base.id, "u_linear");
        time = glGetUniformLocation(base.id, "u_time");
        viewport = glGetUniformLocation(base.id, "u_viewport");
        projector = glGetUniformLocation(base.id, "u_projector");
        return true;
    }
};

// Interleaved vertex: position, normal, uv, colour.
struct Vertex {
    float p[3];
    float n[3];
    float uv[2];
    float c[4];
};

// Needs the vertex array and its vertex buffer bound already, because GL records the current
// buffer with each pointer. A vertex is 12 floats, or 48 bytes, with the normal at byte 12, the uv
// at 24 and the colour at 32.
void setupVertexLayout() {
    auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, c)));
}

// Cached by the mesh's address, which can be reused after a mesh dies. The weak pointer tells the
// old mesh from a new one at the same place without keeping it alive.
struct GpuMesh {
    std::weak_ptr<Mesh> source;
    uint32_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;  // 0: nothing drawable (empty or rejected mesh)
};

// The wrap and filter last given to GL are kept here, so a change of either is noticed without a
// new upload. `paramsSet` is cleared after an upload to force them to be set again.
struct GpuTexture {
    std::weak_ptr<Texture> source;
    uint64_t version = 0;
    GLuint id = 0;
    bool mipmaps = false;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    FilterMode filter = FilterMode::Bilinear;
    bool paramsSet = false;
};

// A light in the form the shader takes. The spot's xyz is its direction and w the cosine of half
// its cone; w is -2 for lights without a cone, below any cosine. The cookie's right axis carries
// the layer in w, -1 for none, and the up axis has 1 in w for a spot light.
struct LightData {
    Vec4 position;  // w 0: direction towards the light
    Vec3 color;
    Vec4 spot;
    Vec4 cookieX{0, 0, 0, -1}, cookieY{0, 0, 0, 0};  // see u_lightCookieX / Y
    float range;
    uint32_t mask;
    bool directional;
};

// A camera's render texture on the GPU: colour texture plus depth, as a framebuffer.
struct GpuTarget {
    // A width of -1 records that the last attempt to make this target failed.
    std::weak_ptr<RenderTexture> source;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

// The values of a material that one draw needs. `textureRef` keeps the texture alive for as long
// as the raw pointer beside it is in use.
struct MaterialState {
    ProgramKind kind = ProgramKind::Lit;
    Color color{1, 1, 1, 1};
    Texture* texture = nullptr;
    TexturePtr textureRef;
    Vec4 uvTransform{1, 1, 0, 0};
};

}  // namespace

// Holds raw GL names that no destructor frees, so release() has to run with the context current
// before this goes away. The overlays manage their own GL objects.
struct GlRenderer::Impl {
    bool ok = false;
    std::unique_ptr<GlOverlays> overlays;  // trails, text meshes, screen effects, GUI
    Program program;
    GLuint whiteTexture = 0;
    GLuint particleVao = 0, particleVbo = 0, particleIbo = 0;
    std::map<const Mesh*, GpuMesh> meshes;
    std::map<uint64_t, GpuTexture> textures;
    std::map<std::string, CustomProgram, std::less<>> custom;
    unsigned customVersion = 0;
    std::vector<LightData> lights;
    std::map<uint64_t, GpuTarget> targets;
    uint64_t drawingInto = 0;  // the render texture being drawn, never sampled meanwhile
    GLuint cookieArray = 0;
    struct CookieLayer {
        uint64_t id = 0, version = 0, frame = 0;
    };
    std::array<CookieLayer, kCookieLayers> cookieLayers{};
    // gatherLights() raises this before any cookie is placed, so layers still at frame 0 count as
    // free from the first frame on.
    uint64_t frameNumber = 0;
    // Kept between draws so that particle quads reuse the memory instead of allocating for each
    // system.
    std::vector<Vertex> scratchVertices;
    std::vector<uint32_t> scratchIndices;

    void release() {
        for (auto& [k, m] : meshes) destroy(m);
        meshes.clear();
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        textures.clear();
        if (program.id) glDeleteProgram(program.id);
        for (auto& [k, c] : custom)
            if (c.base.id) glDeleteProgram(c.base.id);
        custom.clear();
        if (whiteTexture) glDeleteTextures(1, &whiteTexture);
        for (auto& [k, t] : targets) destroy(t);
        targets.clear();
        if (cookieArray) glDeleteTextures(1, &cookieArray);
        cookieArray = 0;
        if (particleVao) glDeleteVertexArrays(1, &particleVao);
        if (particleVbo) glDeleteBuffers(1, &particleVbo);
        if (particleIbo) glDeleteBuffers(1, &particleIbo);
        program.id = whiteTexture = particleVao = particleVbo = particleIbo = 0;
    }

    static void destroy(GpuTarget& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t.fbo = t.color = t.depth = 0;
    }

    // The framebuffer of a render texture, made or resized to its current size; null when the
    // size is unusable or the framebuffer cannot be completed (logged once per texture).
    GpuTarget* targetFor(const RenderTexturePtr& rt) {
        const int w = rt->width(), h = rt->height();
        // Creates the entry even when the texture turns out unusable, because the failure mark has
        // to be stored somewhere.
        GpuTarget& t = targets[rt->id()];
        // An expired source means the entry was made for another texture object, so it is rebuilt
        // even if the size fits.
        if (t.fbo && t.width == w && t.height == h && !t.source.expired()) return &t;
        // Read before the fields change below. It silences the size error on later frames while
        // the camera keeps its unusable texture; a good size replaces the mark.
        const bool wasBroken = t.width == -1;
        destroy(t);
        t.source = rt;
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
            if (!wasBroken)
                log::error("GL renderer: render texture \"" + rt->name + "\" of " + std::to_string(w) + "x" +
                           std::to_string(h) + " cannot be drawn into");
            t.width = -1;
            return nullptr;
        }
        t.color = makeTargetTexture(w, h);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &t.fbo);
        // The new framebuffer stays bound on return, and render() binds the one it wants
        // afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete) {
            log::error("GL renderer: render texture \"" + rt->name + "\" could not be made a draw target");
            destroy(t);
            t.width = -1;
            return nullptr;
        }
        t.width = w, t.height = h;
        return &t;
    }

    // The GPU image of a texture, if any: a 2D texture's copy or a render texture's colour.
    bool drawable(const TexturePtr& t) const {
        // Makes the same tests as bindTexture(), so that a shader's "_On" flag is 1 just when a
        // real image is bound for it. A null texture fails both casts and gives false.
        if (auto* t2 = dynamic_cast<Texture2D*>(t.get()))
            return t2->width() > 0 && t2->height() > 0 && t2->data(0).size() == size_t(t2->width()) * size_t(t2->height());
        if (auto* rt = dynamic_cast<RenderTexture*>(t.get())) {
            auto it = targets.find(rt->id());
            return it != targets.end() && it->second.fbo && rt->id() != drawingInto;
        }
        return false;
    }

    static void destroy(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m.vao = m.vbo = m.ibo = 0;
    }

    static void destroy(GpuTexture& t) { glDeleteTextures(1, &t.id); }

    // Drops the GPU copies in a cache whose source is gone.
    template <class Map>
    static void pruneGone(Map& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.source.expired()) {
                destroy(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Runs at the start of a frame with the context current. Registered programs are not part of
    // this; they stay until the registry's version changes.
    void prune() {
        pruneGone(meshes);
        pruneGone(textures);
        pruneGone(targets);
    }

    // Returns an entry in every case, and an index count of 0 tells the caller there is nothing to
    // draw. A changed version refills the existing buffers instead of making new ones.
    GpuMesh* meshFor(const MeshPtr& mesh, FrameStats& stats) {
        auto it = meshes.find(mesh.get());
        // A stale entry at a reused address has an expired source.
        if (it != meshes.end() && it->second.source.lock() != mesh) {
            destroy(it->second);
            meshes.erase(it);
            it = meshes.end();
        }
        if (it != meshes.end() && it->second.version == mesh->version) return &it->second;
        GpuMesh& g = meshes[mesh.get()];
        g.source = mesh;
        // Recorded before the checks below, so a rejected mesh is logged once per version and not
        // on every draw.
        g.version = mesh->version;
        // Set to 0 first so that the early returns leave nothing drawable, even if an older
        // version of the mesh was uploaded before.
        g.indexCount = 0;
        ++stats.meshUploads;
        const Mesh& m = *mesh;
        size_t n = m.vertices.size();
        // Drops a trailing incomplete triangle: 7 indices count as 6.
        size_t count = m.triangles.size() / 3 * 3;
        for (size_t i = 0; i < count; ++i) {
            // One bad index rejects the whole mesh, since drawing it would make GL read beyond the
            // vertex buffer.
            if (m.triangles[i] >= n) {
                log::error("GL renderer: mesh \"" + m.name + "\": triangle index " + std::to_string(m.triangles[i]) +
                           " at " + std::to_string(i) + " is past its " + std::to_string(n) +
                           " vertices; not drawn");
                return &g;
            }
        }
        if (count == 0) return &g;
        std::vector<Vertex> vs(n);
        for (size_t i = 0; i < n; ++i) {
            Vertex& v = vs[i];
            Vec3 p = m.vertices[i];
            // Shorter attribute arrays are filled up per vertex: normals point up, texture
            // coordinates are 0 and colours white, which leaves the tint unchanged.
            Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
            Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0, 0);
            Color c = i < m.colors.size() ? m.colors[i] : Color(1, 1, 1, 1);
            v = {{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
        }
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        // The vertex array comes first because it records both the attribute pointers and the
        // index buffer bound below. It is unbound at the end so that a later index buffer binding
        // does not end up in this mesh.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vs.size() * sizeof(Vertex)), vs.data(), GL_STATIC_DRAW);
        setupVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * sizeof(uint32_t)), m.triangles.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        g.indexCount = GLsizei(count);
        return &g;
    }

    // `mips` has to say whether levels were really generated. A mipmap filter on a texture without
    // its levels makes it incomplete, and it then samples as black; so without levels trilinear
    // falls back to plain linear.
    static GLenum minFilter(FilterMode f, bool mips) {
        if (!mips) return f == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        switch (f) {
            case FilterMode::Point: return GL_NEAREST_MIPMAP_NEAREST;
            case FilterMode::Bilinear: return GL_LINEAR_MIPMAP_NEAREST;
            case FilterMode::Trilinear: return GL_LINEAR_MIPMAP_LINEAR;
        }
        return GL_LINEAR;
    }

    // Binds the texture to a unit (0 by default): the GPU copy of a 2D texture, white for none
    // or other kinds. True when a real texture was bound.
    bool bindTexture(const TexturePtr& t, FrameStats& stats, GLint unit = 0) {
        // Each way out makes unit 0 active again, because other code here binds textures without
        // choosing a unit first.
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        if (auto* rt = dynamic_cast<RenderTexture*>(t.get())) {
            // What its camera drew this frame; white while it is being drawn into (or never was).
            auto it = targets.find(rt->id());
            const bool ok = it != targets.end() && it->second.fbo && rt->id() != drawingInto;
            glBindTexture(GL_TEXTURE_2D, ok ? it->second.color : whiteTexture);
            glActiveTexture(GL_TEXTURE0);
            return ok;
        }
        auto* t2 = dynamic_cast<Texture2D*>(t.get());
        // The pixel count is checked because glTexImage2D reads width times height pixels from the
        // pointer, whatever the array holds.
        if (!t2 || t2->width() <= 0 || t2->height() <= 0 || t2->data(0).size() != size_t(t2->width()) * size_t(t2->height())) {
            glBindTexture(GL_TEXTURE_2D, whiteTexture);
            glActiveTexture(GL_TEXTURE0);
            return false;
        }
        GpuTexture& g = textures[t2->id()];
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        // A new entry has an empty source, which counts as expired, so the first bind uploads even
        // if the texture's version is 0.
        if (g.version != t2->version() || g.source.expired()) {
            g.source = t;
            g.version = t2->version();
            g.mipmaps = t2->hasMipmaps();
            ++stats.textureUploads;
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         t2->data(0).data());
            if (g.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
            g.paramsSet = false;
        }
        // Wrap and filter are compared on each bind, since they are plain fields that can change
        // without the version moving. Any wrap mode other than Clamp repeats.
        if (!g.paramsSet || g.wrap != t2->wrapMode || g.filter != t2->filterMode) {
            g.wrap = t2->wrapMode;
            g.filter = t2->filterMode;
            g.paramsSet = true;
            GLint wrap = g.wrap == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter(g.filter, g.mipmaps)));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
        }
        glActiveTexture(GL_TEXTURE0);
        return true;
    }

    // The registered program of a shader name, compiled on first use; none when there is no
    // such registration or it failed to build (logged once, the built-in program draws instead).
    CustomProgram* customFor(const std::string& name) {
        // Any change in the registry drops all programs, so edited sources take effect on the next
        // draw. Pointers returned earlier are invalid from then on.
        unsigned v = programRegistryVersion();
        if (v != customVersion) {
            for (auto& [k, c] : custom)
                if (c.base.id) glDeleteProgram(c.base.id);
            custom.clear();
            customVersion = v;
        }
        auto it = custom.find(name);
        if (it == custom.end()) {
            auto src = findProgram(name);
            // The entry is made before the result is known, so a failure is remembered under the
            // name too.
            CustomProgram& c = custom[name];
            if (!src) {
                c.failed = true;
            } else {
                std::string why;
                if (!c.build(*src, why)) {
                    c.failed = true;
                    log::error("GL renderer: program for shader \"" + name + "\" failed, drawing it lit: " + why);
                }
            }
            // Building leaves the new program current, while the caller goes on setting uniforms
            // of the built-in one.
            glUseProgram(program.id);
            it = custom.find(name);
        }
        return it->second.failed ? nullptr : &it->second;
    }

    // Material values (own, else the shader's default, else a global of that name) into a
    // registered program's uniforms.
    void bindCustom(CustomProgram& c, const Material& m, const Rendering& r, FrameStats& stats) {
        // The program must be current, as glUniform calls act on whichever one is. drawCustom()
        // sees to that.
        for (const CustomProgram::Uniform& u : c.uniforms) {
            const bool own = m.hasProperty(u.name);
            switch (u.kind) {
                case CustomProgram::Kind::Float:
                    // With neither an own value nor a global, the material is still asked, and its
                    // answer stands in as the default.
                    glUniform1f(u.location, own || !r.hasGlobal(u.name) ? m.getFloat(u.name) : r.globalFloat(u.name));
                    break;
                case CustomProgram::Kind::Vec4: {
                    // GLSL has one vec4 for both colours and vectors, so the material's data and
                    // the shader's declaration decide which to read. A property declared as a
                    // vector is read as one unless the material holds a colour under that name.
                    const Shader* sh = m.shader().get();
                    const ShaderProperty* d = sh ? sh->findProperty(u.name) : nullptr;
                    Vec4 v;
                    if (m.hasVector(u.name) || (d && d->type == ShaderPropertyType::Vector && !m.hasColor(u.name)))
                        v = m.getVector(u.name);
                    else if (own) {
                        Color cc = m.getColor(u.name);
                        v = {cc.r, cc.g, cc.b, cc.a};
                    } else {
                        Color cc = r.globalColor(u.name);
                        v = r.globalVector(u.name);
                        // Globals carry no type here: a global colour with any channel other than
                        // 0 wins, and an all-zero one gives way to the vector.
                        if (cc.r != 0 || cc.g != 0 || cc.b != 0 || cc.a != 0) v = {cc.r, cc.g, cc.b, cc.a};
                    }
                    glUniform4f(u.location, v.x, v.y, v.z, v.w);
                    break;
                }
                case CustomProgram::Kind::Sampler: {
                    TexturePtr t = m.getTexture(u.name);
                    // The global steps in when the material lacks the property altogether. A
                    // material that has it but with no texture gets white instead.
                    if (!t && !own) t = r.globalTexture(u.name);
                    bindTexture(t, stats, u.unit);
                    break;
                }
                case CustomProgram::Kind::TextureST: {
                    Vec2 sc = m.getTextureScale(u.name), of = m.getTextureOffset(u.name);
                    glUniform4f(u.location, sc.x, sc.y, of.x, of.y);
                    break;
                }
                case CustomProgram::Kind::TextureOn: {
                    // Picks the texture the same way as the sampler case, so the flag speaks about
                    // the image that is really bound.
                    TexturePtr t = m.getTexture(u.name);
                    if (!t && !own) t = r.globalTexture(u.name);
                    glUniform1f(u.location, drawable(t) ? 1.f : 0.f);
                    break;
                }
            }
        }
    }

    // The cookie layer holding a texture's current image, uploading it when needed; -1 when
    // more distinct cookies are in play this frame than there are layers.
    int cookieLayer(const Texture2D& t) {
        // Looks first for the layer that already holds this texture, then for one no light has
        // used this frame. With eight different cookies in use, a ninth gets -1 and its light
        // shines without a cookie. The caller must have checked that the pixel data matches the
        // size, because the copy below indexes it unchecked.
        if (!cookieArray) return -1;
        int slot = -1;
        // Searching all layers by id first avoids a second copy of a cookie that several lights
        // share.
        for (int i = 0; i < kCookieLayers; ++i)
            if (cookieLayers[size_t(i)].id == t.id()) slot = i;
        if (slot < 0)
            for (int i = 0; i < kCookieLayers && slot < 0; ++i)
                if (cookieLayers[size_t(i)].frame != frameNumber) slot = i;
        if (slot < 0) return -1;
        CookieLayer& c = cookieLayers[size_t(slot)];
        if (c.id != t.id() || c.version != t.version()) {
            // Multiplying before dividing keeps the integer mapping exact and below the source
            // size: in an image 100 wide, column 128 of 256 reads column 50, and column 255 reads
            // 99.
            c.id = t.id(), c.version = t.version();
            // Nearest resample to the layer size.
            std::vector<Color32> px(size_t(kCookieSize) * kCookieSize);
            const auto& src = t.data(0);
            for (int y = 0; y < kCookieSize; ++y)
                for (int x = 0; x < kCookieSize; ++x)
                    px[size_t(y) * kCookieSize + size_t(x)] =
                        src[size_t(y * t.height() / kCookieSize) * size_t(t.width()) + size_t(x * t.width() / kCookieSize)];
            // Uploads through the cookies' own unit, so the array does not disturb what is bound
            // on unit 0.
            glActiveTexture(GL_TEXTURE0 + kCookieTextureUnit);
            glBindTexture(GL_TEXTURE_2D_ARRAY, cookieArray);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, slot, kCookieSize, kCookieSize, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            px.data());
            glActiveTexture(GL_TEXTURE0);
        }
        // The stamp keeps the layer from being handed to another cookie later in the same frame,
        // while this light still refers to it.
        c.frame = frameNumber;
        return slot;
    }

    // Builds the frame's light list once for all cameras, so uploadLights() just has to choose
    // from it. Raising the frame number frees the cookie layers for reuse without forgetting their
    // images.
    void gatherLights(Rendering& r) {
        lights.clear();
        ++frameNumber;
        for (Light* l : r.lights()) {
            if (l->type == LightType::Area) continue;
            LightData d{};
            Color c = l->color * l->intensity;
            d.color = {c.r, c.g, c.b};
            d.mask = l->cullingMask;
            d.range = l->range;
            d.spot = {0, 0, 1, -2};
            d.directional = l->type == LightType::Directional;
            const Transform& t = l->transform();
            if (d.directional) {
                // The shader wants the direction towards the light, so the forward axis is
                // negated: a light shining straight down gives (0, 1, 0, 0).
                d.position = Vec4(-t.forward(), 0);
            } else {
                d.position = Vec4(t.position(), 1);
                // The angle is the full cone, so half of it goes into the cosine: 60 degrees gives
                // cos 30, about 0.866. The clamp to 179 keeps the half angle under 90.
                if (l->type == LightType::Spot)
                    d.spot = Vec4(t.forward(), std::cos(std::clamp(l->spotAngle, 0.f, 179.f) * 0.5f * kDeg2Rad));
            }
            // Cookies on spot lights span the cone; on directional lights they repeat every
            // cookie size over the world. Point lights would need a cube: drawn without.
            auto* cookie = dynamic_cast<Texture2D*>(l->cookie.get());
            const bool cookieOk = cookie && cookie->width() > 0 && cookie->height() > 0 &&
                                  cookie->data(0).size() == size_t(cookie->width()) * size_t(cookie->height());
            if (cookieOk && (l->type == LightType::Spot || d.directional)) {
                const int layer = cookieLayer(*cookie);
                if (layer >= 0) {
                    float k;
                    if (d.directional) {
                        // One over the size makes the image repeat once per cookie size: with size
                        // 4, moving 4 units along the light's right axis advances the coordinate
                        // by 1. A tiny, negative or infinite size counts as 1.
                        k = l->cookieSize > 1e-4f && std::isfinite(l->cookieSize) ? 1.f / l->cookieSize : 1.f;
                    } else {
                        // A point on the cone's edge lies tan(half) times its depth to the side,
                        // so this factor brings the edge to 1 times the depth: 1 for a 90 degree
                        // cone, about 1.73 for 60. The lower limit of 1 degree avoids dividing by
                        // zero.
                        const float half = std::clamp(l->spotAngle, 1.f, 179.f) * 0.5f * kDeg2Rad;
                        k = 1.f / std::tan(half);
                    }
                    d.cookieX = Vec4(t.right() * k, float(layer));
                    d.cookieY = Vec4(t.up() * k, d.directional ? 0.f : 1.f);
                }
            }
            lights.push_back(d);
        }
    }

    // Directional lights first (in enable order), then the nearest point and spot lights that reach.
    int uploadLights(int layer, const Bounds& b) { return uploadLights(layer, b, program); }
    // Writes to the given program's uniforms, which must be current. The choice is made per
    // object, by its layer and bounds, so two meshes in one scene can be lit by different lights.
    int uploadLights(int layer, const Bounds& b, const Program& program) {
        std::vector<const LightData*> chosen;
        std::vector<std::pair<float, const LightData*>> local;
        for (const LightData& l : lights) {
            if (!layerInMask(l.mask, layer)) continue;
            if (l.directional) {
                chosen.push_back(&l);
            } else {
                // Measures to the sphere around the box, so a large object is lit even when its
                // centre is out of range. With extents (1, 2, 2) the radius is 3: a light 10 away
                // counts as 7 and reaches with a range of 8. Inside the sphere the value is
                // negative.
                float d = distance(Vec3(l.position), b.center) - magnitude(b.extents);
                if (d <= l.range) local.emplace_back(d, &l);
            }
        }
        std::stable_sort(local.begin(), local.end(), [](auto& a, auto& c) { return a.first < c.first; });
        for (auto& [d, l] : local) chosen.push_back(l);
        // Directional lights are at the front, so the cut drops the farthest local lights first:
        // two directional and seven local ones lose the last local one.
        if (chosen.size() > size_t(kMaxLights)) chosen.resize(size_t(kMaxLights));
        Vec4 pos[kMaxLights]{}, spot[kMaxLights]{}, cookieX[kMaxLights]{}, cookieY[kMaxLights]{};
        Vec3 col[kMaxLights]{};
        float range[kMaxLights]{};
        for (size_t i = 0; i < chosen.size(); ++i) {
            pos[i] = chosen[i]->position;
            col[i] = chosen[i]->color;
            spot[i] = chosen[i]->spot;
            range[i] = chosen[i]->range;
            cookieX[i] = chosen[i]->cookieX;
            cookieY[i] = chosen[i]->cookieY;
        }
        // Unused slots are marked as having no cookie, since the 0 they start with would name the
        // first layer.
        for (size_t i = chosen.size(); i < size_t(kMaxLights); ++i) cookieX[i].w = -1;
        int n = int(chosen.size());
        glUniform1i(program.lightCount, n);
        glUniform4fv(program.lightPosition, kMaxLights, &pos[0].x);
        glUniform3fv(program.lightColor, kMaxLights, &col[0].x);
        glUniform4fv(program.lightSpot, kMaxLights, &spot[0].x);
        glUniform1fv(program.lightRange, kMaxLights, range);
        glUniform4fv(program.lightCookieX, kMaxLights, &cookieX[0].x);
        glUniform4fv(program.lightCookieY, kMaxLights, &cookieY[0].x);
        return n;
    }
};

namespace {

// Without a material the result is white with no texture, lit for meshes and a plain particle for
// particles. For particles a "_TintColor" goes before "_Color", and of the material's program
// kinds the additive one is kept.
MaterialState materialState(const Material* m, bool particle) {
    MaterialState s;
    s.kind = particle ? ProgramKind::Particle : ProgramKind::Lit;
    if (!m) return s;
    if (m->shader()) {
        ProgramKind k = programKindFor(m->shader()->name());
        // A particle renderer never lights its quads, whatever the material says.
        if (particle && (k == ProgramKind::Lit || k == ProgramKind::Unlit)) k = ProgramKind::Particle;
        s.kind = k;
    }
    // Materials whose shader lacks a tint read white rather than the clear default.
    if (particle && m->hasProperty("_TintColor"))
        s.color = m->getColor("_TintColor");
    else if (m->hasProperty("_Color"))
        s.color = m->getColor("_Color");
    s.textureRef = m->mainTexture();
    s.texture = s.textureRef.get();
    Vec2 sc = m->mainTextureScale(), of = m->mainTextureOffset();
    s.uvTransform = {sc.x, sc.y, of.x, of.y};
    return s;
}

struct Quad {
    Vec3 center;
    Vec3 right, up;  // half extents
    Color color;
    float key;       // distance for back-to-front order
};

}  // namespace

// ---- GlRenderer -----------------------------------------------------------------------------

GlRenderer::GlRenderer(GlContext& context) : context_(context), impl_(std::make_unique<Impl>()) {
    // Either early return leaves ok() false and the overlays unmade, so overlays() may be called
    // only when ok() is true.
    if (!context_.makeCurrent()) return;
    std::string why;
    if (!impl_->program.build(why)) {
        log::error("GL renderer: built-in program failed: " + why);
        return;
    }
    // Bound wherever there is no usable texture. Multiplying by white changes nothing, so the
    // shader needs no separate path for untextured materials.
    glGenTextures(1, &impl_->whiteTexture);
    glBindTexture(GL_TEXTURE_2D, impl_->whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and with this single level the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &impl_->cookieArray);
    glActiveTexture(GL_TEXTURE0 + kCookieTextureUnit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, impl_->cookieArray);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kCookieSize, kCookieSize, kCookieLayers, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating lets a directional light's cookie tile over the world.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glActiveTexture(GL_TEXTURE0);
    glGenVertexArrays(1, &impl_->particleVao);
    glGenBuffers(1, &impl_->particleVbo);
    glGenBuffers(1, &impl_->particleIbo);
    glBindVertexArray(impl_->particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->particleVbo);
    setupVertexLayout();
    // Bound while the vertex array is, which records it, so the particle code can refill the
    // indices after binding just the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->particleIbo);
    glBindVertexArray(0);
    impl_->overlays = std::make_unique<GlOverlays>();
    impl_->ok = true;
}

// The context is made current first because deleting GL objects needs it. The overlays go with
// impl_ after this body, while the context is still current. If it cannot be made current, the GL
// names are left undeleted here.
GlRenderer::~GlRenderer() {
    if (context_.makeCurrent()) impl_->release();
}

bool GlRenderer::ok() const { return impl_->ok; }
GlOverlays& GlRenderer::overlays() { return *impl_->overlays; }

size_t GlRenderer::cachedMeshes() const { return impl_->meshes.size(); }
size_t GlRenderer::cachedTextures() const { return impl_->textures.size(); }

Image GlRenderer::screenshot() { return context_.readPixels(true); }

bool GlRenderer::screenshot(const std::string& path) { return writePng(path, screenshot()); }

// Draws one frame. The counters are reset before the early return, so a frame that could not be
// drawn reports zeros and not the numbers of the last one.
void GlRenderer::render(World& world) {
    stats_ = {};
    if (!impl_->ok || !context_.makeCurrent()) return;
    Impl& I = *impl_;
    Rendering& rendering = world.rendering();
    const int W = context_.width(), H = context_.height();
    if (rendering.screenWidth() != W || rendering.screenHeight() != H) rendering.setScreenSize(W, H);

    I.prune();
    I.gatherLights(rendering);
    glEnable(GL_DEPTH_TEST);
    // Equal depth must pass: each material slot draws the whole mesh again, and a strict test
    // would reject every slot after the first.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // meshes come with either winding; depth sorts out closed shapes
    // glClear ignores the viewport but obeys the scissor box, which is what keeps one camera's
    // clear out of its neighbours' parts of the screen.
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(I.program.id);
    glUniform1i(I.program.mainTex, 0);
    glActiveTexture(GL_TEXTURE0 + kCookieTextureUnit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, I.cookieArray);
    glActiveTexture(GL_TEXTURE0);
    const Color amb = rendering.ambientLight;
    // Ambient light and fog distances hold for the whole frame, so the built-in program gets them
    // once. Fog mode and colour are set per item, as additive particles need another fog colour.
    glUniform3f(I.program.ambient, amb.r, amb.g, amb.b);
    const FogSettings& fog = rendering.fog;
    const int fogMode = !fog.enabled                         ? 0
                        : fog.mode == FogMode::Linear      ? 1
                        : fog.mode == FogMode::Exponential ? 2
                                                           : 3;
    glUniform3f(I.program.fogParams, fog.startDistance, fog.endDistance, fog.density);

    // Local lists, so that all cameras of the frame go through the same renderers and projectors.
    const std::vector<Renderer*> renderers = rendering.renderers();
    const std::vector<Projector*> projectors = rendering.projectors();

    // One camera into the bound framebuffer of tw x th pixels.
    auto drawCamera = [&](Camera* cam, int tw, int th, unsigned framebuffer) {
        PixelRect vp = viewportPixels(cam->rect, tw, th);
        if (vp.width <= 0 || vp.height <= 0) return;
        ++stats_.cameras;
        // One list per camera that draws. The reference below stays valid because no other list is
        // added until this camera is done.
        stats_.drawn.emplace_back();
        auto& drawn = stats_.drawn.back();
        glViewport(vp.x, vp.y, vp.width, vp.height);
        glScissor(vp.x, vp.y, vp.width, vp.height);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Clearing obeys the write masks, and a transparent item of the camera before may have
        // left depth writes off, so they have to be on before glClear.
        glDepthMask(GL_TRUE);
        switch (cam->clearFlags) {
            case CameraClearFlags::Skybox:  // no sky box drawn yet: its background colour stands in
            case CameraClearFlags::SolidColor: {
                Color c = cam->backgroundColor;
                glClearColor(c.r, c.g, c.b, c.a);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            }
            // Keeps the colours already there, so this camera draws on top of the earlier ones
            // whatever their depth.
            case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClearFlags::Nothing: break;
        }

        const Mat4 view = cam->worldToCameraMatrix();
        const Mat4 proj = cam->projectionMatrix();
        const Mat4 viewProj = proj * view;
        const Transform& ct = cam->transform();
        const Vec3 camPos = ct.position(), camFwd = ct.forward(), camRight = ct.right(), camUp = ct.up();
        glUniformMatrix4fv(I.program.view, 1, GL_FALSE, &view[0][0]);
        glUniformMatrix4fv(I.program.projection, 1, GL_FALSE, &proj[0][0]);

        std::vector<DrawItem> items;
        for (Renderer* r : renderers) {
            if (!layerInMask(cam->cullingMask, r->gameObject().layer())) continue;
            bool particle = false;
            if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
                MeshPtr m = mr->mesh();
                // Dropping empty renderers here lets the drawing code below use their mesh,
                // particle system or emitter without checking for null.
                if (!m || m->triangles.empty()) continue;
            } else if (auto* pr = dynamic_cast<ParticleSystemRenderer*>(r)) {
                auto* ps = pr->getComponent<ParticleSystem>();
                if (!ps || ps->particleCount() == 0) continue;
                particle = true;
            } else if (dynamic_cast<ParticleRenderer*>(r)) {
                auto* pe = r->getComponent<ParticleEmitter>();
                if (!pe || pe->particleCount() == 0) continue;
                particle = true;
            } else {
                continue;  // skinned meshes, trails, lines: not drawn yet
            }
            Bounds b = r->bounds();
            if (!boxInClipVolume(viewProj, b.center, b.extents)) continue;
            // Parallel projection sorts by depth along the view, perspective by straight distance.
            // An object 5 ahead and 12 to the side counts as 5 in the first case and 13 in the
            // second.
            float dist = cam->orthographic ? dot(b.center - camPos, camFwd) : distance(b.center, camPos);
            const auto& mats = r->sharedMaterials();
            // A renderer with no materials at all still gets one slot and draws with the default
            // look, unlike one whose slot is there but empty.
            size_t slots = std::max<size_t>(1, mats.size());
            for (size_t s = 0; s < slots; ++s) {
                const Material* m = s < mats.size() ? mats[s].get() : nullptr;
                if (s < mats.size() && !m) continue;  // an empty slot draws nothing
                DrawItem it;
                it.queue = m ? m->renderQueue() : (particle ? renderQueue::Transparent : renderQueue::Geometry);
                it.sortingLayer = r->sortingLayerID;
                it.sortingOrder = r->sortingOrder;
                it.distance = dist;
                // The position in the list before sorting, which keeps equal items in renderer and
                // slot order.
                it.sequence = items.size();
                it.renderer = r;
                it.slot = s;
                items.push_back(it);
            }
        }
        sortDrawItems(items);

        // A mesh through a registered program, with every matrix, light and fog value the
        // built-in one gets plus the material's own values by name.
        auto drawCustom = [&](CustomProgram& cp, MeshRenderer& mr, const Material& mat, const MaterialState& ms,
                              const Mat4* projector) -> bool {
            // Sets everything anew on each call, because uniforms belong to a program and the
            // built-in one's values do not carry over. Returns false when the mesh has nothing to
            // draw, and then the program has not been switched.
            GpuMesh* g = I.meshFor(mr.mesh(), stats_);
            if (!g || g->indexCount == 0) return false;
            const Program& P = cp.base;
            glUseProgram(P.id);
            Mat4 model = mr.transform().localToWorldMatrix();
            // The inverse transpose keeps normals at right angles to a surface that is scaled
            // unevenly: scaling x by 2 scales the normal's x by 0.5. The shader normalises the
            // length.
            glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix4fv(P.model, 1, GL_FALSE, &model[0][0]);
            glUniformMatrix4fv(P.view, 1, GL_FALSE, &view[0][0]);
            glUniformMatrix4fv(P.projection, 1, GL_FALSE, &proj[0][0]);
            glUniformMatrix3fv(P.normalMatrix, 1, GL_FALSE, &nm[0][0]);
            glUniform4f(P.uvTransform, ms.uvTransform.x, ms.uvTransform.y, ms.uvTransform.z, ms.uvTransform.w);
            glUniform4f(P.color, ms.color.r, ms.color.g, ms.color.b, ms.color.a);
            glUniform3f(P.ambient, amb.r, amb.g, amb.b);
            glUniform1i(P.fogMode, fogMode);
            glUniform4f(P.fogColor, fog.color.r, fog.color.g, fog.color.b, fog.color.a);
            glUniform3f(P.fogParams, fog.startDistance, fog.endDistance, fog.density);
            glUniform3f(cp.cameraPos, camPos.x, camPos.y, camPos.z);
            glUniform1f(cp.linear, rendering.linearColorSpace ? 1.f : 0.f);
            glUniform1f(cp.time, float(world.time.time));
            glUniform4f(cp.viewport, float(vp.x), float(vp.y), float(vp.width), float(vp.height));
            if (projector) glUniformMatrix4fv(cp.projector, 1, GL_FALSE, &(*projector)[0][0]);
            I.uploadLights(mr.gameObject().layer(), mr.bounds(), P);
            I.bindCustom(cp, mat, rendering, stats_);
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
            glBindVertexArray(0);
            // The item loop writes uniforms of the built-in program next and expects it to be
            // current.
            glUseProgram(I.program.id);
            ++stats_.drawCalls;
            return true;
        };

        // Projectors lay their material over the opaque meshes in their frustum, added onto
        // what is there ("Multiply" in the shader name multiplies instead).
        std::vector<MeshRenderer*> opaqueMeshes;
        // Makes the projectors run once per camera: before the first transparent item, or after
        // the loop when there is none. By then `opaqueMeshes` holds all the meshes they can fall
        // on.
        bool projected = false;
        auto drawProjectors = [&] {
            projected = true;
            for (Projector* pj : projectors) {
                const Material* pm = pj->material.get();
                if (!pm || !pm->shader()) continue;
                CustomProgram* cp = I.customFor(pm->shader()->name());
                // The built-in program has no projector matrix, so a projector whose shader has no
                // registered program is left out.
                if (!cp) continue;
                const Mat4 pvp = pj->viewProjectionMatrix();
                const bool multiply = pm->shader()->name().find("Multiply") != std::string::npos;
                glEnable(GL_BLEND);
                if (multiply)
                    glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
                else
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                // The receivers are in the depth buffer already, and the projected layer adds
                // colour without changing it.
                glDepthMask(GL_FALSE);
                glEnable(GL_POLYGON_OFFSET_FILL);
                // Pulls the second drawing slightly towards the viewer, so it passes the depth
                // test against the same surface even if another program rounds the positions
                // differently.
                glPolygonOffset(-1, -1);
                const MaterialState ms = materialState(pm, false);
                int receivers = 0;
                for (MeshRenderer* mr : opaqueMeshes) {
                    // A set bit here excludes the layer, the reverse of a camera's culling mask.
                    if (layerInMask(pj->ignoreLayers, mr->gameObject().layer())) continue;
                    const Bounds b = mr->bounds();
                    // Tests against the projector's own volume; these meshes have already passed
                    // the camera's.
                    if (!boxInClipVolume(pvp, b.center, b.extents)) continue;
                    if (drawCustom(*cp, *mr, *pm, ms, &pvp)) ++receivers;
                }
                // Blending and depth writes stay changed here, because the item loop sets both
                // before each of its draws.
                glDisable(GL_POLYGON_OFFSET_FILL);
                stats_.projected += receivers;
            }
        };

        for (const DrawItem& it : items) {
            // Sorting by queue puts all items below the transparent queue first, so every opaque
            // mesh of this camera has been drawn at this point.
            if (!projected && it.queue >= renderQueue::Transparent) drawProjectors();
            Renderer* r = it.renderer;
            const auto& mats = r->sharedMaterials();
            const Material* mat = it.slot < mats.size() ? mats[it.slot].get() : nullptr;
            auto* mr = dynamic_cast<MeshRenderer*>(r);
            MaterialState ms = materialState(mat, mr == nullptr);
            // Particles blend even if their material has an opaque queue. Culling let in mesh and
            // particle renderers only, so no mesh renderer means particles.
            bool blended = it.queue >= renderQueue::Transparent || !mr;
            if (blended) {
                glEnable(GL_BLEND);
                if (ms.kind == ProgramKind::ParticleAdditive)
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                else
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                // Depth is still tested, so opaque objects hide transparent ones, but transparent
                // surfaces do not cut holes in those drawn after them. The separate alpha factors
                // add up coverage: 0.5 over 0.5 gives 0.75, while additive drawing leaves the
                // target's alpha as it is.
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            glUniform4f(I.program.color, ms.color.r, ms.color.g, ms.color.b, ms.color.a);
            glUniform4f(I.program.uvTransform, ms.uvTransform.x, ms.uvTransform.y, ms.uvTransform.z, ms.uvTransform.w);
            glUniform1i(I.program.lit, ms.kind == ProgramKind::Lit ? 1 : 0);
            // Meshes tint by their vertex colours when they carry one per vertex (batched screen
            // widgets, trails); particles always do.
            const MeshPtr itemMesh = mr ? mr->mesh() : nullptr;
            const bool vertexColors = !mr || (itemMesh && itemMesh->colors.size() == itemMesh->vertices.size());
            glUniform1i(I.program.vertexColor, vertexColors ? 1 : 0);
            glUniform1i(I.program.fogMode, fogMode);
            // Additive quads fade to nothing in fog rather than to the fog colour.
            Color fc = ms.kind == ProgramKind::ParticleAdditive ? Color(0, 0, 0, 0) : fog.color;
            glUniform4f(I.program.fogColor, fc.r, fc.g, fc.b, fc.a);
            I.bindTexture(ms.textureRef, stats_);

            CustomProgram* cp = mr && mat && mat->shader() ? I.customFor(mat->shader()->name()) : nullptr;
            if (cp) {
                if (drawCustom(*cp, *mr, *mat, ms, nullptr)) {
                    drawn.push_back(r);
                    // Blended meshes are left out, because they write no depth for a projector's
                    // layer to lie on.
                    if (!blended) opaqueMeshes.push_back(mr);
                }
                // A registered program replaces the built-in one even when the mesh had nothing to
                // draw.
                continue;
            }
            if (mr) {
                MeshPtr mesh = mr->mesh();
                GpuMesh* g = I.meshFor(mesh, stats_);
                if (!g || g->indexCount == 0) continue;
                Mat4 model = r->transform().localToWorldMatrix();
                glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
                glUniformMatrix4fv(I.program.model, 1, GL_FALSE, &model[0][0]);
                glUniformMatrix3fv(I.program.normalMatrix, 1, GL_FALSE, &nm[0][0]);
                // Skipped for other kinds, since the shader reads the lights only when u_lit is
                // set.
                if (ms.kind == ProgramKind::Lit) I.uploadLights(r->gameObject().layer(), r->bounds());
                glBindVertexArray(g->vao);
                glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
                glBindVertexArray(0);
                ++stats_.drawCalls;
                drawn.push_back(r);
                if (!blended) opaqueMeshes.push_back(mr);
                continue;
            }

            // Particles: camera-facing quads built in world space, far ones first.
            std::vector<Quad> quads;
            ParticleRenderMode mode = ParticleRenderMode::Billboard;
            auto addQuad = [&](const Vec3& pos, float size, float rotation, const Color& c) {
                Vec3 right = camRight, up = camUp;
                if (mode == ParticleRenderMode::HorizontalBillboard) {
                    right = vec::right, up = vec::forward;
                } else if (mode == ParticleRenderMode::VerticalBillboard) {
                    // Upright quads turn about the vertical axis only, so the camera's right axis
                    // is laid flat first. If nothing is left of it, as with a camera rolled on its
                    // side, the world's right axis is used.
                    Vec3 flat = normalize(projectOnPlane(camRight, vec::up));
                    right = flat == Vec3(0) ? vec::right : flat;
                    up = vec::up;
                }
                // Turns both axes in the quad's plane and scales them to half the size. At 90
                // degrees right becomes up and up becomes minus right; a size of 2 gives half
                // extents of length 1.
                float a = rotation * kDeg2Rad, cs = std::cos(a), sn = std::sin(a), h = size * 0.5f;
                Quad q{pos, (right * cs + up * sn) * h, (up * cs - right * sn) * h, c, dot(pos - camPos, camFwd)};
                quads.push_back(q);
            };
            if (auto* pr = dynamic_cast<ParticleSystemRenderer*>(r)) {
                auto* ps = pr->getComponent<ParticleSystem>();
                mode = pr->renderMode;
                // Local particles follow their system, so their positions go through its
                // transform; others are in world space already. The size is used as it is in both
                // cases.
                bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
                const Transform& t = ps->transform();
                for (const Particle& p : ps->particles())
                    addQuad(local ? t.transformPoint(p.position) : p.position, ps->drawnSize(p), p.rotation,
                            ps->drawnColor(p));
            } else {
                auto* pe = r->getComponent<ParticleEmitter>();
                // The cast holds because culling admitted no other renderer type that gets this
                // far.
                mode = static_cast<ParticleRenderer*>(r)->particleRenderMode;
                const Transform& t = pe->transform();
                for (const LegacyParticle& p : pe->particles())
                    addQuad(pe->useWorldSpace ? p.position : t.transformPoint(p.position), p.size, p.rotation, p.color);
            }
            // Orders the quads within this one renderer by depth along the view. Separate systems
            // are ordered as whole items, so their quads do not interleave.
            std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.key > b.key; });
            auto& vs = I.scratchVertices;
            auto& is = I.scratchIndices;
            vs.clear();
            is.clear();
            static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const Quad& q : quads) {
                auto base = uint32_t(vs.size());
                for (auto& c : corners) {
                    Vec3 p = q.center + q.right * c[0] + q.up * c[1];
                    vs.push_back({{p.x, p.y, p.z}, {-camFwd.x, -camFwd.y, -camFwd.z}, {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f},
                                  {q.color.r, q.color.g, q.color.b, q.color.a}});
                }
                // Two triangles share the diagonal from corner 0 to corner 2. The second quad
                // starts at vertex 4 and gives 4, 5, 6 and 4, 6, 7.
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) is.push_back(base + k);
            }
            // The quads are built in world space, so the model matrix must not move them again,
            // and the mesh drawn before may have left its own.
            Mat4 identity(1);
            glm::mat3 nm(1);
            glUniformMatrix4fv(I.program.model, 1, GL_FALSE, &identity[0][0]);
            glUniformMatrix3fv(I.program.normalMatrix, 1, GL_FALSE, &nm[0][0]);
            glBindVertexArray(I.particleVao);
            // The vertex buffer binding is not part of the vertex array and has to be made again,
            // while the index buffer comes with it.
            glBindBuffer(GL_ARRAY_BUFFER, I.particleVbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vs.size() * sizeof(Vertex)), vs.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(is.size() * sizeof(uint32_t)), is.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, GLsizei(is.size()), GL_UNSIGNED_INT, nullptr);
            glBindVertexArray(0);
            ++stats_.drawCalls;
            stats_.particles += int(quads.size());
            drawn.push_back(r);
        }
        if (!projected) drawProjectors();
        I.overlays->afterCamera(world, *cam, viewProj, vp, framebuffer);
        // The overlays draw with programs of their own, and the next camera sets its view and
        // projection on the current program.
        glUseProgram(I.program.id);
    };

    const std::vector<Camera*> cameras = rendering.cameras();
    // Cameras with a target texture first, so the screen's materials sample this frame's image.
    for (Camera* cam : cameras) {
        if (!cam->targetTexture) continue;
        GpuTarget* t = I.targetFor(cam->targetTexture);
        if (!t) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        // While this is set, materials showing this texture get white, because sampling the image
        // being drawn into is undefined. A camera that samples a target drawn later in this loop
        // sees last frame's image, or white if there is none yet.
        I.drawingInto = cam->targetTexture->id();
        drawCamera(cam, t->width, t->height, t->fbo);
        I.drawingInto = 0;
        ++stats_.textureCameras;
    }
    context_.bindFramebuffer();
    for (Camera* cam : cameras)
        if (!cam->targetTexture) drawCamera(cam, W, H, context_.framebuffer());
    // Runs once after the last camera, so the GUI lies over the whole screen and not under a later
    // camera's picture.
    I.overlays->afterCameras(world, W, H, context_.framebuffer());
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Left on, the last camera's scissor box would also clip clears and draws made outside this
    // renderer.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, W, H);
    // Asked once per frame, as checking after each call would be slow. The error can stem from any
    // GL call since the last check, including the overlays'.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) log::error("GL renderer: GL error " + std::to_string(unsigned(err)) + " during the frame");
}

}  // namespace pf::gl
