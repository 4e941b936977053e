#pragma once
// Plays a normal-map atlas as a flip book: the "_BumpMap" offset and scale pick one cell of a
// tilesX x tilesY grid, read left to right from the top row, at a fixed frame rate.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace flow {

class BumpTextureTileAnimation : public pf::Component {
public:
    static constexpr const char* kProperty = "_BumpMap";

    int uvAnimationTileX = 4;
    int uvAnimationTileY = 4;
    float framesPerSecond = 60;
    pf::Vec2 initTiling{0, 0};  // the material's own tiling, taken at start

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<BumpTextureTileAnimation>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
