/*
 * Turns world time into a cell number each frame and writes that cell's offset and scale to the
 * material. start() has to read the material's tiling first, because update() overwrites that
 * scale and multiplies every cell by the stored value.
 */
#include "flow/BumpTextureTileAnimation.h"

#include <cmath>

#include "platform/MeshRenderer.h"
#include "platform/World.h"

namespace flow {

namespace {
pf::MaterialPtr materialOf(pf::Component& c, MissingRefs& missing) {
    auto* r = c.getComponent<pf::Renderer>();
    pf::MaterialPtr m = r ? r->material() : nullptr;
    missing.check(c, "material", m != nullptr);
    return m;
}
}  // namespace

void BumpTextureTileAnimation::start() {
    if (pf::MaterialPtr m = materialOf(*this, missing_)) initTiling = m->getTextureScale(kProperty);
}

void BumpTextureTileAnimation::update() {
    // A grid without cells has no frame to show (and would divide by zero).
    if (uvAnimationTileX < 1 || uvAnimationTileY < 1) {
        missing_.once(*this, "tiles", "the tile grid needs at least one cell each way; it does nothing");
        return;
    }
    pf::MaterialPtr m = materialOf(*this, missing_);
    if (!m) return;
    // Widened before the multiplication, so two large int counts cannot overflow.
    const int64_t cells = int64_t(uvAnimationTileX) * uvAnimationTileY;
    // Negative or huge frame counts still land on a cell.
    const double frame = std::fmod(std::floor(world().time.time * double(framesPerSecond)), double(cells));
    // fmod keeps the sign of its dividend, so adding cells before the second modulo brings a
    // negative frame back into range: with 16 cells, -3 becomes 13.
    const int64_t n = std::isfinite(frame) ? (int64_t(frame) + cells) % cells : 0;
    const float tx = float(uvAnimationTileX), ty = float(uvAnimationTileY);
    const int64_t column = n % uvAnimationTileX, row = n / uvAnimationTileX;
    const pf::Vec2 cell{1 / tx, 1 / ty};
    // Rows count down from the top while the offset counts up: on a 4 x 4 grid, n = 6 is column 2,
    // row 1, which gives the offset (0.5, 0.5).
    m->setTextureOffset(kProperty, {float(column) / tx, 1 - cell.y - float(row) / ty});
    m->setTextureScale(kProperty, {cell.x * initTiling.x, cell.y * initTiling.y});
}

void BumpTextureTileAnimation::describe(pf::ClassBuilder<BumpTextureTileAnimation>& c) {
    c.field("uvAnimationTileX", &BumpTextureTileAnimation::uvAnimationTileX);
    c.field("uvAnimationTileY", &BumpTextureTileAnimation::uvAnimationTileY);
    c.field("framesPerSecond", &BumpTextureTileAnimation::framesPerSecond);
    c.field("initTiling", &BumpTextureTileAnimation::initTiling);
}

}  // namespace flow
