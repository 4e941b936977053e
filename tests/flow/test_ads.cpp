// The ad hooks: which service calls each component makes and in which order, the banner's
// parameters, the interstitial only when ready, one ad manager across loads, and the
// recording layer with its configuration.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "flow/Box.h"
#include "flow/CBload.h"
#include "flow/ExitGame.h"
#include "flow/MainMenu.h"
#include "flow/admanager.h"
#include "flow/autolevel.h"
#include "flow_support.h"
#include "platform/Settings.h"

namespace {

using flowtest::FlowTest;
using pf::AdOp;

// What the world looked like when each location-service call arrived.
struct Snapshot {
    std::string call;
    bool loadPending;
    bool quitting;
};

// Takes the place of the location service and writes each call, with the world's state at that
// moment, into the fixture's list. Every show reports success, whether or not something was
// cached.
class SpyInterstitials : public pf::InterstitialService {
public:
    SpyInterstitials(pf::World& w, std::vector<Snapshot>& out) : w_(w), out_(out) {}
    void cacheInterstitial(std::string_view l) override { note("cache " + std::string(l)); }
    bool showInterstitial(std::string_view l) override {
        note("show " + std::string(l));
        return true;
    }

private:
    // The flags have to be read during the call: by the end of the frame a requested load may be
    // done, and the order of load and show could no longer be told.
    void note(std::string c) { out_.push_back({std::move(c), w_.scenes().isLoadingLevel(), w_.quitRequested()}); }
    pf::World& w_;
    std::vector<Snapshot>& out_;
};

class FlowAds : public FlowTest {
protected:
    // The ops recorded so far, in order.
    std::vector<AdOp> ops() const {
        std::vector<AdOp> out;
        // This method is const and so is w inside it; the cast gives the mutable world that the
        // ads lookup is called with.
        for (auto& r : pf::ads(const_cast<wpt::TestWorld&>(w).world()).records()) out.push_back(r.op);
        return out;
    }
    // Call it before the component's first frame, or the cache request made at start goes to the
    // service installed before.
    void spy() { ads().setInterstitialService(std::make_unique<SpyInterstitials>(w.world(), calls)); }
    std::vector<Snapshot> calls;
};

TEST_F(FlowAds, EveryComponentCachesAtStartAtTheDefaultLocation) {
    // A new world for each type starts with no records, so the first record belongs to the
    // component under test. Only that one is compared, because some types, such as CBload, ask for
    // more in the same frame.
    for (const char* type : {"autolevel", "Box", "CBload", "ExitGame", "MainMenu"}) {
        SCOPED_TRACE(type);
        wpt::TestWorld fresh;
        fresh.object("Host")->addComponent(type);
        EXPECT_EQ(pf::ads(fresh.world()).count(AdOp::CacheInterstitial), 0u) << "waits for start";
        fresh.frame();
        auto& recs = pf::ads(fresh.world()).records();
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(recs[0].op, AdOp::CacheInterstitial);
        EXPECT_EQ(recs[0].location, "Default");
    }
}

TEST_F(FlowAds, AutolevelLoadsThenShows) {
    plainLevel("Next");
    spy();
    auto* a = w.object("Splash")->addComponent<flow::autolevel>();
    a->levelSelect = "Next";
    // The wait is still running after two frames and has run out in the third, which is why the
    // checks are split there.
    a->startWait = 0.04f;
    w.frames(2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "cache Default");
    w.frame();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].call, "show Default");
    // Only the snapshot can show this order: once the frame is over the level is already up and no
    // load is pending.
    EXPECT_TRUE(calls[1].loadPending) << "the load is asked for before the show";
    EXPECT_EQ(scenes().loadedLevelName(), "Next");
}

TEST_F(FlowAds, MainMenuQuitsThenShows) {
    spy();
    auto* m = w.object("Menu")->addComponent<flow::MainMenu>();
    // Start has to run first, so that calls[0] is the cache request and calls[1] the show.
    w.frame();
    m->QuitGame();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].call, "show Default");
    EXPECT_TRUE(calls[1].quitting);
}

