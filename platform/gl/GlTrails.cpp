/*
 * Draws trails and lines as flat strips turned towards the camera. GlTrails::draw culls and sorts
 * the renderers, then trailPoints or linePoints turns each into coloured, sized points, buildStrip
 * widens these into pairs of edge vertices, and stripTriangles supplies the indices that join the
 * pairs. The indices are expanded into a plain triangle list for Draw2D. The functions before draw
 * make no GL calls and keep no state.
 */
#include "platform/gl/GlTrails.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/Trail.h"
#include "platform/gl/GlDraw2D.h"
#include "platform/gl/GlRenderer.h"

namespace pf::gl {

std::vector<StripVertex> buildStrip(const std::vector<StripPoint>& in, const Vec3& eye) {
    // Coincident neighbours give no direction; drop repeats first.
    std::vector<StripPoint> pts;
    // Each point is compared with the last one kept, not its direct neighbour, so a slow creep
    // still adds a point once it has moved far enough.
    for (const StripPoint& p : in)
        if (pts.empty() || distance(pts.back().position, p.position) > 1e-5f) pts.push_back(p);
    std::vector<StripVertex> out;
    if (pts.size() < 2) return out;
    const size_t n = pts.size();
    Vec3 lastSide(0);
    for (size_t i = 0; i < n; ++i) {
        // An inner point takes its direction from the neighbours on both sides, which smooths
        // corners; the first and last use their single neighbour.
        Vec3 along = pts[std::min(i + 1, n - 1)].position - pts[i == 0 ? 0 : i - 1].position;
        Vec3 side = normalize(cross(along, eye - pts[i].position));
        // The cross product vanishes when the eye lies along the strip. The previous side then
        // avoids a sudden twist; without one, a side perpendicular to world up is tried, and a
        // vertical strip ends with the fixed right axis.
        if (side == Vec3(0)) side = lastSide;
        if (side == Vec3(0)) side = normalize(cross(along, vec::up));
        if (side == Vec3(0)) side = vec::right;
        lastSide = side;
        float u = float(i) / float(n - 1);
        Vec3 h = side * (pts[i].width * 0.5f);
        out.push_back({pts[i].position + h, {u, 0}, pts[i].color});
        out.push_back({pts[i].position - h, {u, 1}, pts[i].color});
    }
    return out;
}

// Three points give vertices 0 to 5 and the triangles 0 1 2, 1 3 2, 2 3 4 and 3 5 4, all wound the
// same way. Writing i + 1 < n keeps a count of 0 from wrapping round.
std::vector<uint32_t> stripTriangles(size_t n) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i + 1 < uint32_t(n); ++i) {
        uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        out.insert(out.end(), {a, b, c, b, d, c});
    }
    return out;
}

std::vector<StripPoint> trailPoints(const TrailRenderer& t, const Vec3& head, double now, const Color& tint) {
    std::vector<StripPoint> out;
    // The floor avoids dividing by a zero trail time.
    const float life = std::max(t.time, 1e-5f);
    auto at = [&](const Vec3& p, double age) {
        // With a time of 2, a point aged 0.5 has f = 0.25: a quarter of the way to endWidth, with
        // 0.75 of the tint's alpha. Points older than the time clamp to endWidth and alpha 0.
        float f = std::clamp(float(age) / life, 0.f, 1.f);
        Color c = tint;
        c.a *= 1 - f;
        out.push_back({p, t.startWidth + (t.endWidth - t.startWidth) * f, c});
    };
    const auto& pts = t.positions();
    // A head resting on the newest recorded point is left out, as that point already marks the
    // spot.
    if (pts.empty() || distance(pts.back().position, head) > 1e-5f) at(head, 0);
    for (auto it = pts.rbegin(); it != pts.rend(); ++it) at(it->position, now - it->time);
    return out;
}

std::vector<StripPoint> linePoints(const LineRenderer& l, const Color& tint) {
    std::vector<StripPoint> out;
    std::vector<Vec3> pts = l.worldPositions();
    for (size_t i = 0; i < pts.size(); ++i) {
        // A single point uses 0 rather than 0 / 0; buildStrip later yields nothing for it.
        float f = pts.size() > 1 ? float(i) / float(pts.size() - 1) : 0.f;
        out.push_back({pts[i], l.widthAt(f), l.colorAt(f) * tint});
    }
    return out;
}

int GlTrails::draw(const std::vector<Renderer*>& renderers, const Camera& cam, const Mat4& vp, double now) {
    struct Item {
        Renderer* r;
        float key;
    };
    std::vector<Item> items;
    const Vec3 eye = cam.transform().position(), fwd = cam.transform().forward();
    for (Renderer* r : renderers) {
        if (!dynamic_cast<TrailRenderer*>(r) && !dynamic_cast<LineRenderer*>(r)) continue;
        if (!layerInMask(cam.cullingMask, r->gameObject().layer())) continue;
        Bounds b = r->bounds();
        if (!cam.seesBounds(b.center, b.extents)) continue;
        // The key is the depth of the bounds' centre along the view direction, so each strip sorts
        // as a whole and long crossing strips can blend in the wrong order.
        items.push_back({r, dot(b.center - eye, fwd)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key > b.key; });
    int drawn = 0;
    std::vector<Vertex2D> tris;
    for (const Item& it : items) {
        const Material* m = it.r->sharedMaterial().get();
        Color tint{1, 1, 1, 1};
        bool additive = false;
        TexturePtr tex;
        if (m) {
            // _TintColor wins over _Color when a material has both; without a material the tint
            // stays white.
            if (m->hasProperty("_TintColor"))
                tint = m->getColor("_TintColor");
            else if (m->hasProperty("_Color"))
                tint = m->getColor("_Color");
            tex = m->mainTexture();
            additive = m->shader() && programKindFor(m->shader()->name()) == ProgramKind::ParticleAdditive;
        }
        std::vector<StripPoint> pts;
        if (auto* t = dynamic_cast<TrailRenderer*>(it.r))
            pts = trailPoints(*t, t->transform().position(), now, tint);
        else
            pts = linePoints(*static_cast<LineRenderer*>(it.r), tint);
        std::vector<StripVertex> vs = buildStrip(pts, eye);
        if (vs.empty()) continue;
        tris.clear();
        // The count comes from the vertices, not from pts, because buildStrip may have dropped
        // repeated points; using pts.size() could index past the end.
        for (uint32_t k : stripTriangles(vs.size() / 2)) {
            const StripVertex& v = vs[k];
            tris.push_back({v.position.x, v.position.y, v.position.z, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b,
                            v.color.a});
        }
        // Blending is chosen per item since additive and ordinary strips can alternate in depth
        // order. Both modes scale the source colour by its alpha, so a trail's fade works in
        // either; the additive one leaves the framebuffer's alpha unchanged.
        glEnable(GL_BLEND);
        if (additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        unsigned id = draw_.texture(tex);
        draw_.begin(vp);
        draw_.draw(tris.data(), tris.size(), id);
        ++drawn;
    }
    return drawn;
}

}  // namespace pf::gl
