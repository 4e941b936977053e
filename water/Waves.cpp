#include "water/Waves.h"

#include <cmath>

#include "platform/MeshRenderer.h"
#include "platform/Noise.h"
#include "platform/World.h"

namespace water {

void Waves::awake() {
    // An instance of its own, so other users of the shared mesh keep theirs still.
    if (auto* mf = getComponent<pf::MeshFilter>()) mesh = mf->mesh();
}

void Waves::update() {
    if (!mesh) return;
    if (height.empty()) height = mesh->vertices;
    if (mesh->vertices.size() != height.size()) return;  // replaced under us: leave it be
    const float t = float(world().time.time);
    for (size_t i = 0; i < height.size(); ++i) {
        const pf::Vec3 v = height[i];
        const float y = v.y + std::sin(t * speed + v.x + v.y + v.z) * scale +
                        pf::perlinNoise(v.x, v.y + std::sin(t * 0.1f)) * power;
        mesh->vertices[i] = pf::Vec3(v.x, y, v.z);
    }
    mesh->recalculateNormals();
    mesh->recalculateBounds();
    mesh->changed();
}

void Waves::describe(pf::ClassBuilder<Waves>& c) {
    c.field("scale", &Waves::scale);
    c.field("speed", &Waves::speed);
    c.field("power", &Waves::power);
}

}  // namespace water