TEST_F(FlowAds, ExitShowsAtOnceAndQuitsLater) {
    spy();
    auto* e = w.object("Exit")->addComponent<flow::ExitGame>();
    w.frame();
    e->ExitG();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].call, "show Default");
    // The opposite of the main menu's order: here the ad comes while no quit has been asked for.
    EXPECT_FALSE(calls[1].quitting);
}

TEST_F(FlowAds, CBloadCachesThenShowsAtStart) {
    w.object("Host")->addComponent<flow::CBload>();
    w.frame();
    // No spy is installed, so the recording service answers. Its show succeeds only after a cache
    // request at the same location, so the true result below also proves that the locations match.
    EXPECT_EQ(ops(), (std::vector<AdOp>{AdOp::CacheInterstitial, AdOp::ShowInterstitial}));
    EXPECT_TRUE(ads().records()[1].result) << "the stand-in shows what was cached";
}

TEST_F(FlowAds, BoxShowsOnceAHundredSecondsAfterStart) {
    w.object("Host")->addComponent<flow::Box>();
    w.frame(0.25, 0);  // start at 0.25 s
    // These frames bring the clock to 100 s, which is 99.75 s after start, one step short of the
    // wait. A step of 0.25 is exact in binary, so the sum carries no rounding error.
    for (int i = 0; i < 399; ++i) w.frame(0.25, 0);
    EXPECT_EQ(ads().count(AdOp::ShowInterstitial), 0u);
    EXPECT_EQ(logged("ads show"), 0u);
    w.frame(0.25, 0);  // 100.25 s
    EXPECT_EQ(ads().count(AdOp::ShowInterstitial), 1u);
    EXPECT_EQ(logged("ads show"), 1u);
    // Another 200 s, twice the wait, in which a repeating timer would show again.
    for (int i = 0; i < 800; ++i) w.frame(0.25, 0);
    EXPECT_EQ(ads().count(AdOp::ShowInterstitial), 1u);
    EXPECT_EQ(logged("ads show"), 1u);
}

TEST_F(FlowAds, ManagerInitialisesWithItsIdsThenLoadsAnInterstitial) {
    auto* m = w.object("Ads")->addComponent<flow::admanager>();
    // The identifiers are set before the first frame, because that is when the manager passes them
    // to the service.
    m->bannerId = "banner-from-scene";
    m->fulladd = "full-from-scene";
    w.frame();
    EXPECT_EQ(ops(), (std::vector<AdOp>{AdOp::Initialize, AdOp::LoadInterstitial}));
    EXPECT_EQ(ads().records()[0].bannerId, "banner-from-scene");
    EXPECT_EQ(ads().records()[0].fullId, "full-from-scene");
    EXPECT_EQ(flow::admanager::Instance(w.world()), m);
    EXPECT_TRUE(m->gameObject().keptAcrossLoads());
}

TEST_F(FlowAds, BannerGoesBottomRightWithTheDefaultPlacement) {
    auto* m = w.object("Ads")->addComponent<flow::admanager>();
    w.frame();
    // Drops the start-up requests, so the record of the message below is number 0.
    ads().clearRecords();
    // Sent by name rather than called directly, which also checks that the method is registered as
    // a message handler.
    m->gameObject().sendMessage("ShowBanner");
    ASSERT_EQ(ads().records().size(), 1u);
    const pf::AdRecord& r = ads().records()[0];
    EXPECT_EQ(r.op, AdOp::ShowBanner);
    EXPECT_EQ(r.size, pf::BannerSize::Standard);
    EXPECT_EQ(r.position, pf::BannerPosition::BottomRight);
    EXPECT_EQ(r.margin, 0);
    EXPECT_EQ(r.placement, "defaultBanner");
}

