#pragma once
// A single projector throwing caustic light: it gives the projector a caustic material and
// flips the material's caustic texture through a list of frames, one every `Delay` seconds.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Texture.h"

namespace pf {
class Projector;
}

namespace water {

class causticsProjector : public pf::Component {
public:
    std::vector<pf::TexturePtr> images;
    float Delay = 0;          // seconds per frame
    int curImage = 0;
    float curTime = 0;
    pf::Ref<pf::Projector> p;
    bool setParameters = true;
    float CausticIntensity = 0;
    float HeightCut = 0;
    float UnderWaterCut = 0;
    float CausticsSize = 0.33f;
    bool UpdateProjector = false;

    static constexpr const char* kShaderName = "Lumo/Water Shader/Caustics";
    static constexpr const char* kMaterialName = "Caustics Material";

    void update() override;
    static void describe(pf::ClassBuilder<causticsProjector>& c);

private:
    bool reportedMissing_ = false;
};

}  // namespace water
