#pragma once
// A launch point mounted under a ship, fired by the ship's controller in its group (primary
// or secondary fire button). Its template must carry a FiredObject, which gives the shot's
// cool-down, energy cost and speed.
//
//   for (auto* w : ship->getComponentsInChildren<space::Weapon>())
//       if (w->group == space::Weapon::Group::Primary && w->canFire()) w->Fire();
#include <array>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Scenes.h"

namespace space {

class FiredObject;

class Weapon : public pf::Component {
public:
    enum class Group { Primary = 0, Secondary = 1 };

    pf::TemplateRef prefab;  // the projectile; must carry a FiredObject
    Group group = Group::Primary;

    pf::Ref<FiredObject> mFo;  // the template's FiredObject, once found

    virtual bool canFire() = 0;
    virtual void Fire() = 0;
    // The template's FiredObject (looked up on first use, again while it is missing; each
    // failed look logs an error); null without one.
    FiredObject* firedObject();

    static void describe(pf::ClassBuilder<Weapon>& c);
};

}  // namespace space

template <>
inline constexpr std::array pf::enumNames<space::Weapon::Group> = {"Primary", "Secondary"};
