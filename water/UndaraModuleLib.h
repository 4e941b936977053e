#pragma once
// Editor-set assets of the water module: the textures surfaces put into their materials, the
// working shaders of the current tier, materials and the built-in preset files.
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Texture.h"

namespace water {

class UndaraModuleLib : public pf::Component {
public:
    pf::TexturePtr texDisplace, texHeight1, texHeight2, texFoam;
    pf::TexturePtr texRampWave, texRampDepth, texRampBlur, texRampFoam, texWave;
    pf::TexturePtr texCube1, texBlank;
    // Written by surfaces on every tier change: surface, under water, refraction effect, far plane.
    pf::ShaderPtr shader1, shader2, shader3, shader4;
    pf::MaterialPtr materialSurface, materialSurfaceScale, materialSurfaceShadow;
    std::vector<pf::ShaderPtr> shaderRepository;
    // Names of built-in text assets in the preset file format (the built-in store).
    std::vector<std::string> presetRepository;

    static void describe(pf::ClassBuilder<UndaraModuleLib>& c);
};

}  // namespace water
