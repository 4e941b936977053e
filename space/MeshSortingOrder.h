#pragma once
// Draws its object's renderer after the ordinary ones of its layer (sorting order 1000), set
// on creation and again whenever it is enabled.
#include "platform/Component.h"

namespace space {

class MeshSortingOrder : public pf::Component {
public:
    static constexpr int kOrder = 1000;

    void awake() override;
    void onEnable() override;

private:
    void apply();
};

}  // namespace space
