/*
 * Moves the local player's body by the input axes and, on a press of space, pushes the shared prop
 * away from it. Movement acts directly on this body, while the push goes through the prop's
 * NetworkRigidbody.
 */
#include "game/src/NetPusher.h"

#include <algorithm>

#include "net/NetworkManager.h"
#include "net/NetworkRigidbody.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace game {

void NetPusher::update() {
    if (!net::NetworkManager::IsMine(this)) return;
    pf::World& w = world();
    pf::Input& in = w.input();
    auto* rb = getComponent<pf::Rigidbody>();
    pf::Vec3 move(in.getAxis("Horizontal"), 0, in.getAxis("Vertical"));
    if (rb && pf::magnitude(move) > 1e-3f) {
        // Clamping the length to 1 keeps diagonals no faster: both axes at 1 still give speed 4,
        // about 0.067 m in a 1/60 s frame.
        pf::Vec3 p = rb->position() + pf::clampMagnitude(move, 1) * (speed * float(w.time.deltaTime));
        p.x = std::clamp(p.x, -arenaHalfSize, arenaHalfSize);
        p.z = std::clamp(p.z, -arenaHalfSize, arenaHalfSize);
        rb->movePosition(p);
    }
    if (!in.getKeyDown(pf::Key::Space)) return;
    pf::GameObject* ball = w.find(prop);
    auto* ballBody = ball ? ball->getComponent<pf::Rigidbody>() : nullptr;
    auto* push = ball ? ball->getComponent<net::NetworkRigidbody>() : nullptr;
    if (!ballBody || !push) return;
    pf::Vec3 away = ballBody->position() - transform().position();
    away.y = 0;
    pf::Vec3 dir = pf::normalize(away);
    // With the prop straight above or below, no horizontal direction is left, so the body's facing
    // is used.
    if (pf::magnitude(dir) < 0.5f) dir = transform().forward();
    push->AddForceAtPosition((dir + pf::Vec3(0, 0.25f, 0)) * pushForce, ballBody->worldCenterOfMass());
    ++pushes;
}

void NetPusher::describe(pf::ClassBuilder<NetPusher>& c) {
    c.field("speed", &NetPusher::speed);
    c.field("pushForce", &NetPusher::pushForce);
    c.field("arenaHalfSize", &NetPusher::arenaHalfSize);
    c.field("prop", &NetPusher::prop);
}


}  // namespace game
