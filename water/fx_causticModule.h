#pragma once
// Caustic light under the water, from a fixed pool of downward spot lights whose cookie is the
// current frame of a looping caustic animation. The pool is laid out on a grid around the
// followed object (the module's tracked object, or the main camera): lights that fall far
// behind move onto free grid cells near it instead of new lights being made.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"
#include "platform/Math.h"
#include "platform/Scenes.h"
#include "platform/Texture.h"
#include "water/WaterTypes.h"

namespace water {

class UndaraModule;
class fx_causticObject;

class fx_causticModule : public pf::Component {
public:
    // ---- configuration ----
    bool enableCaustics = true;
    pf::Color causticTint{1, 1, 1, 1};
    float causticRange = 50;                   // radius of the grid around the followed object
    pf::Ref<pf::GameObject> sceneLightObject;  // the sun
    pf::TemplateRef causticObject;             // one caustic light
    uint32_t useTheseLayers = 0xffffffffu;     // layers the lights shine on
    int causticFPS = 32;                       // animation frames and light updates per second
    float animationSpeed = 1;                  // kept in 0.001..3 while running; 0 or less stops the frames
    std::vector<pf::TexturePtr> causticFrames;
    bool manualUpdate = false;                 // one more layout on the next update
    int maxCausticEffects = 30;                // pool size (the module's causticObjectNum at start)
    float step = 40;                           // grid spacing (recomputed)

    // ---- state ----
    pf::TexturePtr useTex;                     // the current frame
    int frameIndex = 0;
    bool useCaustics = false;
    pf::Ref<pf::GameObject> followObject;
    std::vector<pf::Ref<pf::GameObject>> causticObjects;
    std::vector<pf::Ref<fx_causticObject>> causticObjectsFX;
    bool hasStarted = false;
    pf::Vec3 savedPosition{0, 0, 0};
    int gridX = 0, gridZ = 0;                  // grid cursors of the last layout
    float stagger = 0;
    // The class's stagger counter in a world.
    static int& staggerOffset(pf::World& w) { return w.shared<StaggerCounter<fx_causticModule>>().offset; }

    // Parked height of new lights until their first update puts them under the surface.
    static constexpr float kParkedHeight = -500.f;
    // The followed object moves this far before the grid is laid out again.
    static constexpr float kRelayoutDistance = 3.f;

    void CausticEffectUpdate();
    void SetGridSpace();

    UndaraModule* module() const;
    // Lights placed by the last layouts (tests and the debug view read them).
    int layoutMoves() const { return layoutMoves_; }

    void onEnable() override;
    void start() override;
    void onDisable() override;

    static void describe(pf::ClassBuilder<fx_causticModule>& c);

private:
    void schedule();
    float period();

    pf::Ref<UndaraModule> module_;
    bool layoutRequested_ = false;
    bool warnedFps_ = false;
    int layoutMoves_ = 0;
};

}  // namespace water
