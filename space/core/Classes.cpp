/*
 * Registers the engine's classes first, then the core's own. EventPlayAnimation refers to
 * EventListener by name, so it is registered after it.
 */
#include "space/core/Classes.h"

#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "space/core/CoroutineManager.h"
#include "space/core/EventListener.h"
#include "space/core/EventPlayAnimation.h"
#include "space/core/SGUpdateManager.h"

namespace space::core {

void registerClasses() {
    pf::registerClasses();
    pf::registerClass<CoroutineManager>("CoroutineManager");
    pf::registerClass<EventListener>("EventListener");
    pf::registerClass<EventPlayAnimation>("EventPlayAnimation", "EventListener");
    pf::registerClass<SGUpdateManager>("SGUpdateManager");
}

}  // namespace space::core
