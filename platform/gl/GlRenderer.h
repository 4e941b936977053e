#pragma once
// Draws a World's rendering data through OpenGL ES 3.0 into a GlContext's framebuffer:
// cameras in depth order with their viewports, clear modes and culling masks; opaque queues
// then transparent ones (render queue >= 3000) back to front; mesh renderers with a lit
// material; fog; particles as camera-facing quads. The data layer stays the source of truth:
// GPU copies of meshes and textures are rebuilt when their version counters move.
//
// Camera space is the engine's (+Z forward); the only Z flip is inside the projection
// (Camera::projectionMatrix is the left-handed one), so view matrices pass through unchanged.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Png.h"

namespace pf {
class World;
class Renderer;
class Camera;
}  // namespace pf

namespace pf::gl {

class GlContext;
class GlOverlays;

// ---- pure pieces (no GL needed) -----------------------------------------------------------

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;  // bottom-left origin
    bool operator==(const PixelRect&) const = default;
};
// A normalised viewport (clamped to the unit square first) on a target of w x h pixels; edges
// round to the nearest pixel so neighbouring viewports share their border exactly.
PixelRect viewportPixels(const Rect& normalised, int width, int height);

// Whether a camera (or light) mask includes an object's layer; layers outside 0..31 never match.
bool layerInMask(uint32_t mask, int layer);

// One thing to draw for a camera: a renderer with one of its materials.
struct DrawItem {
    int queue = 2000;
    int sortingLayer = 0;
    int sortingOrder = 0;
    float distance = 0;  // from the camera, for sorting
    size_t sequence = 0; // submission order, the last tie-break
    Renderer* renderer = nullptr;
    size_t slot = 0;     // material slot
};
// Queue order first. Opaque queues (< 3000) draw near to far; transparent ones by sorting
// layer and order, then far to near. Ties keep submission order.
void sortDrawItems(std::vector<DrawItem>& items);

// Which built-in program draws a shader name: unknown names get the lit one.
enum class ProgramKind { Lit, Unlit, Particle, ParticleAdditive };
ProgramKind programKindFor(std::string_view shaderName);

// ---- the renderer -------------------------------------------------------------------------

class GlRenderer {
public:
    // Compiles its programs in the context; check ok() before use (failures are logged).
    explicit GlRenderer(GlContext& context);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool ok() const;

    // Draws every enabled camera of the world: those with a target texture first, each into
    // its texture (which materials then sample), then the others into the context's
    // framebuffer, whose size becomes the world's screen size. Between each camera's opaque and
    // transparent queues, projectors lay their material over the opaque meshes they reach, and
    // spot and directional lights shine through their cookies.
    void render(World& world);
    // The framebuffer as RGBA8 (top-down); writes a PNG when a path is given.
    Image screenshot();
    bool screenshot(const std::string& pngPath);

    struct FrameStats {
        int cameras = 0;
        int drawCalls = 0;
        int particles = 0;
        int meshUploads = 0;
        int textureUploads = 0;
        int textureCameras = 0;  // cameras drawn into a render texture
        int projected = 0;       // projector passes drawn (one per mesh a projector reached)
        // Per camera, the renderers drawn in draw order (repeated for extra material slots).
        std::vector<std::vector<const Renderer*>> drawn;
    };
    const FrameStats& lastFrame() const { return stats_; }
    // Trails, text meshes, screen effects and the GUI (platform/gl/GlGui.h).
    GlOverlays& overlays();
    // GPU copies currently cached.
    size_t cachedMeshes() const;
    size_t cachedTextures() const;

private:
    struct Impl;
    GlContext& context_;
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
};

}  // namespace pf::gl
