#pragma once
// One line of head-up text shared by the world (the ship's speed): every physics step both
// text meshes, when set, show it as plain text.
//
//   ui::HUDStats::text(world) = std::to_string(speed);
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
class TextMesh;
class World;
}  // namespace pf

namespace ui {

class HUDStats : public pf::Component {
public:
    pf::Ref<pf::TextMesh> foreground;
    pf::Ref<pf::TextMesh> background;

    static std::string& text(pf::World& w);

    void fixedUpdate() override;
    static void describe(pf::ClassBuilder<HUDStats>& c);
};

}  // namespace ui
