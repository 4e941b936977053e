#pragma once
// Values and small helpers shared by the menu, pause, ad and level-script components.
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
struct TemplateRef;
}

namespace flow {

// The pause menu nearly stops the game rather than freezing it, so frame-time driven motion
// still creeps on.
inline constexpr float kPausedTimeScale = 0.00001f;
inline constexpr float kNormalTimeScale = 1.f;

inline constexpr std::string_view kBannerPlacement = "defaultBanner";
inline constexpr std::string_view kJumpButton = "Jump";
inline constexpr std::string_view kJumpParameter = "AnimPar";
inline constexpr std::string_view kSlideTag = "only";
inline constexpr std::string_view kFogTag = "fog";

// How the visibility switches change an object.
enum class Visibility { Off, On };

// What a level script needs and whether it is there.
struct Need {
    const char* field;
    bool present;
};

// Remembers which missing references of one component were already logged, so that a level
// mistake is reported once and the component just stays idle.
class MissingRefs {
public:
    // True when everything needed is there; otherwise logs each missing field once.
    bool check(const pf::Component& c, std::initializer_list<Need> needs);
    bool check(const pf::Component& c, const char* field, bool present) { return check(c, {{field, present}}); }
    // Logs `what` once under the given key.
    void once(const pf::Component& c, const std::string& key, const std::string& what);

private:
    std::set<std::string, std::less<>> logged_;
};

// "<Class> on \"/path\""
std::string describeOwner(const pf::Component& c);

// Activates or deactivates a referenced object; a dead reference is skipped.
void setVisible(const pf::Ref<pf::GameObject>& o, Visibility v);

// Requests a scene load by name at the end of the frame; an empty name is logged instead.
bool loadScene(pf::Component& c, MissingRefs& missing, const std::string& scene, const char* field);

// A copy of the template at the component's own position and rotation; null (and logged
// once) without a template.
pf::GameObject* spawnHere(pf::Component& c, MissingRefs& missing, const pf::TemplateRef& t, const char* field);

}  // namespace flow
