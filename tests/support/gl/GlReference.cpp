/*
 * Creates one GL context per test suite and checks rendered frames against PNG files. The context
 * is a raw static pointer, taken over before the suite's first test and deleted after its last, so
 * GL state left by one test is still there for the next. An environment variable, read at each
 * comparison, decides whether the PNG is rewritten or checked.
 */
#include "support/gl/GlReference.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace wpt {

pf::gl::GlContext* GlSuite::context_ = nullptr;
std::string GlSuite::skipReason_;

void GlSuite::SetUpTestSuite() {
    // Has to come before the context is created, because Mesa reads the variable when it chooses
    // its driver.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    context_ = pf::gl::GlContext::createHeadless(160, 120).release();
    if (!context_) skipReason_ = pf::gl::GlContext::lastError();
}

void GlSuite::TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
}

void GlSuite::SetUp() {
    if (!context_) GTEST_SKIP() << "no EGL context: " << skipReason_;
}

pf::MeshPtr wallMesh(float size) {
    auto m = std::make_shared<pf::Mesh>();
    m->name = "Wall";
    float h = size * 0.5f;
    m->vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    m->normals.assign(4, {0, 0, -1});
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Wound so that the cross product of each triangle's edges points to -Z, like the normals;
    // swapping two indices would turn that face the other way.
    m->triangles = {0, 2, 1, 0, 3, 2};
    m->recalculateBounds();
    return m;
}

void expectMatchesReference(const pf::Image& frame, const std::string& referencePath, const std::string& name) {
    namespace fs = std::filesystem;
    namespace gl = pf::gl;
    const char* update = std::getenv("WP_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        fs::create_directories(fs::path(referencePath).parent_path());
        ASSERT_TRUE(pf::writePng(referencePath, frame));
        std::cout << "wrote reference " << referencePath << "\n";
        return;
    }
    auto want = pf::readPng(referencePath);
    ASSERT_TRUE(want) << "missing reference " << referencePath << " (regenerate with WP_UPDATE_REFERENCES=1)";
    pf::ImageDiff d = pf::compareImages(frame, *want, kReferenceTolerance);
    // The size is tested first. On a 160 x 120 frame 192 pixels past the tolerance still pass and
    // 193 fail.
    if (!d.sameSize || d.differingFraction() > kReferenceAllowedFraction) {
        auto out = fs::temp_directory_path();
        pf::writePng((out / (name + "-actual.png")).string(), frame);
        pf::writePng((out / (name + "-diff.png")).string(), pf::diffImage(frame, *want, kReferenceTolerance));
        ADD_FAILURE() << d.differing << " of " << d.pixels << " pixels differ by more than " << kReferenceTolerance
                      << " (max " << d.maxChannelDiff << "); frame and diff written to " << out.string() << "/"
                      << name << "-{actual,diff}.png";
    }
}

}  // namespace wpt
