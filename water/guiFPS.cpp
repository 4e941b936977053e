/*
 * Draws a demo overlay and lets two keys change the water's tier and look. The module and surface
 * are looked up once on waking, and their current settings then seed the key counters. Each update
 * averages the frame rate, refreshes the label strings and handles the keys, while the GUI pass
 * only draws the strings left by the update. Either object may be absent, so each use checks its
 * reference first.
 */
#include "water/guiFPS.h"

#include <cmath>

#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/UndaraObject.h"
#include "water/WaterTypes.h"

namespace water {

namespace {
// The five looks key "2" cycles through: (file, preset) of the built-in store.
struct Look {
    int file, preset;
    const char* label;
};
constexpr Look kLooks[] = {
    {1, 0, "clear blue"}, {1, 1, "deep dark wave"}, {1, 3, "caribbean blue"}, {0, 6, "thick mud"}, {0, 7, "swimming pool"}};
// Bounds both the label lookup and the key "2" wrap, so it must match the number of rows in
// kLooks.
constexpr int kLookCount = 5;
// Must not exceed the number of labels in tierLabel, which uses it as its index bound.
constexpr int kTiersCycled = 4;
}  // namespace

const char* guiFPS::tierLabel(int tier) {
    static constexpr const char* labels[] = {"Kiln (dx9)", "Kiln (dx11)", "Kiln Pro (dx9)", "Kiln Pro (dx11)"};
    return tier >= 0 && tier < kTiersCycled ? labels[tier] : nullptr;
}

const char* guiFPS::presetLabel(int choice) {
    return choice >= 0 && choice < kLookCount ? kLooks[choice].label : kLooks[0].label;
}

void guiFPS::awake() {
    if (pf::GameObject* o = world().find(kModuleObjectName)) moduleObject = o->getComponent<UndaraModule>();
    if (pf::GameObject* o = world().find(kSurfaceObjectName)) oceanObject = o->getComponent<UndaraObject>();
}

void guiFPS::start() {
    if (UndaraModule* m = moduleObject.get()) currentMode = useMode = m->kilnVersionIndex;
    if (UndaraObject* s = oceanObject.get()) {
        currentPreset = s->presetIndex;
        currentPresetFile = s->presetFileIndex;
    }
    // Starts a full interval, so the first rate appears only after updateInterval has run down.
    timeleft = updateInterval;
}

void guiFPS::update() {
    auto& input = world().input();
    if (!toggleKey.empty() && input.getKeyUp(toggleKey)) visible = !visible;

    UndaraModule* mod = moduleObject.get();
    VerMsg = "|  Ver. " + (mod ? mod->undaraVersionNumber : std::string());

    // The average of the per-frame rates over the interval, not frames per elapsed time.
    const float dt = world().time.dt();
    timeleft -= dt;
    // A zero dt would divide by zero. Frames of 0.01 and 0.03 at time scale 1 add 100 and 33.3,
    // which average to 67.
    if (dt > 0.f) accum += world().time.timeScale / dt;
    frames += 1;
    if (timeleft <= 0.f) {
        GuiMsg = "FPS: " + std::to_string(int64_t(std::nearbyint(frames > 0 ? accum / frames : 0.f)));
        timeleft = updateInterval;
        accum = 0;
        frames = 0;
    }

    // A null label leaves displayMode as it was. This runs before the key check, so a tier picked
    // below is shown from the next update.
    if (mod)
        if (const char* l = tierLabel(mod->kilnVersionIndex)) displayMode = l;
    inputKeyMode = visible && input.getKeyUp("1");
    if (inputKeyMode) {
        // Steps 0, 1, 2, 3 and back to 0; a module that started at tier 5 also goes to 0.
        currentMode = currentMode >= kTiersCycled - 1 ? 0 : currentMode + 1;
        if (currentMode != useMode) {
            useMode = currentMode;
            if (mod) mod->kilnVersionIndex = useMode;
        }
    }

    displayPreset = presetLabel(usePreset);
    inputKeyPreset = visible && input.getKeyUp("2");
    if (inputKeyPreset) {
        currentPreset = currentPreset >= kLookCount - 1 || currentPreset < 0 ? 0 : currentPreset + 1;
        if (currentPreset != usePreset) {
            usePreset = currentPreset;
            // The choice indexes kLooks, not the store: choice 2 applies file 1, preset 3.
            if (UndaraObject* s = oceanObject.get()) s->UndaraSetPreset(kLooks[usePreset].file, kLooks[usePreset].preset);
        }
    }
}

void guiFPS::onGUI() {
    if (!visible) return;
    namespace gui = pf::gui;
    // The content colour is shared GUI state, so it is saved here and put back after the last
    // label.
    const pf::Color before = gui::contentColor();
    gui::setContentColor(pf::Color(0, 0, 0, 1));
    gui::label({15, 10, 600, 20}, "UNDARA 2.0 - Interactive Water System for Kiln");
    gui::label({323, 10, 200, 20}, VerMsg);
    gui::setContentColor(pf::Color(1, 0.45f, 0, 1));
    gui::label({15, 26, 100, 20}, GuiMsg);
    gui::label({90, 26, 150, 20}, "Mode: " + displayMode);
    gui::label({250, 26, 250, 20}, "Preset: " + displayPreset);
    if (showLabel) {
        gui::setContentColor(labelColor);
        gui::label({15, 53, float(showLabel->width()), float(showLabel->height())}, showLabel);
    }
    gui::setContentColor(before);
}

void guiFPS::describe(pf::ClassBuilder<guiFPS>& c) {
    using U = guiFPS;
    c.field("showLabel", &U::showLabel);
    c.field("labelOffset", &U::labelOffset);
    c.field("labelColor", &U::labelColor);
    c.field("updateInterval", &U::updateInterval);
    c.field("visible", &U::visible);
    c.field("toggleKey", &U::toggleKey);
}

}  // namespace water
