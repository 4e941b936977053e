#pragma once
// The kit's services live on hidden objects of their world, found by name, so that every
// world (a server and its clients in one process) has its own.
#include <string_view>

#include "platform/Object.h"
#include "platform/World.h"

namespace space::detail {

// The first live T on an object of that name for which `counts` holds.
template <class T, class Pred>
T* findHiddenHost(pf::World& world, std::string_view name, Pred counts) {
    for (pf::GameObject* o : world.objects()) {
        if (o->name != name || o->destroyRequested()) continue;
        if (T* c = o->getComponent<T>(); c && counts(*c)) return c;
    }
    return nullptr;
}

// A new object of that name, kept across level loads, carrying a new T.
template <class T>
T& makeHiddenHost(pf::World& world, std::string_view name) {
    pf::GameObject* o = world.createObject(std::string(name));
    o->dontDestroyOnLoad();
    return *o->addComponent<T>();
}

}  // namespace space::detail
