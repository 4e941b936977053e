#pragma once
// Named on-screen buttons for touch screens. A button is held while a touch that has not ended
// lies inside its rectangle, or, on desktop, while its bound key is held.
//
//   pf::touchControls(world).defineButton("Jump", pf::Rect(1100, 40, 140, 140), pf::Key::Space);
//   if (pf::touchControls(world).isHeld("Jump")) ...
//
// Rectangles are screen pixels with the origin bottom-left (as touches are), or fractions of the
// screen when `normalized`. Scenes declare buttons with the TouchButton component.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace pf {

struct TouchButtonDef {
    Rect rect;
    Key key = Key::None;
    bool normalized = false;
    uint64_t owner = 0;  // the TouchButton that declared it, 0 for code
};

class TouchControls : public WorldSystem {
public:
    explicit TouchControls(World& w) : world_(w) {}

    // Replaces a button of the same name.
    void defineButton(std::string name, Rect rect, Key key = Key::None, bool normalized = false);
    void removeButton(std::string_view name);
    bool hasButton(std::string_view name) const;
    // The button's rectangle in pixels (bottom-left origin) for the current screen size.
    Rect screenRect(std::string_view name) const;
    // Held by a touch inside it or by its key. An unknown name warns once and reads false.
    bool isHeld(std::string_view name) const;
    // Which touch holds it, -1 for none (the key does not count).
    int heldBy(std::string_view name) const;

    // Used by TouchButton.
    void defineOwned(std::string name, const TouchButtonDef& def);
    void removeOwned(std::string_view name, uint64_t owner);

private:
    Rect pixels(const TouchButtonDef& d) const;
    World& world_;
    std::map<std::string, TouchButtonDef, std::less<>> buttons_;
    mutable std::set<std::string, std::less<>> warned_;
};

// The world's touch controls, added on first use.
TouchControls& touchControls(World& w);

// Declares a named on-screen button while it is enabled.
class TouchButton : public Component {
public:
    std::string buttonName = "Jump";
    Vec2 position{0, 0};  // bottom-left corner
    Vec2 size{100, 100};
    bool normalized = false;
    std::string key;  // key name for desktop play ("space"); "" for none

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<TouchButton>& c);

private:
    std::string registered_;
};

}  // namespace pf
