/*
 * Keeps a caustic material on one projector and plays a list of textures through it. Each update
 * handles a rebuild request, looks for the projector if none is held, creates the material if it
 * is absent, then pushes the settings and advances the frame clock. That order matters, because
 * the later steps write to the material that the earlier ones guarantee.
 */
#include "water/causticsProjector.h"

#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace water {

void causticsProjector::update() {
    if (UpdateProjector) {
        // With the material dropped, the creation block below builds a new one in this same update
        // from the current field values.
        if (pf::Projector* pj = p.get()) pj->material = nullptr;
        pf::log::info("Projector updated !");
        UpdateProjector = false;
    }
    pf::Projector* pj = p.get();
    if (!pj) {
        // Said once when found, and once (as a warning) while there is none, not every frame.
        p = getComponent<pf::Projector>();
        if (p) {
            pf::log::info("Projector Found !");
            reportedMissing_ = false;
        } else if (!reportedMissing_) {
            reportedMissing_ = true;
            pf::log::warning("causticsProjector on '" + gameObject().name + "': no Projector on the object");
        }
        // Even a successful find ends this update; the material is made on the next one.
        return;
    }
    const pf::TexturePtr first = images.empty() ? nullptr : images.front();
    if (!pj->material) {
        auto& r = world().rendering();
        auto m = pf::Material::create(r.findShader(kShaderName), kMaterialName);
        m->setTexture("_Caustic", first);
        m->setFloat("_CausticsScale", CausticsSize);
        m->setFloat("_CausticIntensity", CausticIntensity);
        m->setColor("_CausticColor", pf::Color(1, 1, 1, 1));
        m->setFloat("_HeightCut", HeightCut);
        m->setFloat("_UnderwaterCut", UnderWaterCut);
        pj->material = m;
    }
    pf::Material& m = *pj->material;
    if (setParameters) {
        m.setFloat("_HeightCut", HeightCut);
        m.setFloat("_UnderwaterCut", UnderWaterCut);
        m.setFloat("_CausticsScale", CausticsSize);
        m.setFloat("_CausticsIntensity", CausticIntensity);
    }
    curTime += world().time.dt();
    if (curTime >= Delay) {
        // The excess is dropped, not carried over: with Delay 0.1 and steps of 0.04, the clock
        // reaches 0.12 on the third update and restarts from 0.
        curTime = 0;
        if (!images.empty()) {
            // A list that shrank (or an index set by hand) starts again at the first frame.
            if (curImage < 0 || curImage >= int(images.size())) curImage = 0;
            m.setTexture("_Caustic", images[size_t(curImage)]);
            curImage = (curImage + 1) % int(images.size());
        }
    }
}

// reportedMissing_ is left out, as it only keeps the warning from repeating.
void causticsProjector::describe(pf::ClassBuilder<causticsProjector>& c) {
    using U = causticsProjector;
    c.field("images", &U::images);
    c.field("Delay", &U::Delay);
    c.field("curImage", &U::curImage);
    c.field("curTime", &U::curTime);
    c.field("p", &U::p);
    c.field("setParameters", &U::setParameters);
    c.field("CausticIntensity", &U::CausticIntensity);
    c.field("HeightCut", &U::HeightCut);
    c.field("UnderWaterCut", &U::UnderWaterCut);
    c.field("CausticsSize", &U::CausticsSize);
    c.field("UpdateProjector", &U::UpdateProjector);
}

}  // namespace water
