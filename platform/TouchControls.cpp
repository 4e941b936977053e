/*
 * Keeps a map of named screen rectangles and works out whether one is held at the moment it is
 * asked, from the world's current touches and the bound key. An enabled TouchButton copies its
 * fields into the map and takes its entry out again when disabled. Entries carry an owner key, 0
 * for buttons defined by code, so a component removes only what is still its own.
 */
#include "platform/TouchControls.h"

#include "platform/Log.h"

namespace pf {

void TouchControls::defineButton(std::string name, Rect rect, Key key, bool normalized) {
    defineOwned(std::move(name), TouchButtonDef{rect, key, normalized, 0});
}

void TouchControls::defineOwned(std::string name, const TouchButtonDef& def) {
    // An empty name is refused because TouchButton uses an empty registered_ to mean that nothing
    // is declared.
    if (name.empty()) {
        log::warning("touch controls: a button needs a name; ignored");
        return;
    }
    // Forgetting the earlier warning lets isHeld warn again if this button is later removed. It
    // must come before the next line, which moves the name away.
    warned_.erase(name);
    buttons_[std::move(name)] = def;
}

void TouchControls::removeButton(std::string_view name) {
    if (auto it = buttons_.find(name); it != buttons_.end()) buttons_.erase(it);
}

void TouchControls::removeOwned(std::string_view name, uint64_t owner) {
    // Only the declaring component removes it, so a later declaration of the same name stays.
    if (auto it = buttons_.find(name); it != buttons_.end() && it->second.owner == owner) buttons_.erase(it);
}

bool TouchControls::hasButton(std::string_view name) const { return buttons_.find(name) != buttons_.end(); }

Rect TouchControls::pixels(const TouchButtonDef& d) const {
    if (!d.normalized) return d.rect;
    // Fractions are scaled on each query, so the button follows a change of screen size. On a 1280
    // pixel wide screen, x = 0.5 gives 640.
    auto w = float(world_.input().screenWidth()), h = float(world_.input().screenHeight());
    return {d.rect.x * w, d.rect.y * h, d.rect.width * w, d.rect.height * h};
}

Rect TouchControls::screenRect(std::string_view name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? Rect() : pixels(it->second);
}

// The first live touch inside, in the input's order, wins. Nothing is remembered between calls, so
// a finger that slides out lets go and one that slides in takes hold.
int TouchControls::heldBy(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return -1;
    Rect r = pixels(it->second);
    for (const Touch& t : world_.input().touches()) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        if (r.contains(t.position)) return t.fingerId;
    }
    return -1;
}

bool TouchControls::isHeld(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) {
        // insert reports true only for a name not yet in the set, which limits a query repeated
        // every frame to one warning.
        if (warned_.insert(std::string(name)).second)
            log::warning("touch controls: no button named \"" + std::string(name) + "\"");
        return false;
    }
    if (it->second.key != Key::None && world_.input().getKey(it->second.key)) return true;
    return heldBy(name) >= 0;
}

TouchControls& touchControls(World& w) {
    if (auto* t = w.system<TouchControls>()) return *t;
    auto t = std::make_unique<TouchControls>(w);
    // Taken before the move below empties the pointer; the object itself stays at the same
    // address.
    TouchControls& ref = *t;
    w.addSystem(std::move(t));
    return ref;
}

// ---- TouchButton ----------------------------------------------------------------------------

void TouchButton::onEnable() {
    Key k = Key::None;
    if (!key.empty()) {
        k = keyFromName(key);
        if (k == Key::None)
            log::warning("TouchButton on \"" + transform().path() + "\": unknown key \"" + key +
                         "\"; the button works by touch only");
    }
    // Remembers the name in use now, since buttonName may change while enabled and onDisable must
    // remove the old entry. Other field changes reach the map only at the next onEnable.
    registered_ = buttonName;
    touchControls(world()).defineOwned(buttonName, {Rect(position.x, position.y, size.x, size.y), k, normalized,
                                                    Ref<Component>(this).key()});
}

void TouchButton::onDisable() {
    if (registered_.empty()) return;
    // Looks the system up directly, because touchControls() would add one just to remove nothing.
    if (auto* t = world().system<TouchControls>()) t->removeOwned(registered_, Ref<Component>(this).key());
    registered_.clear();
}

void TouchButton::describe(ClassBuilder<TouchButton>& c) {
    c.field("buttonName", &TouchButton::buttonName);
    c.field("position", &TouchButton::position);
    c.field("size", &TouchButton::size);
    c.field("normalized", &TouchButton::normalized);
    c.field("key", &TouchButton::key);
}

}  // namespace pf
