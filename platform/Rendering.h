#pragma once
// Everything components set for drawing, stored as readable data: the shader registry and
// material / texture / mesh libraries, global shader values, fog, ambient light, quality,
// screen size, the cameras and renderers in play, the GUI recorder.
//
// World calls endFrame() after the GUI phase each frame. In it, in this order: particle
// systems, older particle emitters and trails advance by the frame's scaled time; then every
// enabled renderer's "visible last frame" flag is refreshed (by the hook when set, else by a
// CPU frustum test against every enabled camera's culling mask); then the GUI commands of the
// frame become the "last frame" list.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Gui.h"
#include "platform/Material.h"
#include "platform/Mesh.h"
#include "platform/Ref.h"
#include "platform/Texture.h"

namespace pf {

class World;
class Component;
class Camera;
class Renderer;
class Light;
class Projector;
class GuiElement;

enum class FogMode { Linear, Exponential, ExponentialSquared };
template <>
inline constexpr std::array enumNames<FogMode> = {"Linear", "Exponential", "ExponentialSquared"};

struct FogSettings {
    bool enabled = false;
    Color color{0.5f, 0.5f, 0.5f, 1.f};
    float density = 0.01f;
    FogMode mode = FogMode::ExponentialSquared;
    float startDistance = 0;  // linear mode
    float endDistance = 300;
};

class Rendering {
public:
    explicit Rendering(World& w);
    ~Rendering();
    Rendering(const Rendering&) = delete;
    Rendering& operator=(const Rendering&) = delete;

    void endFrame();

    // ---- shaders ----
    // Registers (or replaces the declaration of) a shader; returns it.
    ShaderPtr registerShader(std::string name, std::vector<ShaderProperty> properties = {},
                             int renderQueue = renderQueue::Geometry);
    // None, and a warning naming the shader, when it was never registered.
    ShaderPtr findShader(std::string_view name) const;
    bool hasShader(std::string_view name) const;
    std::vector<std::string> shaderNames() const;

    // ---- libraries: what scene files and templates reference by name ----
    // A new material of the named shader, kept in the library under its name. An unknown
    // shader logs an error and the material is made without one.
    MaterialPtr createMaterial(std::string name, std::string_view shaderName);
    void addMaterial(MaterialPtr m);  // by m->name, replacing one of that name
    MaterialPtr findMaterial(std::string_view name) const;  // none if absent (no log)
    void addTexture(std::string name, TexturePtr t);  // also sets t->name when empty
    TexturePtr findTexture(std::string_view name) const;
    void addMesh(MeshPtr m);  // by m->name
    MeshPtr findMesh(std::string_view name) const;

    // Reads {"shaders": [...], "textures": [...], "materials": [...]} into the libraries.
    //   shader:   {"name", "queue"?, "lod"?, "properties": {"_Color": [r,g,b,a] | number |
    //              {"texture": "name"} | {"vector": [x,y,z,w]} | {"range": [v, min, max]}}}
    //   texture:  {"name", "width", "height", "color"?: [r,g,b,a], "wrap"?: "Repeat"|"Clamp"}
    //   material: {"name", "shader", "queue"?, "values": {same forms as shader properties},
    //              "offsets"?: {"_MainTex": [x, y]}, "scales"?: {"_MainTex": [x, y]}}
    // Errors name the entry and are logged; good entries are still taken. Returns the count
    // of entries that failed.
    int loadLibrary(const Json& j, std::string_view source = "library");

    // ---- global shader values (read by every material's shader) ----
    void setGlobalFloat(std::string_view name, float v);
    void setGlobalColor(std::string_view name, const Color& c);
    void setGlobalVector(std::string_view name, const Vec4& v);
    void setGlobalTexture(std::string_view name, TexturePtr t);
    float globalFloat(std::string_view name) const;     // 0 unless set
    Color globalColor(std::string_view name) const;     // clear unless set
    Vec4 globalVector(std::string_view name) const;     // zero unless set
    TexturePtr globalTexture(std::string_view name) const;
    bool hasGlobal(std::string_view name) const;
    // Shaders above this level of detail are not used (when the shader has no own maximum).
    int globalMaximumLOD = 0x7fffffff;

    // ---- scene-wide settings ----
    FogSettings fog;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.f};
    // The renderer's colour space; shaders told through globals by the game.
    bool linearColorSpace = false;

    // Quality levels 0..5 ("Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic").
    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level);  // clamped to 0..5
    void increaseQualityLevel() { setQualityLevel(quality_ + 1); }
    void decreaseQualityLevel() { setQualityLevel(quality_ - 1); }
    static const std::vector<std::string>& qualityNames();

    // Screen size in pixels (the window, or the headless surface); kept by Input.
    int screenWidth() const;
    int screenHeight() const;
    void setScreenSize(int width, int height);  // non-positive sizes are logged and ignored

    // ---- what is in play ----
    // Enabled cameras on active objects sorted by depth (ties: enable order).
    std::vector<Camera*> cameras() const;
    Camera* mainCamera() const;
    std::vector<Renderer*> renderers() const;  // enabled, on active objects
    std::vector<Light*> lights() const;
    std::vector<Projector*> projectors() const;  // enabled, on active objects, in enable order
    std::vector<GuiElement*> guiElements() const;
    // The screen-space element under a pointer position with the highest depth (z), or none.
    GuiElement* guiElementAt(const Vec2& screenPoint) const;

    // Decides whether a renderer counts as visible this frame (the GL renderer installs one
    // that reports what it drew). Without a hook the CPU frustum test decides.
    std::function<bool(Renderer&)> visibilityHook;

    GuiState& gui() { return gui_; }
    const GuiState& gui() const { return gui_; }

    // Frames ended so far.
    uint64_t frameCount() const { return frames_; }

    // ---- registration (components call these from onEnable / onDisable) ----
    void add(Camera& c);
    void remove(Camera& c);
    void add(Renderer& r);
    void remove(Renderer& r);
    void add(Light& l);
    void remove(Light& l);
    void add(Projector& p);
    void remove(Projector& p);
    void add(GuiElement& g);
    void remove(GuiElement& g);
    // Particle systems, emitters and trails advanced in endFrame.
    void addSimulated(Component& c);
    void removeSimulated(Component& c);

    World& world() const { return world_; }

private:
    template <class T>
    static std::vector<T*> live(const std::vector<Ref<Component>>& list);
    void advanceSimulated();
    void updateVisibility();

    World& world_;
    std::map<std::string, ShaderPtr, std::less<>> shaders_;
    std::map<std::string, MaterialPtr, std::less<>> materials_;
    std::map<std::string, TexturePtr, std::less<>> textures_;
    std::map<std::string, MeshPtr, std::less<>> meshes_;
    std::map<std::string, float, std::less<>> globalFloats_;
    std::map<std::string, Color, std::less<>> globalColors_;
    std::map<std::string, Vec4, std::less<>> globalVectors_;
    std::map<std::string, TexturePtr, std::less<>> globalTextures_;
    int quality_ = 3;
    std::vector<Ref<Component>> cameras_, renderers_, lights_, projectors_, guiElements_, simulated_;
    GuiState gui_;
    uint64_t frames_ = 0;
};

}  // namespace pf
