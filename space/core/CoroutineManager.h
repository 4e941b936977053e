#pragma once
// A host for timed sequences that must keep running when the component that built them is
// disabled or destroyed, and across level loads: a hidden object "_CoroutineManager" of each
// world, made on first use.
//
//   space::CoroutineManager::Add(world(), fadeOut(Ref<Light>(light)));
//
// A routine that outlives its starter must not touch the starter except through handles.
#include "platform/Component.h"
#include "platform/Routine.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class CoroutineManager : public pf::Component {
public:
    // The world's live host, or null.
    static CoroutineManager* mInstance(pf::World& world);
    // Starts en on the host (made when there is none); it runs at once up to its first wait.
    static pf::RoutineId Add(pf::World& world, pf::Routine en);

    void onApplicationQuit() override;

private:
    // Set on quit: the host is forgotten and the next Add makes a new one.
    bool mForgotten = false;
};

}  // namespace space
