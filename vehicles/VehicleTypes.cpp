/*
 * Holds the helpers that log a component's problem once and that answer questions about the road's
 * chain of nodes. The road helpers keep no state and look everything up again on each call;
 * Complaints remembers the keys it has already logged.
 */
#include "vehicles/VehicleTypes.h"

#include <limits>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/SplineMesh.h"
#include "platform/World.h"

namespace vehicles {

void Complaints::once(const pf::Component& c, const std::string& key, const std::string& what) {
    // The key alone decides: insert() reports true only for a new one, so a different message
    // under a used key is not logged.
    if (said_.insert(key).second)
        pf::log::error(c.classInfo().name + " on \"" + c.transform().path() + "\": " + what);
}

bool Complaints::need(const pf::Component& c, const char* field, bool present) {
    if (!present) once(c, field, std::string(field) + " is not set; it does nothing");
    return present;
}

pf::SplineMesh* findRoad(const pf::Component& c) {
    pf::GameObject* o = c.world().find(kRoadName);
    return o ? o->getComponent<pf::SplineMesh>() : nullptr;
}

pf::GameObject* closestNode(const pf::SplineMesh& road, const pf::Vec3& p) {
    pf::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (pf::GameObject* n : road.nodeList()) {
        // Squared distances order the nodes just as real ones do, without a square root.
        const float d = pf::sqrMagnitude(n->transform().position() - p);
        if (d < bestDistance) best = n, bestDistance = d;
    }
    return best;
}

pf::Vec3 roadDirection(const pf::SplineMesh& road, const pf::GameObject& node) {
    const pf::Vec3 here = node.transform().position();
    if (pf::GameObject* next = road.rightNeighbour(&node)) return pf::normalize(next->transform().position() - here);
    const auto list = road.nodeList();
    const int i = road.indexOf(&node);
    // The end of an open chain has no right neighbour, so the last stretch is carried on. The test
    // also keeps i - 1 inside the list; a lone node falls through to +z.
    if (i > 0) return pf::normalize(here - list[size_t(i - 1)]->transform().position());
    return pf::vec::forward;
}

}  // namespace vehicles
