// The GPU program sources by shader name, kept without any renderer.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/GpuPrograms.h"

namespace {

TEST(GpuPrograms, RegistrationsReplaceAndOnlyRealChangesAskRenderersToRecompile) {
    // The registry is shared by the whole process, so the test uses a name of its own and removes
    // it at the end.
    const char* name = "GpuProgramsTest/Flat";
    EXPECT_FALSE(pf::findProgram(name));
    // Compared only with earlier readings, since other registrations may already have raised the
    // number.
    unsigned v = pf::programRegistryVersion();

    pf::registerProgram(name, "vertex A", "fragment A");
    ASSERT_TRUE(pf::findProgram(name));
    EXPECT_EQ(pf::findProgram(name)->fragment, "fragment A");
    EXPECT_GT(pf::programRegistryVersion(), v) << "a new program";
    // Read again after each real change, so that every step is measured on its own.
    v = pf::programRegistryVersion();
    auto names = pf::registeredProgramNames();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());

    pf::registerProgram(name, "vertex A", "fragment A");
    EXPECT_EQ(pf::programRegistryVersion(), v) << "the same code again keeps what renderers compiled";

    // A change in the fragment code alone is enough to raise the version.
    pf::registerProgram(name, "vertex A", "fragment B");
    EXPECT_EQ(pf::findProgram(name)->fragment, "fragment B");
    EXPECT_GT(pf::programRegistryVersion(), v) << "changed code is compiled again";
    v = pf::programRegistryVersion();

    pf::unregisterProgram(name);
    EXPECT_FALSE(pf::findProgram(name));
    EXPECT_GT(pf::programRegistryVersion(), v);
    v = pf::programRegistryVersion();
    // The second removal finds nothing, so the version must stay put.
    pf::unregisterProgram(name);
    EXPECT_EQ(pf::programRegistryVersion(), v) << "removing what is not there changes nothing";
}

}  // namespace
