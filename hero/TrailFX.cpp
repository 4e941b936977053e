/*
 * Records where the blade has been and rebuilds a strip mesh from it every frame of a slash. The
 * melee signal only stores a string; lateUpdate does the work by dropping expired sections, adding
 * a new one when the base has moved far enough, and handing over to buildMesh. When the slash or
 * the combat state ends, the trail is emptied once, with isClean recording that this is done.
 * Sections are held newest first, an order that both the expiry and the mesh colours depend on.
 */
#include "hero/TrailFX.h"

#include <algorithm>

#include "hero/HeroAnim.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"

namespace hero {

using pf::Vec3;

void TrailFX::start() {
    startPoint = &gameObject();
    hMotion = transform().root()->gameObject().getComponent<HeroAnim>();
    mf = getComponent<pf::MeshFilter>();
    if (HeroAnim* h = hMotion.get())
        h->doMeleeDel.subscribe(this, &TrailFX::DoAtkState);
    else
        pf::log::error("TrailFX on \"" + gameObject().name +
                       "\": no HeroAnim on the root of its hierarchy; the sword attacks cannot start");
    // A mesh is created only when the filter has none, so one assigned beforehand is kept, though
    // its contents are replaced by the trail.
    if (pf::MeshFilter* f = mf.get()) {
        if (!f->sharedMesh()) {
            auto m = std::make_shared<pf::Mesh>();
            m->name = gameObject().name + " Trail";
            f->setMesh(m);
        }
    } else {
        pf::log::error("TrailFX on \"" + gameObject().name + "\": no mesh filter on the object; the trail is not drawn");
    }
}

// Any value other than "None" counts as a slash. The change takes effect in the next lateUpdate.
void TrailFX::DoAtkState(std::string s) { atkState = std::move(s); }

void TrailFX::lateUpdate() {
    HeroAnim* h = hMotion.get();
    pf::GameObject* base = startPoint.get();
    pf::GameObject* tip = endPoint.get();
    if (!tip && !reportedEnd_) {
        reportedEnd_ = true;
        pf::log::error("TrailFX on \"" + gameObject().name + "\": no endPoint; the trail is not drawn");
    }
    if (atkState != "None" && h && h->mainState == HeroAnim::MainState::Combat && base && tip) {
        const float now = float(world().time.time);
        const Vec3 b = base->transform().position();
        const Vec3 e = tip->transform().position();
        // The oldest section is at the back, so checking that end is enough. With a lifetime of
        // 0.4, a section recorded at 1.0 goes once the time passes 1.4.
        while (!sections.empty() && now > sections.back().time + time) {
            sections.pop_back();
            isClean = false;
        }
        // Only the base is measured: a blade pivoting around a still base adds no section.
        if (sections.empty() || pf::distance(sections.front().startP, b) > minDistance) {
            sections.push_front({b, e, now});
            // Not only a removal dirties the trail: a slash that ends before its first section
            // expires must be cleared too.
            isClean = false;
        }
        // Rebuilt even when no section was added, since the ages change the colours and the object
        // may have moved under the world-space sections.
        buildMesh(now);
    } else if (!isClean) {
        clearTrail();
    }
}

void TrailFX::buildMesh(float now) {
    pf::MeshFilter* f = mf.get();
    if (!f) return;
    pf::MeshPtr mesh = f->mesh();
    if (!mesh) return;
    pf::Mesh& m = *mesh;
    m.vertices.clear();
    m.normals.clear();
    m.uvs.clear();
    m.colors.clear();
    m.triangles.clear();
    const size_t n = sections.size();
    // A strip needs two sections; with fewer, the mesh is left empty.
    if (n >= 2) {
        const pf::Transform& t = transform();
        m.vertices.reserve(2 * n);
        m.uvs.reserve(2 * n);
        m.colors.reserve(2 * n);
        for (size_t i = 0; i < n; ++i) {
            const TrailSection& s = sections[i];
            // A zero lifetime would divide by zero: such a trail is at its end at once.
            float u = 0;
            // The newest section is pinned to 0, so the ribbon starts in full startColor at the
            // blade. An older one aged 0.1 of 0.4 gets 0.25, which with the default colours means
            // an alpha of 0.75.
            if (i > 0) u = time > 0 ? std::clamp((now - s.time) / time, 0.f, 1.f) : 1.f;
            // Sections are in world space but mesh vertices are local to this object; without the
            // conversion the whole ribbon would swing along with the blade.
            m.vertices.push_back(t.inverseTransformPoint(s.startP));
            m.vertices.push_back(t.inverseTransformPoint(s.endP));
            m.uvs.push_back({u, 0});
            m.uvs.push_back({u, 1});
            const pf::Color c = pf::lerp(startColor, endColor, u);
            m.colors.push_back(c);
            m.colors.push_back(c);
        }
        m.triangles.reserve(6 * (n - 1));
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const uint32_t k = 2 * i;
            // Section i owns vertices 2i (base) and 2i+1 (tip), and two triangles join it to the
            // next section. For i = 1 they are 2, 3, 4 and 4, 3, 5. Both share the edge 3-4 and
            // wind the same way.
            m.triangles.insert(m.triangles.end(), {k, k + 1, k + 2, k + 2, k + 1, k + 3});
        }
    }
    m.recalculateBounds();
    m.changed();
}

// Sets isClean even when there is no filter or mesh, so lateUpdate does not call this again until
// another slash has dirtied the trail.
void TrailFX::clearTrail() {
    sections.clear();
    if (pf::MeshFilter* f = mf.get())
        if (f->sharedMesh()) {
            pf::MeshPtr mesh = f->mesh();
            mesh->vertices.clear();
            mesh->normals.clear();
            mesh->uvs.clear();
            mesh->colors.clear();
            mesh->triangles.clear();
            mesh->recalculateBounds();
            mesh->changed();
        }
    isClean = true;
}

void TrailFX::describe(pf::ClassBuilder<TrailFX>& c) {
    c.field("endPoint", &TrailFX::endPoint)
        .field("time", &TrailFX::time)
        .field("minDistance", &TrailFX::minDistance)
        .field("startColor", &TrailFX::startColor)
        .field("endColor", &TrailFX::endColor)
        .field("atkState", &TrailFX::atkState);
    c.message("DoAtkState", &TrailFX::DoAtkState);
}

}  // namespace hero
