#pragma once
// Animates the object's own mesh as a simple swell: every vertex rises and falls with a sine
// of time and its position, plus a little noise.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Mesh.h"

namespace water {

class Waves : public pf::Component {
public:
    float scale = 10;
    float speed = 1;
    float power = 0.3f;
    pf::MeshPtr mesh;
    std::vector<pf::Vec3> height;  // the mesh's vertices as they were

    void awake() override;
    void update() override;
    static void describe(pf::ClassBuilder<Waves>& c);
};

}  // namespace water
