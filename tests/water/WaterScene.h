#pragma once
// A small water scene for tests: the module object, a camera and a water surface with its four
// children, plus a private data folder for the preset files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "support/TestWorld.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"

namespace wtest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline fs::path dataDir() { return fs::path(WP_SOURCE_DIR) / "tests" / "water" / "data"; }

// A square in the XZ plane, `size` wide, centred on the origin, facing up, uvs 0..1.
inline pf::MeshPtr planeMesh(float size) {
    auto m = std::make_shared<pf::Mesh>();
    m->name = "water plane";
    const float h = size / 2;
    m->vertices = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3};
    m->recalculateNormals();
    m->recalculateBounds();
    return m;
}

// Points pf::dataFolder() at a fresh folder for the life of the object.
class DataFolder {
public:
    explicit DataFolder(const std::string& tag) {
        root_ = fs::temp_directory_path() / ("wp-water-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Resources");
        const char* old = std::getenv("WP_DATA_DIR");
        if (old) old_ = old, hadOld_ = true;
        ::setenv("WP_DATA_DIR", root_.c_str(), 1);
    }
    ~DataFolder() {
        if (hadOld_)
            ::setenv("WP_DATA_DIR", old_.c_str(), 1);
        else
            ::unsetenv("WP_DATA_DIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path resources() const { return root_ / "Resources"; }
    fs::path root() const { return root_; }
    void copy(const std::string& fixture, const std::string& as = {}) const {
        fs::copy_file(dataDir() / fixture, resources() / (as.empty() ? fixture : as),
                      fs::copy_options::overwrite_existing);
    }

private:
    fs::path root_;
    std::string old_;
    bool hadOld_ = false;
};

struct WaterScene {
    wpt::TestWorld w;
    pf::GameObject* moduleObject = nullptr;
    water::UndaraModule* module = nullptr;
    water::UndaraModuleLib* lib = nullptr;
    pf::GameObject* cameraObject = nullptr;
    pf::Camera* camera = nullptr;
    pf::GameObject* water = nullptr;
    water::UndaraObject* surface = nullptr;
    pf::GameObject* mainChild = nullptr;
    pf::MeshCollider* collider = nullptr;
    pf::GameObject* farChild = nullptr;
    pf::GameObject* reflectionChild = nullptr;

    // typeIndex is set before the surface wakes up, as a scene file would.
    explicit WaterScene(int typeIndex = 1, bool withModule = true, float size = 10) {
        if (withModule) {
            moduleObject = w.object(water::kModuleObjectName);
            module = moduleObject->addComponent<water::UndaraModule>();
            lib = moduleObject->addComponent<water::UndaraModuleLib>();
        }
        cameraObject = w.object("Main Camera");
        cameraObject->tag = "MainCamera";
        camera = cameraObject->addComponent<pf::Camera>();
        cameraObject->transform().setPosition({0, 5, -12});
        cameraObject->transform().setEulerAngles({20, 0, 0});

        water = w.object("Water");
        mainChild = w.object(water::kSurfaceChildName, water);
        mainChild->setLayer(water::kWaterLayer);
        auto mesh = planeMesh(size);
        mainChild->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
        mainChild->addComponent<pf::MeshRenderer>();
        collider = mainChild->addComponent<pf::MeshCollider>();
        collider->mesh = mesh;
        farChild = w.object(water::kFarPlaneChildName, water);
        farChild->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
        farChild->addComponent<pf::MeshRenderer>();
        reflectionChild = w.object(water::kReflectionChildName, water);
        reflectionChild->addComponent<pf::MeshFilter>()->setSharedMesh(mesh);
        reflectionChild->addComponent<pf::MeshRenderer>();
        w.object(water::kShorelineChildName, water);
        addSurface(typeIndex);
        // Camera above the water until the module's first sample says otherwise.
        if (module) module->currentObjectDepth = -1;
        surface->currentWaterLevel = -1;
    }

    void addSurface(int typeIndex) {
        // Fields first, then awake, the way a loader builds it.
        w->beginLoading();
        surface = water->addComponent<water::UndaraObject>();
        surface->typeIndex = typeIndex;
        w->endLoading();
        w->awakeLoaded({water});
    }

    pf::MaterialPtr M() const { return surface->surfaceMaterial(); }
    pf::MaterialPtr F() const { return surface->farMaterial(); }
    void frames(int n, double dt = 0.02) { w.frames(n, dt, 1); }
};

}  // namespace wtest
