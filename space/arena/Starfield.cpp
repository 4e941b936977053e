/*
 * Builds the sky once, in start(), as child objects that share one sphere mesh and one material.
 * Nothing is updated afterwards.
 */
#include "space/arena/Starfield.h"

#include <cmath>
#include <random>

#include "platform/ClassInfo.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace space::arena {

void Starfield::start() {
    // Each star draws height, angle and size in that order from this one generator; adding or
    // reordering draws changes the whole sky for a given seed.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    pf::Rendering& r = world().rendering();
    const pf::MeshPtr mesh = r.findMesh("Sphere");
    const pf::MaterialPtr mat = r.findMaterial(material);
    for (int i = 0; i < count; ++i) {
        // Uniform on the sphere: z uniform in -1..1, angle uniform round it.
        const float z = 2 * u(rng) - 1, a = 2 * pf::kPi * u(rng), s = std::sqrt(1 - z * z);
        auto* star = world().createObject("Star", &gameObject());
        // Positions are local, so the shell is centred on this object and moves with it.
        star->transform().setLocalPosition(pf::Vec3(s * std::cos(a), z, s * std::sin(a)) * radius);
        star->transform().setLocalScale(pf::vec::one * (minSize + (maxSize - minSize) * u(rng)));
        star->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
        auto* ren = star->addComponent<pf::MeshRenderer>();
        ren->setSharedMaterial(mat);
        ren->castShadows = pf::ShadowCastingMode::Off;
    }
}

void Starfield::describe(pf::ClassBuilder<Starfield>& c) {
    c.field("count", &Starfield::count);
    c.field("radius", &Starfield::radius);
    c.field("minSize", &Starfield::minSize);
    c.field("maxSize", &Starfield::maxSize);
    c.field("seed", &Starfield::seed);
    c.field("material", &Starfield::material);
}

}  // namespace space::arena
