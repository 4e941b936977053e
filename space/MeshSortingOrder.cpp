/*
 * Gives the renderer on the same object a fixed sorting order; without a renderer nothing happens.
 */
#include "space/MeshSortingOrder.h"

#include "platform/MeshRenderer.h"

namespace space {

void MeshSortingOrder::awake() { apply(); }
void MeshSortingOrder::onEnable() { apply(); }

void MeshSortingOrder::apply() {
    if (pf::Renderer* r = getComponent<pf::Renderer>()) r->sortingOrder = kOrder;
}

}  // namespace space
