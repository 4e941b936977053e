#pragma once
// Shared pieces of the flow tests: a world with in-memory levels and clean process-wide state.
#include <gtest/gtest.h>

#include <string>

#include "platform/Ads.h"
#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "support/TestWorld.h"

namespace flowtest {

// Every test starts from normal speed, unmuted audio and no ad manager.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::Audio::setPaused(false);
        pf::Audio::setVolume(1);
    }
    void TearDown() override {
        pf::Audio::setPaused(false);
        pf::Audio::setVolume(1);
    }

    pf::Scenes& scenes() { return w->scenes(); }
    pf::Ads& ads() { return pf::ads(w.world()); }
    pf::Input& input() { return w->input(); }
    // A level built from text, registered under the next build index.
    void level(const std::string& name, const std::string& json) { scenes().addLevelJson(name, pf::Json(json)); }
    // An empty level with one marker object, so tests can tell which level is up.
    void plainLevel(const std::string& name) {
        level(name, R"({"objects": [{"name": ")" + name + R"(Marker"}]})");
    }
    // A component's registered field default, as written in scene files.
    static pf::Json defaultOf(const char* type, const char* field) {
        const pf::ClassInfo* c = pf::classes::find(type);
        if (!c) return "no class";
        const pf::FieldInfo* f = c->findField(field);
        return f ? f->defaultValue() : pf::Json("no field");
    }
    static size_t logged(std::string_view text) { return pf::log::count(text); }

    wpt::TestWorld w;
};

}  // namespace flowtest
