#pragma once
// The ribbon behind the sword blade: while a slash is under way in the sword stance, the blade's
// base and tip are recorded as sections and built into a strip mesh that fades along its length.
#include <deque>
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class MeshFilter;
}

namespace hero {

class HeroAnim;

// One recorded blade position, in world space.
struct TrailSection {
    pf::Vec3 startP{0, 0, 0};  // blade base
    pf::Vec3 endP{0, 0, 0};    // blade tip
    float time = 0;            // game time when recorded
};

class TrailFX : public pf::Component {
public:
    pf::Ref<pf::GameObject> endPoint;  // blade tip
    float time = 0.4f;                 // lifetime of a section, seconds
    float minDistance = 0.1f;          // base movement needed before a new section
    pf::Color startColor{1, 1, 1, 1};
    pf::Color endColor{1, 1, 1, 0};
    std::string atkState = "None";  // last melee signal value

    void start() override;
    void lateUpdate() override;

    // Melee signal listener.
    void DoAtkState(std::string s);

    // Read-only views of the private state, for tools and tests.
    const std::deque<TrailSection>& trailSections() const { return sections; }  // newest first
    bool clean() const { return isClean; }
    pf::GameObject* basePoint() const { return startPoint.get(); }
    HeroAnim* heroAnim() const { return hMotion.get(); }

    static void describe(pf::ClassBuilder<TrailFX>& c);

private:
    void buildMesh(float now);
    void clearTrail();

    pf::Ref<pf::GameObject> startPoint;
    pf::Ref<pf::MeshFilter> mf;
    pf::Ref<HeroAnim> hMotion;
    std::deque<TrailSection> sections;
    bool isClean = false;
    bool reportedEnd_ = false;
};

}  // namespace hero
