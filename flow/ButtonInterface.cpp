/*
 * Each frame this places the four button lists, reads one pointer from mouse or touch, and passes
 * the lists in turn to handle(). A shared reacted flag lets the first button hit win, and a held
 * press sends its payload on to fire(), which updates the selection fields and the creatures.
 * disableOtherClicks and the camera's CanIClick() let buttons and camera drags give way to each
 * other.
 */
#include "flow/ButtonInterface.h"

#include "flow/CamControl.h"
#include "flow/ShowcaseTypes.h"
#include "flow/StringHold.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace flow {

namespace {
// Two columns (actions, weapons) or one (creatures, colours), from the first button's place.
void layOut(std::vector<pf::Ref<pf::GuiTexture>>& buttons, const pf::Vec2& offset, bool twoColumns) {
    // The first button is the anchor for its whole list, so without it nothing is placed.
    if (buttons.empty() || !buttons[0]) return;
    const pf::Rect anchor = buttons[0]->pixelInset;
    for (size_t i = 0; i < buttons.size(); ++i) {
        pf::GuiTexture* b = buttons[i].get();
        // A missing button leaves its slot empty; the later ones keep their places because the
        // index still counts it.
        if (!b) continue;
        if (twoColumns) {
            // Even indices go left, odd ones right, and each pair moves one row down. With a width
            // of 60 and an offset of 10, button 3 sits 70 to the right in the second row. Button 0
            // gets its own place back, so repeating this every frame causes no drift.
            b->pixelInset.x = anchor.x + (offset.x + anchor.width) * float(i % 2);
            b->pixelInset.y = anchor.y - (offset.y + anchor.height) * float(i / 2);
        } else {
            b->pixelInset.x = anchor.x;
            b->pixelInset.y = anchor.y - float(i) * (offset.y + anchor.height);
        }
    }
}

void setScale(pf::GuiTexture& b, float x, float y, float z) { b.transform().setLocalScale({x, y, z}); }
}  // namespace

// Returns null for an index outside the list or an unset entry, so callers must test the result.
// The index is part of the log key, so each bad index is reported once.
pf::ClipPlayer* ButtonInterface::creature(int index) {
    if (index < 0 || size_t(index) >= animationComponent.size() || !animationComponent[size_t(index)]) {
        missing_.once(*this, "creature:" + std::to_string(index),
                      "no creature " + std::to_string(index) + " in animationComponent");
        return nullptr;
    }
    return animationComponent[size_t(index)].get();
}

void ButtonInterface::start() {
    if (pf::ClipPlayer* c = creature(monIndex)) c->play(startAnimation);
    for (size_t i = 1; i < animationComponent.size(); ++i)
        if (pf::ClipPlayer* c = animationComponent[i].get()) c->gameObject().setActiveRecursively(false);
}

void ButtonInterface::update() {
    // Cleared before the lists are handled and set again by handle() if a button reacts, so
    // CanIClick() reflects the latest pass only.
    disableOtherClicks = false;
    layOut(actionButtons, actionButtonsOffset, true);
    layOut(monsterButtons, monsterBtttonsOffset, false);
    layOut(colorButtons, colorButtonsOffset, false);
    layOut(weaponButtons, weaponButtonsOffset, true);

    const pf::Input& in = world().input();
    pf::Vec2 pointer{in.mousePosition().x, in.mousePosition().y};
    bool held = in.getMouseButton(0);
    // A touch takes the place of the mouse and counts as a press for as long as it lasts.
    if (in.touchCount() > 0) {
        pointer = in.touch(0).position;
        held = true;
    }
    bool reacted = false;
    // The order of these calls is the priority: where an action button overlaps a weapon button,
    // the action button reacts and the weapon button does not.
    handle(actionButtons, Kind::Action, pointer, held, reacted);
    handle(monsterButtons, Kind::Creature, pointer, held, reacted);
    handle(colorButtons, Kind::Colour, pointer, held, reacted);
    handle(weaponButtons, Kind::Weapon, pointer, held, reacted);
}