TEST_F(FlowAds, FullScreenOnlyWhenReadyThenTheNextOneIsLoaded) {
    auto* m = w.object("Ads")->addComponent<flow::admanager>();
    w.frame();
    ads().clearRecords();
    m->ShowFull();
    // The readiness query is recorded too, so a refused show leaves exactly this one entry.
    EXPECT_EQ(ops(), (std::vector<AdOp>{AdOp::IsInterstitialReady})) << "not ready: nothing shown";

    ads().recordingBanners()->setInterstitialReady(true);
    ads().clearRecords();
    m->gameObject().sendMessage("ShowFull");
    // The order matters: the next ad is loaded only after the ready one has been shown and used
    // up.
    EXPECT_EQ(ops(), (std::vector<AdOp>{AdOp::IsInterstitialReady, AdOp::ShowFullInterstitial, AdOp::LoadInterstitial}));
    EXPECT_TRUE(ads().records()[0].result);
    EXPECT_TRUE(ads().records()[1].result);
    EXPECT_FALSE(ads().recordingBanners()->isInterstitialReady()) << "showing uses it up";

    // With a service that fills at once, every show is followed by a fresh one.
    ads().recordingBanners()->autoReady = true;
    // Readiness for the first show only; the second show depends on the load that follows the
    // first one.
    ads().recordingBanners()->setInterstitialReady(true);
    ads().clearRecords();
    m->ShowFull();
    m->ShowFull();
    EXPECT_EQ(ads().count(AdOp::ShowFullInterstitial), 2u);
}

TEST_F(FlowAds, OneManagerAcrossLoadsAndTheServiceInitialisedOnce) {
    // The level carries its own manager, so each return to it builds a second copy, which has to
    // give way to the kept one.
    level("Menu", R"({"objects": [{"name": "AdManager", "components": [
        {"type": "admanager", "bannerId": "b", "fulladd": "f"}]}]})");
    plainLevel("Game");
    scenes().loadLevel("Menu");
    w.frames(2);
    flow::admanager* first = flow::admanager::Instance(w.world());
    ASSERT_NE(first, nullptr);
    // Two of these loads bring back the menu and two leave it, so the manager must survive both a
    // level with a rival copy and one with none.
    for (const char* next : {"Game", "Menu", "Game", "Menu"}) {
        scenes().loadLevel(next);
        w.frames(2);
        EXPECT_EQ(flow::admanager::Instance(w.world()), first) << next;
        EXPECT_EQ(w->findComponents<flow::admanager>().size(), 1u) << next;
    }
    // The records are not cleared in this test, so a single entry covers all five loads.
    EXPECT_EQ(ads().count(AdOp::Initialize), 1u);
    EXPECT_EQ(ads().count(AdOp::LoadInterstitial), 1u);
}

// Each world has its own live manager: one starting in a world beside this one neither
// replaces this world's nor is removed as a second copy, and its going leaves this one alone.
TEST_F(FlowAds, WorldsSideBySideEachKeepTheirOwnManager) {
    auto* m = w.object("Ads")->addComponent<flow::admanager>();
    w.frame();
    {
        // The inner scope ends this world before the outer checks go on, so they also cover what
        // its destruction does to the remaining manager.
        wpt::TestWorld other;
        auto* o = other.object("Ads")->addComponent<flow::admanager>();
        other.frame();
        // This world steps while the other manager is alive; a manager shared by the whole process
        // would be replaced or removed here.
        w.frame();
        EXPECT_EQ(flow::admanager::Instance(other.world()), o);
        EXPECT_EQ(flow::admanager::Instance(w.world()), m);
        EXPECT_EQ(other->findComponents<flow::admanager>().size(), 1u) << "not taken for a second copy";
    }
    EXPECT_EQ(flow::admanager::Instance(w.world()), m);
    w->destroy(&m->gameObject());
    // The destroyed object is looked up only after a frame has passed, which gives the removal
    // time to finish.
    w.frame();
    EXPECT_EQ(flow::admanager::Instance(w.world()), nullptr);
}

// ---- the recording layer and its configuration ------------------------------------------------

