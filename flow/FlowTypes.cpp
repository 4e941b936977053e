/*
 * Helpers with which components handle unset references: log the problem, then do nothing. A
 * MissingRefs remembers the keys it has logged, so checks made every frame do not flood the log.
 */
#include "flow/FlowTypes.h"

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace flow {

std::string describeOwner(const pf::Component& c) {
    return c.classInfo().name + " on \"" + c.transform().path() + "\"";
}

// Looks at every need instead of stopping at the first gap, so one call reports them all. A field
// logged earlier still makes the result false.
bool MissingRefs::check(const pf::Component& c, std::initializer_list<Need> needs) {
    bool ok = true;
    for (const Need& n : needs) {
        if (n.present) continue;
        ok = false;
        if (logged_.insert(n.field).second)
            pf::log::error(describeOwner(c) + ": " + n.field + " is not set; it does nothing");
    }
    return ok;
}

void MissingRefs::once(const pf::Component& c, const std::string& key, const std::string& what) {
    // Shares its set of keys with check(), so a key equal to a field name would silence one of the
    // two messages.
    if (logged_.insert(key).second) pf::log::error(describeOwner(c) + ": " + what);
}

void setVisible(const pf::Ref<pf::GameObject>& o, Visibility v) {
    if (pf::GameObject* g = o.get()) g->setActive(v == Visibility::On);
}

bool loadScene(pf::Component& c, MissingRefs& missing, const std::string& scene, const char* field) {
    if (!missing.check(c, field, !scene.empty())) return false;
    c.world().scenes().loadLevel(scene);
    return true;
}

pf::GameObject* spawnHere(pf::Component& c, MissingRefs& missing, const pf::TemplateRef& t, const char* field) {
    if (!missing.check(c, field, !t.empty())) return nullptr;
    pf::Scenes& scenes = c.world().scenes();
    if (!scenes.hasTemplate(t.name)) {
        // The suffix keeps this key apart from the plain field name, so an empty field and an
        // unknown template can each be logged.
        missing.once(c, std::string(field) + ":unknown",
                     std::string(field) + " names no template (\"" + t.name + "\"); it does nothing");
        return nullptr;
    }
    pf::Transform& tr = c.transform();
    return scenes.instantiate(t, tr.position(), tr.rotation());
}

}  // namespace flow
