/*
 * Registers the first manager started in a world as its shared instance, which survives scene
 * loads and sets up the ad service once. Later copies remove themselves in start before touching
 * the service. Showing an interstitial uses up the loaded one, so start and ShowFull both request
 * the next in advance.
 */
#include "flow/admanager.h"

#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace flow {

namespace {
struct LiveManager {
    pf::Ref<admanager> instance;
};
}  // namespace

admanager* admanager::Instance(pf::World& w) { return w.shared<LiveManager>().instance.get(); }

void admanager::start() {
    admanager* live = Instance(world());
    if (live && live != this) {
        // A menu scene loaded again brings its own copy; the one that survived loads stays.
        pf::log::info(describeOwner(*this) + ": an ad manager is already running; removing this copy");
        // A count of one means this component is alone, so its object goes too; otherwise only the
        // component goes and its siblings stay.
        if (gameObject().components().size() == 1)
            world().destroy(&gameObject());
        else
            world().destroy(this);
        return;
    }
    world().shared<LiveManager>().instance = this;
    gameObject().dontDestroyOnLoad();

    pf::Ads& ads = pf::ads(world());
    if (ads.initialized()) return;
    std::string banner = bannerId, full = fulladd;
    // Identifiers set on the component win; the configured ones fill only those left empty.
    if (banner.empty() || full.empty()) {
        pf::AdConfig cfg = ads.configuredIds();
        if (banner.empty()) banner = cfg.bannerId;
        if (full.empty()) full = cfg.fullId;
    }
    // A desktop build usually has no ad units: worth a note for whoever looks, not a warning.
    if (banner.empty()) pf::log::info(describeOwner(*this) + ": no banner ad-unit identifier configured");
    if (full.empty()) pf::log::info(describeOwner(*this) + ": no full-screen ad-unit identifier configured");
    ads.initialize(banner, full);
    ads.loadInterstitial();
}

void admanager::onDestroy() {
    // A removed duplicate gets here too; the comparison stops it from clearing the surviving
    // manager's registration.
    if (auto& live = world().shared<LiveManager>().instance; live.get() == this) live = nullptr;
}

void admanager::ShowBanner() {
    pf::ads(world()).showBanner(pf::BannerSize::Standard, pf::BannerPosition::BottomRight, 0, kBannerPlacement);
}

void admanager::ShowFull() {
    pf::Ads& ads = pf::ads(world());
    // With no interstitial ready, the call does nothing and the caller isn't told.
    if (!ads.isInterstitialReady()) return;
    ads.showFullInterstitial();
    ads.loadInterstitial();
}

void admanager::describe(pf::ClassBuilder<admanager>& c) {
    c.field("bannerId", &admanager::bannerId);
    c.field("fulladd", &admanager::fulladd);
    c.message("ShowBanner", &admanager::ShowBanner);
    c.message("ShowFull", &admanager::ShowFull);
}

}  // namespace flow