class FlowAdsConfig : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's folder.
        // One left by an earlier process with the same id is emptied before use.
        dir = std::filesystem::temp_directory_path() / ("flow-ads-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The settings are shared by the whole process, so everything changed here has to be
        // undone in TearDown.
        pf::settings().useFolder(dir.string());
        pf::settings().setAutoSave(false);
    }
    void TearDown() override {
        // The settings are emptied and reloaded before their folder goes, and the base class is
        // torn down last because it was set up first.
        pf::settings().deleteAll();
        pf::settings().reload();
        pf::settings().setAutoSave(true);
        std::filesystem::remove_all(dir);
        FlowTest::TearDown();
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::filesystem::path p = dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the caller gets the path.
        std::ofstream(p) << text;
        return p;
    }
    std::filesystem::path dir;
};

TEST_F(FlowAdsConfig, EmptyIdsComeFromSettingsThenTheConfigFile) {
    ads().setConfigFile(write("ads.json", R"({"bannerId": "file-banner", "fullId": "file-full"})"));
    // Both sources name a banner but only the file names a full-screen ad. The records therefore
    // show that settings win, and that the choice is made for each identifier on its own.
    pf::settings().setString("ads.bannerId", "settings-banner");
    w.object("Ads")->addComponent<flow::admanager>();
    w.frame();
    ASSERT_EQ(ads().count(AdOp::Initialize), 1u);
    EXPECT_EQ(ads().records()[0].bannerId, "settings-banner");
    EXPECT_EQ(ads().records()[0].fullId, "file-full");
}

TEST_F(FlowAdsConfig, WithoutAnyIdsItWarnsAndStillInitialises) {
    // The folder was emptied in SetUp, so this file cannot exist.
    ads().setConfigFile(dir / "absent.json");
    w.object("Ads")->addComponent<flow::admanager>();
    w.frame();
    EXPECT_EQ(ads().count(AdOp::Initialize), 1u);
    EXPECT_EQ(logged("no banner ad-unit identifier configured"), 1u);
    EXPECT_EQ(logged("no full-screen ad-unit identifier configured"), 1u);
}

TEST_F(FlowAdsConfig, BadConfigFilesAreLoggedAndGiveNothing) {
    // Three different failures: text that is not JSON, JSON that is not an object, and an object
    // whose identifier is not a string.
    for (const char* text : {"{not json", "[1, 2]", R"({"bannerId": 5})"}) {
        SCOPED_TRACE(text);
        // All three cases use the same file name, so without this the count would go on growing
        // from case to case.
        pf::log::clear();
        EXPECT_FALSE(pf::Ads::readConfigFile(write("bad.json", text)));
        EXPECT_EQ(logged("bad.json"), 1u);
    }
    EXPECT_FALSE(pf::Ads::readConfigFile(dir / "missing.json"));
}

TEST_F(FlowAdsConfig, EveryRequestIsRecordedAndLogged) {
    pf::Ads& a = ads();
    a.cacheInterstitial("Level End");
    // Cached ads belong to a location, and a failed show elsewhere does not use up the one at
    // "Level End".
    EXPECT_FALSE(a.showInterstitial("Other")) << "nothing cached there";
    EXPECT_TRUE(a.showInterstitial("Level End"));
    EXPECT_FALSE(a.showInterstitial("Level End")) << "a cached ad is shown once";
    a.initialize("b", "f");
    a.loadInterstitial();
    // The load alone does not make an ad ready, because autoReady has not been switched on here.
    EXPECT_FALSE(a.isInterstitialReady());
    EXPECT_FALSE(a.showFullInterstitial());
    // One cache, three shows, one initialise, one load, one readiness query and one full-screen
    // show; requests that fail count as well.
    EXPECT_EQ(a.records().size(), 8u);
    EXPECT_EQ(logged("ads: "), 8u);
    EXPECT_EQ(logged("ads: show interstitial at \"Other\" (nothing to show)"), 1u);
    EXPECT_EQ(a.recordingBanners()->bannerId(), "b");
    EXPECT_TRUE(a.initialized());
}

}  // namespace
