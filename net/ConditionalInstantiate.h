#pragma once
// Creates a template object (a head-up marker, say) once, locally, under an ownership or
// local-player condition, in the first frame in which the local player has a unit; then
// disables itself. Subclasses hear of the copy through OnInstantiated.
#include <array>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Scenes.h"

namespace net {

class ConditionalInstantiate : public pf::Component {
public:
    enum class Condition { None = 0, IfOwned = 1, IfNotOwned = 2, IfPlayer = 3, IfNotPlayer = 4 };

    pf::TemplateRef prefab;
    Condition condition = Condition::None;
    float scale = 1;
    pf::Ref<pf::GameObject> mGO;

    pf::GameObject* instantiatedObject() const { return mGO.get(); }

    // Called once, right after the copy was made.
    virtual void OnInstantiated(pf::GameObject* go) { (void)go; }

    void update() override;

    static void describe(pf::ClassBuilder<ConditionalInstantiate>& c);

private:
    bool holds();
};

}  // namespace net
