/*
 * Puts the texture picked by the shared colour index on one material instance every frame. skin()
 * finds and caches that instance, and start() and update() both go through it, so a renderer
 * missing at start is looked for again on later frames.
 */
#include "flow/color.h"

#include "flow/ButtonInterface.h"
#include "flow/ShowcaseTypes.h"
#include "platform/MeshRenderer.h"

namespace flow {

pf::MaterialPtr color::skin() {
    if (skin_) return skin_;
    auto* own = getComponent<pf::Renderer>();
    if (!own) own = getComponentInChildren<pf::Renderer>(true);
    if (!own || !own->sharedMaterial()) return nullptr;
    // Read before material() gives this renderer its own instance, because the loop below finds
    // the other parts by comparing with the original shared material.
    const pf::MaterialPtr shared = own->sharedMaterial();
    skin_ = own->material();
    for (auto* r : gameObject().getComponentsInChildren<pf::Renderer>(true))
        if (r != own && r->sharedMaterial() == shared) r->setMaterial(skin_);
    return skin_;
}

void color::start() { skin(); }

void color::update() {
    if (!missing_.check(*this, "buttonInterface", bool(buttonInterface))) return;
    const pf::MaterialPtr m = skin();
    if (!missing_.check(*this, "material", m != nullptr)) return;
    const size_t i = size_t(colourIndex(buttonInterface->colIndex));
    // With three textures, indices 0 to 2 pass; 3 is logged once and returns early.
    if (i >= textureColor.size()) {
        missing_.once(*this, "textureColor:" + std::to_string(i),
                      "textureColor has no texture " + std::to_string(i) + "; the skin stays as it is");
        return;
    }
    m->setMainTexture(textureColor[i]);
}

void color::describe(pf::ClassBuilder<color>& c) {
    c.field("buttonInterface", &color::buttonInterface);
    c.field("textureColor", &color::textureColor);
}

}  // namespace flow
