#pragma once
// Scrolls a texture of the object's material: its offset grows by `rpm` every second. ScrollUV
// moves the main texture, ScrollDetailUV the one named "_Detail".
#include <string>

#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class ScrollUV : public pf::Component {
public:
    pf::Vec2 rpm{0, 0};  // texture offset per second
    pf::MaterialPtr mMat;

    ScrollUV() : ScrollUV("_MainTex") {}

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<ScrollUV>& c);

protected:
    explicit ScrollUV(std::string texture) : mTexture(std::move(texture)) {}

private:
    std::string mTexture;  // the texture property that scrolls
};

class ScrollDetailUV : public ScrollUV {
public:
    ScrollDetailUV() : ScrollUV("_Detail") {}
};

}  // namespace space
