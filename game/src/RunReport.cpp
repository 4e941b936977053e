/*
 * Collects what a run achieved, for a report at its end. Called once a frame, observe notes each
 * new hero state through visit, adds up the distance covered and counts water entries and splashes
 * at slide ends; it compares with what the previous call saw, so skipped frames distort the
 * totals. The states and the places where they were first seen lie in two parallel lists, which
 * visited and placeOf search. bodiesAfloat stands apart: it examines the world as it is at the
 * call and remembers nothing.
 */
#include "game/src/RunReport.h"

#include <algorithm>
#include <cmath>

#include "flow/sliding.h"
#include "hero/HeroAnim.h"
#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/HeroSwim.h"
#include "platform/Layers.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "water/fx_buoyancy.h"

namespace game {

namespace {
constexpr const char* kSplashClone = "FX_Splash(Clone)";
// A splash this close to a slide end was thrown by it (slides spawn at their own position).
constexpr float kSlideSplashReach = 0.5f;
// The hero's capsule and its bones, which the look down must not see.
constexpr int kHeroLayer = 10, kRagdollLayer = 11;

// A value without a name is reported as its number, so it still counts as a state of its own.
template <class E>
std::string nameOf(E e) {
    const std::string_view n = pf::enumName(e);
    return n.empty() ? std::to_string(int(e)) : std::string(n);
}
}  // namespace

bool RunReport::visited(const std::string& state) const {
    return std::find(states_.begin(), states_.end(), state) != states_.end();
}

// An unknown state gives the shared empty list, as does one first seen with nothing there. Do not
// hold the reference across observe, which can add to places_.
const std::vector<std::string>& RunReport::placeOf(const std::string& state) const {
    static const std::vector<std::string> none;
    auto it = std::find(states_.begin(), states_.end(), state);
    return it == states_.end() ? none : places_[size_t(it - states_.begin())];
}

// Only the first visit counts; later ones leave the recorded place alone. Names run from the
// object up to its root, such as plank, bridge, level, and a null place gives an empty list.
void RunReport::visit(std::string state, const pf::GameObject* place) {
    if (visited(state)) return;
    states_.push_back(std::move(state));
    std::vector<std::string> names;
    for (const pf::GameObject* o = place; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        names.push_back(o->name);
    // Added even when empty, because a state's index in states_ is also its index here.
    places_.push_back(std::move(names));
}

void RunReport::observe(pf::World& w) {
    if (!hero_)
        if (auto* m = w.findComponent<hero::HeroMotor>()) hero_ = &m->gameObject();
    if (pf::GameObject* h = hero_.get()) {
        // What lies under the hero: the beam it balances on, the pool it swims in.
        const pf::Vec3 p = h->transform().position();
        const uint32_t notTheHero = ~(pf::LayerMask::bit(kHeroLayer) | pf::LayerMask::bit(kRagdollLayer));
        pf::GameObject* under = nullptr;
        // Looks down at most once a frame when something is hit; after a miss the next call casts
        // again. The argument is evaluated before visit can return early, so the ray is cast for
        // known states too.
        auto below = [&]() -> pf::GameObject* {
            // Starting half a unit above the hero's position keeps ground level with that position
            // in front of the ray, which ends 11.5 units below it.
            if (!under)
                if (auto hit = w.physics().raycast(p + pf::Vec3{0, 0.5f, 0}, {0, -1, 0}, 12, notTheHero)) under = hit->gameObject.get();
            return under;
        };
        auto* c = h->getComponent<hero::HeroClimb>();
        pf::GameObject* climbed = c ? c->current() : nullptr;
        if (auto* m = h->getComponent<hero::HeroMotor>()) visit("motor:" + nameOf(m->moveState), below());
        if (auto* a = h->getComponent<hero::HeroAnim>()) {
            const std::string s = "anim:" + nameOf(a->mainState);
            // While climbing, the climbed object is the place, not the ground far below; without
            // one, the look down serves.
            visit(s, a->mainState == hero::anim::MainState::Climbing && climbed ? climbed : below());
            if (a->attackState != hero::anim::AttackState::None) visit("attack:" + nameOf(a->attackState), below());
        }
        if (c && c->climbState != hero::climb::ClimbState::None) visit("climb:" + nameOf(c->climbState), climbed);
        if (auto* s = h->getComponent<hero::HeroSwim>()) {
            if (s->isSwimming) {
                visit("swim:Swimming", below());
                if (pf::sqrMagnitude(s->diveVector()) > 0) visit("swim:Diving", below());
            }
            // Counts only the change from not swimming to swimming, so a long swim is one entry.
            // swimming_ must be updated after this test.
            if (s->isSwimming && !swimming_) ++waterEntries_;
            swimming_ = s->isSwimming;
        }
        if (havePos_) {
            const float d = pf::distance(p, lastPos_);
            // A jump of kTeleport or more is not distance travelled. lastPos_ moves along
            // regardless, so counting resumes from the new spot.
            if (d < kTeleport) distance_ += d;
        }
        lastPos_ = p;
        havePos_ = true;
    }

    // Splashes are short-lived clones; each is looked at once, in the frame it first shows.
    std::erase_if(seenSplashes_, [](const pf::Ref<pf::GameObject>& r) { return !r; });
    std::vector<pf::Vec3> slideEnds;
    for (auto* s : w.findComponents<flow::sliding>()) slideEnds.push_back(s->transform().position());
    for (pf::GameObject* o : w.objects()) {
        if (o->name != kSplashClone) continue;
        if (std::any_of(seenSplashes_.begin(), seenSplashes_.end(), [o](const auto& r) { return r.get() == o; }))
            continue;
        // Remembered before the distance test, so a splash away from every slide is not tested
        // again in later frames.
        seenSplashes_.emplace_back(o);
        const pf::Vec3 p = o->transform().position();
        // One splash adds one at most, even when several slide ends are within reach.
        if (std::any_of(slideEnds.begin(), slideEnds.end(),
                        [&](const pf::Vec3& e) { return pf::distance(e, p) < kSlideSplashReach; }))
            ++slideSplashes_;
    }
}

RunReport::Afloat RunReport::bodiesAfloat(const pf::World& w) {
    Afloat out;
    std::vector<const pf::Rigidbody*> counted;
    for (auto* point : w.findComponents<water::fx_buoyancy>()) {
        const pf::Rigidbody* body = point->body();
        // Several buoyancy points can share a body, which counts once: four points on one raft
        // give one buoyant body. The first point found speaks for it.
        if (!body || std::find(counted.begin(), counted.end(), body) != counted.end()) continue;
        counted.push_back(body);
        ++out.buoyant;
        const float y = body->gameObject().transform().position().y;
        // The body's own height is compared with the point's surface, and must be within the band
        // above or below it. Each body counted here is already in buoyant, so afloat never exceeds
        // it.
        if (point->isOver == 1.f && std::fabs(y - point->surfaceLevel) < kAfloatBand) ++out.afloat;
    }
    return out;
}

}  // namespace game
