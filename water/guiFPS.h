#pragma once
// The water demo overlay: frame rate, water version, platform tier and current preset, with key
// "1" cycling the tier and key "2" cycling five looks from the built-in presets. Shown while
// `visible`; `toggleKey` shows and hides it (and its keys act only while it shows).
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Texture.h"

namespace water {

class UndaraModule;
class UndaraObject;

class guiFPS : public pf::Component {
public:
    // ---- configuration ----
    pf::TexturePtr showLabel;  // optional logo
    pf::Vec2 labelOffset{0.5f, 0.5f};
    pf::Color labelColor{1, 1, 1, 1};
    float updateInterval = 0.3f;
    bool visible = true;
    std::string toggleKey = "f3";

    // ---- state ----
    std::string GuiMsg, VerMsg;
    std::string displayMode = "---", displayPreset = "---";
    float accum = 0, frames = 0, timeleft = 0;
    pf::Ref<UndaraModule> moduleObject;
    pf::Ref<UndaraObject> oceanObject;
    bool inputKeyMode = false, inputKeyPreset = false;
    int currentMode = 0, useMode = 0, currentPreset = 0, currentPresetFile = 0, usePreset = 0;

    static constexpr const char* kSurfaceObjectName = "UNDARA_Surface_Ocean";

    // The tier label (tiers 4 and 5 keep the previous one) and the preset label of a choice.
    static const char* tierLabel(int tier);
    static const char* presetLabel(int choice);

    void awake() override;
    void start() override;
    void update() override;
    void onGUI() override;

    static void describe(pf::ClassBuilder<guiFPS>& c);
};

}  // namespace water
