#pragma once
// Shared pieces of the vehicle tests: a world with a road of nodes and bodies to drive on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/SplineMesh.h"
#include "support/TestWorld.h"
#include "vehicles/VehicleContent.h"

namespace vehicletest {

class VehicleTest : public ::testing::Test {
protected:
    // The object "Road" with a lofted surface (collider included) through these node positions.
    pf::SplineMesh* road(const std::vector<pf::Vec3>& points, bool closed = false, float halfWidth = 5) {
        pf::GameObject* r = w.object("Road");
        r->addComponent<pf::MeshFilter>();
        r->addComponent<pf::MeshCollider>();
        for (size_t i = 0; i < points.size(); ++i) w.object("Node" + std::to_string(i), r)->transform().setPosition(points[i]);
        auto* s = r->addComponent<pf::SplineMesh>();
        s->shape = {{-halfWidth, 0}, {halfWidth, 0}};
        s->closed = closed;
        return s;
    }
    // A straight road along +z, a node every 10 m.
    pf::SplineMesh* straightRoad(int nodes = 6) {
        std::vector<pf::Vec3> p;
        for (int i = 0; i < nodes; ++i) p.push_back({0, 0, 10.f * float(i)});
        return road(p);
    }
    // A ball-shaped body that cannot tip over, as the karts are.
    pf::Rigidbody* body(const std::string& name, pf::Vec3 at, bool gravity = true) {
        pf::GameObject* o = w.object(name);
        o->transform().setPosition(at);
        auto* rb = o->addComponent<pf::Rigidbody>();
        rb->mass = 100;
        rb->useGravity = gravity;
        rb->constraints = pf::constraints::FreezeRotation;
        auto* c = o->addComponent<pf::SphereCollider>();
        c->center = {0, 0.5f, 0};
        return rb;
    }
    static size_t logged(std::string_view text) { return pf::log::count(text); }

    // A flat ground box of the given half size, its top at y = 0.
    pf::GameObject* ground(float half = 200, float friction = 0.9f) {
        pf::GameObject* g = w.object("Ground");
        g->transform().setPosition({0, -0.5f, 0});
        auto* c = g->addComponent<pf::BoxCollider>();
        c->size = {2 * half, 1, 2 * half};
        c->material = std::make_shared<pf::PhysicMaterial>();
        c->material->dynamicFriction = c->material->staticFriction = friction;
        return g;
    }
    // An instance of one of the game's vehicle templates (game/templates).
    pf::GameObject* vehicle(const char* name, pf::Vec3 at, float yaw = 0) {
        if (!w->scenes().hasTemplate(name)) {
            wpt::loadGameLibrary(w.world());
            vehicles::registerVehicleContent(w.world());
            w->scenes().registerTemplateFolder("templates");
        }
        return w->scenes().instantiate(pf::TemplateRef(name), at, pf::euler(0, yaw, 0));
    }

    wpt::TestWorld w;
};

}  // namespace vehicletest
