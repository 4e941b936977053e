#pragma once
// Small pieces the vehicles share: one-time logging of a missing part, and the road as a chain
// of nodes to walk.
#include <set>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class SplineMesh;
class GameObject;
}  // namespace pf

namespace vehicles {

// The scene object whose spline the vehicles drive along.
inline constexpr const char* kRoadName = "Road";

// Logs each problem of one component once, naming the component and its object.
class Complaints {
public:
    void once(const pf::Component& c, const std::string& key, const std::string& what);
    // True when present; otherwise logs "<field> is not set" once.
    bool need(const pf::Component& c, const char* field, bool present);

private:
    std::set<std::string, std::less<>> said_;
};

// The spline component of the object named "Road", or none.
pf::SplineMesh* findRoad(const pf::Component& c);

// The road node nearest to a point: the first of equal distances, none without nodes.
pf::GameObject* closestNode(const pf::SplineMesh& road, const pf::Vec3& p);

// Which way the road runs at a node: towards its right neighbour, or on from the node before
// it at the end of an open chain; +z for a road of one node.
pf::Vec3 roadDirection(const pf::SplineMesh& road, const pf::GameObject& node);

}  // namespace vehicles
