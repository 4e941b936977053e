#pragma once
// Puts the skin chosen in the showcase (ButtonInterface::colIndex) on its creature.
#include <vector>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Texture.h"

namespace flow {

class ButtonInterface;

class color : public pf::Component {
public:
    pf::Ref<ButtonInterface> buttonInterface;
    std::vector<pf::TexturePtr> textureColor;  // by colour index

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<color>& c);

private:
    // The object's material (its renderer's, or the first one below); the creature's other
    // parts drawn with the same shared material take this instance too, so the skin covers it.
    pf::MaterialPtr skin();
    pf::MaterialPtr skin_;
    MissingRefs missing_;
};

}  // namespace flow
