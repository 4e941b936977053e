/*
 * Owns the run-time copies of the effect templates and moves their particles to fit the water. At
 * start it fills three lists that share one index: template, live instance and particle system. A
 * slot that can't be filled stays empty, so the indices still match. Two named timers then take
 * over: one corrects particles through the module's height query, the other rebuilds the list of
 * menu names.
 */
#include "water/UndaraModuleFX.h"

#include "platform/Particles.h"
#include "platform/World.h"
#include "water/UndaraModule.h"

namespace water {

UndaraModuleFX::UndaraModuleFX() : clampOptions(kClampLabels.begin(), kClampLabels.end()) {}

// The test for a negative index must come before the cast, which would turn -1 into a huge
// unsigned number.
pf::ParticleSystem* UndaraModuleFX::system(int i) const {
    if (i < 0 || size_t(i) >= systems_.size()) return nullptr;
    return systems_[size_t(i)].get();
}

// A result of 0 makes ClampSystems skip the system, so a missing entry leaves its particles free.
int UndaraModuleFX::clampOf(int i) const {
    if (i < 0 || size_t(i) >= clampIndex.size()) return 0;
    return clampIndex[size_t(i)];
}

void UndaraModuleFX::start() {
    if (pf::Transform* t = transform().find(kParticleParentName)) fxParentObject = &t->gameObject();
    moduleObject = getComponent<UndaraModule>();

    pf::GameObject* parent = fxParentObject.get();
    // Without a parent, without templates or outside play the lists stay empty, and system() then
    // returns null for every index.
    if (world().isPlaying() && !effectsSystems.empty() && parent) {
        const pf::Vec3 p = transform().position();
        fxObjects.assign(effectsSystems.size(), {});
        systems_.assign(effectsSystems.size(), {});
        for (size_t i = 0; i < effectsSystems.size(); ++i) {
            if (!effectsSystems[i]) continue;
            pf::GameObject* inst = world().scenes().instantiate(effectsSystems[i], pf::Vec3(p.x, kParkedHeight, p.z),
                                                                transform().rotation(), parent);
            if (!inst) continue;
            fxObjects[i] = inst;
            systems_[i] = inst->getComponent<pf::ParticleSystem>();
        }
    }

    // The same offset goes into both timers: with a stagger of 0.1 the first clamp comes after
    // 0.25 s and the first name update after 0.3 s.
    stagger = takeStagger(staggerOffset(world()));
    invokeRepeating("ClampSystems", stagger + 0.15f, 0.25f);
    invokeRepeating("UpdateSystems", stagger + 0.2f, 1.f);
}

void UndaraModuleFX::ClampSystems() {
    UndaraModule* mod = moduleObject.get();
    if (!mod) return;
    std::vector<pf::Particle> buffer;
    for (size_t i = 0; i < systems_.size(); ++i) {
        pf::ParticleSystem* ps = systems_[i].get();
        const int clamp = clampOf(int(i));
        if (!ps || clamp == 0) continue;
        ps->getParticles(buffer);
        for (pf::Particle& p : buffer) {
            // The query must run before calcFoundWater, which reports on the latest query only.
            const float L = mod->UndaraGetHeight(p.position, "surfaceLevel");
            // Over dry ground there is no surface to keep to (the query says -2 there).
            if (!mod->calcFoundWater()) continue;
            // With L = 5, atSurface puts a particle at 5.2; belowSurface lowers one at 5 to 4.8
            // but leaves one at 3 alone; aboveSurface lifts one at 4 to 5.2.
            switch (clamp) {
                case int(Und_FX_ClampType::atSurface): p.position.y = L + kClampMargin; break;
                case int(Und_FX_ClampType::belowSurface):
                    if (p.position.y > L - kClampMargin) p.position.y = L - kClampMargin;
                    break;
                case int(Und_FX_ClampType::aboveSurface):
                    if (p.position.y < L + kClampMargin) p.position.y = L + kClampMargin;
                    break;
                default: break;
            }
        }
        // The loop changed copies in the buffer, so nothing moves until they are written back.
        ps->setParticles(buffer);
        ps->play();
    }
}

void UndaraModuleFX::UpdateSystems() {
    sysNames.clear();
    // "None" takes entry 0, so entry k names template k - 1, the numbering emitters use.
    sysNames.emplace_back("None");
    for (size_t n = 0; n < effectsSystems.size(); ++n) {
        std::string name = effectsSystems[n] ? effectsSystems[n].name : std::string("---");
        // Blanks keep equal names apart in menus.
        name.append(n, ' ');
        sysNames.push_back(std::move(name));
    }
}

void UndaraModuleFX::onApplicationQuit() {
    for (auto& o : fxObjects)
        if (pf::GameObject* g = o.get()) world().destroy(g);
}

void UndaraModuleFX::describe(pf::ClassBuilder<UndaraModuleFX>& c) {
    using U = UndaraModuleFX;
    c.field("effectsLabels", &U::effectsLabels);
    c.field("effectsSystems", &U::effectsSystems);
    c.field("systemClampType", &U::systemClampType);
    c.field("clampIndex", &U::clampIndex);
    c.field("clampOptions", &U::clampOptions);
    c.field("useDarkUI", &U::useDarkUI);
    c.message("ClampSystems", &U::ClampSystems);
    c.message("UpdateSystems", &U::UpdateSystems);
}

}  // namespace water
