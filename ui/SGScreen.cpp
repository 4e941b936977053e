#include "ui/SGScreen.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Layers.h"
#include "platform/Log.h"
#include "platform/Material.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "ui/SGWidget.h"

namespace ui {

namespace {
// The world's batches in order of creation (per world, so server and client worlds in one
// process batch apart).
struct ScreenRegistry {
    std::vector<pf::Ref<SGScreen>> screens;
};

void removeDead(std::vector<pf::Ref<SGScreen>>& list) {
    std::erase_if(list, [](const pf::Ref<SGScreen>& r) { return !r; });
}
}  // namespace

std::string SGScreen::objectName(const pf::Material* mat, int layer, int group) {
    return "_UIScreen [" + (mat ? mat->name : std::string()) + "]: " + pf::LayerMask::layerToName(layer) + " " +
           std::to_string(group);
}

std::string SGScreen::meshName(const pf::Material* mat) { return "UIScreen for " + (mat ? mat->name : std::string()); }

std::vector<SGScreen*> SGScreen::mScreens(pf::World& world) {
    std::vector<SGScreen*> out;
    if (auto* reg = world.findShared<ScreenRegistry>())
        for (const auto& r : reg->screens)
            if (SGScreen* s = r.get()) out.push_back(s);
    return out;
}

SGScreen* SGScreen::GetScreen(pf::World& world, const std::shared_ptr<pf::Material>& mat, int layer, int group,
                              bool createIfMissing) {
    auto& reg = world.shared<ScreenRegistry>();
    for (const auto& r : reg.screens) {
        SGScreen* s = r.get();
        // A batch on its way out takes no more widgets; the key gets a fresh one.
        if (!s || s->mRetiring) continue;
        if (s->mMat == mat && s->mGroup == group && s->gameObject().layer() == layer) return s;
    }
    if (!createIfMissing) return nullptr;
    pf::GameObject* o = world.createObject(objectName(mat.get(), layer, group));
    o->dontDestroyOnLoad();
    o->setLayer(layer);
    SGScreen* s = o->getComponent<SGScreen>();
    if (!s) s = o->addComponent<SGScreen>();
    s->mMat = mat;
    s->mGroup = group;
    // Joined now, also when a loader holds awake back; awake's join is then a no-op.
    s->join();
    return s;
}

void SGScreen::awake() { join(); }

void SGScreen::join() {
    auto& reg = world().shared<ScreenRegistry>();
    removeDead(reg.screens);
    for (const auto& r : reg.screens)
        if (r.get() == this) return;
    reg.screens.emplace_back(this);
}

void SGScreen::leaveRegistry() {
    if (auto* reg = world().findShared<ScreenRegistry>())
        std::erase_if(reg->screens, [this](const pf::Ref<SGScreen>& r) { return !r || r.get() == this; });
}

void SGScreen::AddWidget(SGWidget* widget) {
    if (!widget) return;
    for (const auto& r : mWidgets)
        if (r.get() == widget) return;
    mWidgets.emplace_back(widget);
    mRebuild = true;
}

void SGScreen::RemoveWidget(SGWidget* widget) {
    for (auto& r : mWidgets)
        if (r.get() == widget) {
            // Emptied in place: the batch step may be walking the list; holes go after the walk.
            r.reset();
            break;
        }
    mRebuild = true;
}

void SGScreen::lateUpdate() {
    if (mRetiring) return;
    // Last to first: a widget that re-registers here is appended and not visited again.
    for (size_t i = mWidgets.size(); i-- > 0;) {
        SGWidget* w = mWidgets[i].get();
        if (!w) {
            mRebuild = true;  // a dropped widget's quads leave the mesh
            continue;
        }
        const bool changed = w->ScreenUpdate();
        mRebuild = changed || mRebuild;
    }
    std::erase_if(mWidgets, [](const pf::Ref<SGWidget>& r) { return !r; });
    if (mWidgets.empty()) {
        mRetiring = true;
        leaveRegistry();
        world().destroy(&gameObject());
        return;
    }
    if (mRebuild) rebuild();
}

void SGScreen::rebuild() {
    mSorted.clear();
    for (const auto& r : mWidgets)
        if (SGWidget* w = r.get()) mSorted.push_back(w);
    // Stable, so widgets of equal depth keep one order from rebuild to rebuild.
    std::stable_sort(mSorted.begin(), mSorted.end(),
                     [](const SGWidget* a, const SGWidget* b) { return SGWidget::CompareFunc(*a, *b) < 0; });

    if (!mFilter) {
        pf::MeshFilter* f = getComponent<pf::MeshFilter>();
        mFilter = f ? f : gameObject().addComponent<pf::MeshFilter>();
    }
    if (!mRen) {
        pf::MeshRenderer* r = getComponent<pf::MeshRenderer>();
        if (!r) {
            r = gameObject().addComponent<pf::MeshRenderer>();
            r->setSharedMaterial(mMat);
        }
        mRen = r;
    }

    for (SGWidget* w : mSorted) {
        const size_t first = mVerts.size();
        w->OnFill(mVerts, mUvs, mCols);
        const pf::Mat4 toWorld = w->transform().localToWorldMatrix();
        for (size_t k = first; k < mVerts.size(); ++k) mVerts[k] = pf::transformPoint(toWorld, mVerts[k]);
    }

    const size_t n = mVerts.size();
    if (n == 0 || n != mUvs.size() || n != mCols.size() || n % 4 != 0) {
        pf::log::error("UIWidgets must fill the buffer with 4 vertices per quad. Found " + std::to_string(n));
    } else {
        if (!mMesh) {
            mMesh = std::make_shared<pf::Mesh>();
            mMesh->name = meshName(mMat.get());
        }
        pf::Mesh& m = *mMesh;
        m.vertices.assign(mVerts.begin(), mVerts.end());
        m.uvs.assign(mUvs.begin(), mUvs.end());
        m.colors.assign(mCols.begin(), mCols.end());
        m.normals.clear();
        m.triangles.resize(n / 4 * 6);
        uint32_t* t = m.triangles.data();
        for (uint32_t k = 0; k < uint32_t(n); k += 4) {
            *t++ = k, *t++ = k + 1, *t++ = k + 2;
            *t++ = k + 2, *t++ = k + 3, *t++ = k;
        }
        m.recalculateBounds();  // also marks the mesh changed, for the renderer's copy
        if (pf::MeshFilter* f = mFilter.get(); f && f->sharedMesh() != mMesh) f->setMesh(mMesh);
    }
    mVerts.clear();
    mUvs.clear();
    mCols.clear();
    mRebuild = false;
}

void SGScreen::onDestroy() {
    leaveRegistry();
    if (pf::MeshFilter* f = mFilter.get()) f->setMesh(nullptr);
    mMesh.reset();
    // With the batch object going, its renderer and mesh holder go with it anyway.
    if (gameObject().destroyRequested()) return;
    if (pf::MeshRenderer* r = mRen.get()) world().destroy(r);
    if (pf::MeshFilter* f = mFilter.get()) world().destroy(f);
}

void SGScreen::describe(pf::ClassBuilder<SGScreen>& c) {
    c.field("mGroup", &SGScreen::mGroup, pf::UsageState);
    // After every other after-frame step (cameras, followers, markers), so the mesh drawn in
    // a frame holds every change made in it.
    c.executionRank(1000);
}

}  // namespace ui
