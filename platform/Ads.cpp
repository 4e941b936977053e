/*
 * Ad requests are noted in a list, logged and passed on to one of two replaceable services, which
 * at first are in-memory recorders that display nothing. One service handles interstitials cached
 * by location; the other handles banners and its own full-screen interstitial, which is loaded,
 * then shown. Each world has one Ads system, made by ads() on first use. The unit ids come from
 * the settings, with a JSON file filling in what they lack.
 */
#include "platform/Ads.h"

#include "platform/Files.h"
#include "platform/JsonFile.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/Settings.h"

namespace pf {

namespace {
constexpr size_t kMaxAdRecords = 10000;

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
}  // namespace

const char* bannerSizeName(BannerSize s) {
    // A value outside the name table gives "?" instead of an out-of-bounds read.
    auto i = size_t(s);
    return i < enumNames<BannerSize>.size() ? enumNames<BannerSize>[i] : "?";
}
const char* bannerPositionName(BannerPosition p) {
    auto i = size_t(p);
    return i < enumNames<BannerPosition>.size() ? enumNames<BannerPosition>[i] : "?";
}

const char* adOpName(AdOp op) {
    switch (op) {
        case AdOp::CacheInterstitial: return "cache interstitial";
        case AdOp::ShowInterstitial: return "show interstitial";
        case AdOp::Initialize: return "initialise";
        case AdOp::LoadInterstitial: return "load interstitial";
        case AdOp::ShowBanner: return "show banner";
        case AdOp::IsInterstitialReady: return "is interstitial ready";
        case AdOp::ShowFullInterstitial: return "show full-screen interstitial";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

// ---- stand-ins ----------------------------------------------------------------------------

void RecordingInterstitialService::cacheInterstitial(std::string_view location) {
    cached_.insert(std::string(location));
}

bool RecordingInterstitialService::showInterstitial(std::string_view location) {
    auto it = cached_.find(std::string(location));
    if (it == cached_.end()) return false;
    // Showing uses up the cached entry: after one cache call for a location, the first show
    // returns true and the next returns false.
    cached_.erase(it);
    return true;
}

void RecordingBannerService::initialize(std::string_view bannerId, std::string_view fullId) {
    bannerId_ = bannerId;
    fullId_ = fullId;
}

void RecordingBannerService::loadInterstitial() {
    // With autoReady off a load changes nothing, so showInterstitial() goes on failing as it does
    // when nothing was loaded.
    if (autoReady) ready_ = true;
}

void RecordingBannerService::showBanner(BannerSize, BannerPosition, int, std::string_view) {
    bannerVisible_ = true;
}

bool RecordingBannerService::showInterstitial() {
    if (!ready_) return false;
    ready_ = false;  // an interstitial is used up by showing it
    return true;
}

// ---- the layer ----------------------------------------------------------------------------

Ads::Ads(World& w)
    : world_(w),
      interstitials_(std::make_unique<RecordingInterstitialService>()),
      banners_(std::make_unique<RecordingBannerService>()) {}

// Appends a record stamped with the current frame and returns it for the caller to fill in. The
// reference holds only until the next record(), which may move or erase the elements.
AdRecord& Ads::record(AdOp op) {
    // At 10000 records the oldest 5000 go at once, so the costly shift of the vector happens once
    // in 5000 calls rather than on each one.
    if (records_.size() >= kMaxAdRecords) records_.erase(records_.begin(), records_.begin() + kMaxAdRecords / 2);
    AdRecord r;
    r.op = op;
    r.frame = world_.time.frameCount;
    records_.push_back(std::move(r));
    return records_.back();
}

size_t Ads::count(AdOp op) const {
    size_t n = 0;
    // Adds 1 for a match and 0 otherwise; records already trimmed by record() are no longer
    // counted.
    for (auto& r : records_) n += r.op == op;
    return n;
}

void Ads::cacheInterstitial(std::string_view location) {
    record(AdOp::CacheInterstitial).location = location;
    log::info("ads: cache interstitial at " + quoted(location));
    interstitials_->cacheInterstitial(location);
}

bool Ads::showInterstitial(std::string_view location) {
    // The service is asked first because the record needs its answer, and so that no reference
    // into records_ is held across the call.
    bool shown = interstitials_->showInterstitial(location);
    AdRecord& r = record(AdOp::ShowInterstitial);
    r.location = location;
    r.result = shown;
    log::info("ads: show interstitial at " + quoted(location) + (shown ? "" : " (nothing to show)"));
    return shown;
}

void Ads::initialize(std::string_view bannerId, std::string_view fullId) {
    AdRecord& r = record(AdOp::Initialize);
    r.bannerId = bannerId;
    r.fullId = fullId;
    log::info("ads: initialise with banner unit " + quoted(bannerId) + " and full-screen unit " + quoted(fullId));
    banners_->initialize(bannerId, fullId);
    initialized_ = true;
}

void Ads::loadInterstitial() {
    record(AdOp::LoadInterstitial);
    log::info("ads: load interstitial");
    banners_->loadInterstitial();
}

void Ads::showBanner(BannerSize size, BannerPosition position, int margin, std::string_view placement) {
    AdRecord& r = record(AdOp::ShowBanner);
    r.size = size;
    r.position = position;
    r.margin = margin;
    r.placement = placement;
    log::info(std::string("ads: show banner ") + bannerSizeName(size) + " at " + bannerPositionName(position) +
              ", margin " + std::to_string(margin) + ", placement " + quoted(placement));
    banners_->showBanner(size, position, margin, placement);
}

bool Ads::isInterstitialReady() {
    bool ready = banners_->isInterstitialReady();
    // Merely asking leaves a record too, so polling this every frame fills the list and the log.
    record(AdOp::IsInterstitialReady).result = ready;
    log::info(std::string("ads: interstitial ready: ") + (ready ? "yes" : "no"));
    return ready;
}

bool Ads::showFullInterstitial() {
    bool shown = banners_->showInterstitial();
    record(AdOp::ShowFullInterstitial).result = shown;
    log::info(std::string("ads: show full-screen interstitial") + (shown ? "" : " (nothing to show)"));
    return shown;
}

void Ads::setInterstitialService(std::unique_ptr<InterstitialService> s) {
    // A null is ignored, so there is always a service and the calls above need no test. Replacing
    // one destroys it, and pointers from recordingInterstitials() or recordingBanners() to it then
    // dangle.
    if (s) interstitials_ = std::move(s);
}
void Ads::setBannerService(std::unique_ptr<BannerAdService> s) {
    if (s) banners_ = std::move(s);
}
RecordingInterstitialService* Ads::recordingInterstitials() {
    // Null once a service of another type has been installed.
    return dynamic_cast<RecordingInterstitialService*>(interstitials_.get());
}
RecordingBannerService* Ads::recordingBanners() { return dynamic_cast<RecordingBannerService*>(banners_.get()); }

// Each id is settled on its own and the settings win: with only the banner id set there, the
// result has that one and the file's full-screen id. An id found in neither place stays empty.
AdConfig Ads::configuredIds() const {
    AdConfig c;
    Settings& s = settings();
    c.bannerId = s.getString("ads.bannerId");
    c.fullId = s.getString("ads.fullId");
    if (!c.bannerId.empty() && !c.fullId.empty()) return c;
    std::filesystem::path file = world_.scenes().resolvePath(configFile_);
    std::error_code ec;
    // The error_code overload does not throw on a file system error; the file then counts as
    // absent.
    if (!std::filesystem::exists(file, ec)) return c;
    if (auto f = readConfigFile(file)) {
        if (c.bannerId.empty()) c.bannerId = f->bannerId;
        if (c.fullId.empty()) c.fullId = f->fullId;
    }
    return c;
}

// Gives nothing for a file that can't be read or parsed, isn't an object or holds an id that isn't
// a string. A missing key is no error and leaves its id empty.
std::optional<AdConfig> Ads::readConfigFile(const std::filesystem::path& file) {
    auto text = readText(file.string());
    if (!text) return std::nullopt;
    Json j;
    std::string error;
    if (!parseJson(*text, file.string(), j, error)) {
        log::error("ads: " + error);
        return std::nullopt;
    }
    if (!j.is_object()) {
        log::error("ads: " + file.string() + ": expected an object with \"bannerId\" and \"fullId\"");
        return std::nullopt;
    }
    AdConfig c;
    // Pairs each key with the field it fills, so both ids get the same checks.
    for (auto [key, out] : {std::pair{"bannerId", &c.bannerId}, std::pair{"fullId", &c.fullId}}) {
        if (!j.contains(key)) continue;
        if (!j[key].is_string()) {
            log::error("ads: " + file.string() + ": \"" + key + "\" must be a string");
            // One id of the wrong type discards the whole file, even if the other was already
            // read.
            return std::nullopt;
        }
        *out = j[key].get<std::string>();
    }
    return c;
}

Ads& ads(World& w) {
    if (Ads* a = w.system<Ads>()) return *a;
    auto a = std::make_unique<Ads>(w);
    // Taken before the move: ownership passes to the world, but the object stays where it is, so
    // the reference remains valid.
    Ads& ref = *a;
    w.addSystem(std::move(a));
    return ref;
}

}  // namespace pf
