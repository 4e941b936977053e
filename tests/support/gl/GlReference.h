#pragma once
// Headless GL for test suites, and frames checked against committed reference images.
// To regenerate a reference: WP_UPDATE_REFERENCES=1 and run the test that checks it.
#include <gtest/gtest.h>

#include <string>

#include "platform/Mesh.h"
#include "platform/Png.h"
#include "platform/gl/GlContext.h"

namespace wpt {

// Suites deriving from this share one 160x120 headless context, made on Mesa's software
// rasteriser so every machine draws the same pixels; without an EGL context each test skips
// with the reason. A derived SetUp() calls GlSuite::SetUp() first and returns if IsSkipped().
class GlSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static pf::gl::GlContext* context_;
    static std::string skipReason_;
};

// A square wall of `size` metres in XY facing -Z (towards a camera on the -Z side looking along +Z).
pf::MeshPtr wallMesh(float size);

// Per-channel tolerance and the share of pixels allowed past it: llvmpipe is deterministic on
// one machine, but LLVM versions may round edges and blends differently by a step or two.
inline constexpr int kReferenceTolerance = 8;
inline constexpr double kReferenceAllowedFraction = 0.01;

// Fails unless `frame` matches the PNG at `referencePath` within the tolerances above; on a
// mismatch the frame and a diff are written to the temp folder as <name>-actual.png and
// <name>-diff.png. With WP_UPDATE_REFERENCES=1 it rewrites the reference instead.
void expectMatchesReference(const pf::Image& frame, const std::string& referencePath, const std::string& name);

}  // namespace wpt
