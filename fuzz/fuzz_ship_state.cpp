// The ship state stream reader under libFuzzer: any values a peer may send as a ship's state.
// The first eight bytes are the update's time stamp (any bits, not-a-number included), the rest
// a value list as the wire carries it. Whatever arrives, the copy's inputs stay within -1..1,
// its body stays finite and within the world, and a refused update changes nothing. The first
// byte's low bit also picks whether the copy's body starts kinematic.
// Seeds: fuzz/corpus/ship_state (a full update, a turning-only and a movement-only one).
// Links: space
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/ValueCodec.h"
#include "platform/World.h"
#include "space/Classes.h"
#include "space/Spaceship.h"

namespace {

struct Copy {
    pf::World world;
    pf::Rigidbody* body = nullptr;
    space::Spaceship* ship = nullptr;

    Copy() {
        pf::log::setEcho(false);
        space::registerClasses();
        pf::GameObject* o = world.createObject("Remote");
        body = o->addComponent<pf::Rigidbody>();
        body->useGravity = false;
        body->isKinematic = true;
        o->addComponent<pf::BoxCollider>();
        ship = o->addComponent<space::Spaceship>();
        world.frame(0.02, 1);
    }
};

bool inputOk(const pf::Vec3& v) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Copy c;
    if (size < 8) return 0;
    double stamp;
    std::memcpy(&stamp, data, 8);
    std::vector<pf::Value> values;
    pf::ByteReader r({data + 8, size - 8});
    if (!pf::decodeValues(r, values)) return 0;

    // Each input starts from rest at the origin, kinematic (as remote copies are made) or not.
    c.body->isKinematic = (data[0] & 1) != 0;
    c.body->setPosition({0, 0, 0});
    c.body->setVelocity({0, 0, 0});
    const pf::Vec3 before = c.body->position();
    const double lastBefore = c.ship->mLastPacketTime;
    pf::net::StateStream s(std::move(values));
    pf::MessageSource info;
    info.timestamp = stamp;
    info.remote = true;
    c.ship->onSerializeState(s, info);
    if (s.failed() && (c.ship->mLastPacketTime != lastBefore || c.body->position() != before)) std::abort();
    c.world.frame(0.02, 1);
    if (!inputOk(c.ship->moveInput()) || !inputOk(c.ship->turningInput()) || !inputOk(c.ship->movement())) std::abort();
    const pf::Vec3 p = c.body->position();
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || std::fabs(p[i]) > 1.01f * space::Spaceship::kMaxStreamCoordinate) std::abort();
    // Keep the clock ahead of the stamps so later inputs are not all old.
    if (std::isfinite(c.ship->mLastPacketTime) && c.ship->mLastPacketTime > c.world.time.unscaledTime)
        c.world.time.unscaledTime = c.ship->mLastPacketTime;
    return 0;
}