void ButtonInterface::handle(std::vector<pf::Ref<pf::GuiTexture>>& buttons, Kind kind, const pf::Vec2& pointer,
                             bool held, bool& reacted) {
    // Without a camera control the buttons are not blocked by drags.
    const bool cameraAllows = !camControl || camControl->CanIClick();
    for (auto& ref : buttons) {
        pf::GuiTexture* b = ref.get();
        if (!b) continue;
        if (reacted || !cameraAllows || !b->hitTest(pointer)) {
            // Zero in x and y takes back any hover growth left from an earlier frame.
            const pf::Vec3 s = b->transform().localScale();
            setScale(*b, 0, 0, s.z);
            continue;
        }
        reacted = true;
        const float grow = kind == Kind::Creature ? kCreatureHoverGrowth : kHoverGrowth;
        setScale(*b, grow, grow, 0);
        disableOtherClicks = true;
        // Hovering ends here with just the growth. held stays true throughout a press, so fire()
        // runs again on each frame the pointer rests on the button, and whatever it does must bear
        // repeating.
        if (!held) continue;
        setScale(*b, kPressedScale, kPressedScale, 0);
        const auto* payload = b->getComponent<StringHold>();
        // The button's path is in the key, so each button lacking a payload gets its own single
        // log entry.
        if (!payload) missing_.once(*this, "payload:" + b->transform().path(),
                                    "button \"" + b->transform().path() + "\" has no StringHold payload");
        fire(kind, payload ? payload->setString : std::string());
    }
}

void ButtonInterface::fire(Kind kind, const std::string& payload) {
    switch (kind) {
        case Kind::Action:
            // Recorded even when there is no creature to play it on.
            animationName = payload;
            if (pf::ClipPlayer* c = creature(monIndex)) c->crossFade(payload);
            break;
        case Kind::Creature: {
            // The creature leaving may have a clip of the newcomer's name (a greeting); most do not.
            if (pf::ClipPlayer* c = creature(monIndex); c && c->state(payload)) c->crossFade(payload);
            const CreatureChoice& choice = creatureChoice(payload);
            // Index, colour and weapon change together, so choices made for the previous creature
            // do not carry over to the new one.
            monIndex = choice.index;
            colIndex = std::string(choice.colour);
            wpIndex = std::string(choice.weapon);
            showOnly(monIndex);
            break;
        }
        // Colour and weapon are only stored in their public fields; this class does nothing
        // further with them.
        case Kind::Colour: colIndex = payload; break;
        case Kind::Weapon: wpIndex = payload; break;
    }
}

// Sets every creature present on or off by comparing indices, so an index outside the list hides
// them all.
void ButtonInterface::showOnly(int index) {
    for (size_t i = 0; i < animationComponent.size(); ++i)
        if (pf::ClipPlayer* c = animationComponent[i].get()) c->gameObject().setActiveRecursively(int(i) == index);
}

// Each name string stands apart from its member pointer, so renaming a member does not change the
// registered name. The spelling monsterBtttonsOffset is the registered one.
void ButtonInterface::describe(pf::ClassBuilder<ButtonInterface>& c) {
    c.field("actionButtons", &ButtonInterface::actionButtons);
    c.field("actionButtonsOffset", &ButtonInterface::actionButtonsOffset);
    c.field("monsterButtons", &ButtonInterface::monsterButtons);
    c.field("monsterBtttonsOffset", &ButtonInterface::monsterBtttonsOffset);
    c.field("colorButtons", &ButtonInterface::colorButtons);
    c.field("colorButtonsOffset", &ButtonInterface::colorButtonsOffset);
    c.field("weaponButtons", &ButtonInterface::weaponButtons);
    c.field("weaponButtonsOffset", &ButtonInterface::weaponButtonsOffset);
    c.field("animationComponent", &ButtonInterface::animationComponent);
    c.field("startAnimation", &ButtonInterface::startAnimation);
    c.field("monIndex", &ButtonInterface::monIndex);
    c.field("colIndex", &ButtonInterface::colIndex);
    c.field("wpIndex", &ButtonInterface::wpIndex);
    c.field("animationName", &ButtonInterface::animationName);
    c.field("camControl", &ButtonInterface::camControl);
    c.field("disableOtherClicks", &ButtonInterface::disableOtherClicks);
}

}  // namespace flow
