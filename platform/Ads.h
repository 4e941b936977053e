#pragma once
// The two advertising services the game calls, behind small interfaces, and the layer in front
// of them that records and logs every request.
//
//   pf::Ads& ads = pf::ads(world);                 // one per world, made on first use
//   ads.cacheInterstitial(pf::kDefaultAdLocation);  // location-addressed service
//   ads.initialize(bannerId, fullId);               // banner-and-interstitial service
//   ads.showBanner(pf::BannerSize::Standard, pf::BannerPosition::BottomRight, 0, "defaultBanner");
//   if (ads.isInterstitialReady()) ads.showInterstitial();
//
// Without a real backend both services are recording stand-ins: the location service remembers
// which locations were cached, the banner service has a settable "ready" state for its
// interstitial (setInterstitialReady, or autoReady so that a load makes one ready at once).
//
// Ad-unit identifiers are configuration: stored settings "ads.bannerId" / "ads.fullId", else
// the JSON file {"bannerId": "...", "fullId": "..."} (by default <content root>/config/ads.json).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace pf {

inline constexpr std::string_view kDefaultAdLocation = "Default";

enum class BannerSize { Standard, Large, MediumRectangle, FullBanner, Leaderboard, Smart };
enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
template <>
inline constexpr std::array enumNames<BannerSize> = {"Standard", "Large", "MediumRectangle", "FullBanner",
                                                     "Leaderboard", "Smart"};
template <>
inline constexpr std::array enumNames<BannerPosition> = {"Top", "Bottom", "TopLeft", "TopRight",
                                                         "BottomLeft", "BottomRight", "Center"};
const char* bannerSizeName(BannerSize s);
const char* bannerPositionName(BannerPosition p);

// Interstitials addressed by a location name.
class InterstitialService {
public:
    virtual ~InterstitialService() = default;
    virtual void cacheInterstitial(std::string_view location) = 0;
    // True when something was shown.
    virtual bool showInterstitial(std::string_view location) = 0;
};

// Banner plus one full-screen ad unit.
class BannerAdService {
public:
    virtual ~BannerAdService() = default;
    virtual void initialize(std::string_view bannerId, std::string_view fullId) = 0;
    virtual void loadInterstitial() = 0;
    virtual void showBanner(BannerSize size, BannerPosition position, int margin, std::string_view placement) = 0;
    virtual bool isInterstitialReady() = 0;
    virtual bool showInterstitial() = 0;
};

// Stand-in for the location service: a show succeeds when that location was cached (and
// uses the cached ad up).
class RecordingInterstitialService : public InterstitialService {
public:
    void cacheInterstitial(std::string_view location) override;
    bool showInterstitial(std::string_view location) override;
    bool cached(std::string_view location) const { return cached_.count(std::string(location)) > 0; }

private:
    std::set<std::string> cached_;
};

// Stand-in for the banner service with a settable ready state.
class RecordingBannerService : public BannerAdService {
public:
    void initialize(std::string_view bannerId, std::string_view fullId) override;
    void loadInterstitial() override;
    void showBanner(BannerSize size, BannerPosition position, int margin, std::string_view placement) override;
    bool isInterstitialReady() override { return ready_; }
    bool showInterstitial() override;

    void setInterstitialReady(bool r) { ready_ = r; }
    // A load makes an interstitial ready at once (off by default: tests set it by hand).
    bool autoReady = false;
    bool bannerVisible() const { return bannerVisible_; }
    const std::string& bannerId() const { return bannerId_; }
    const std::string& fullId() const { return fullId_; }

private:
    bool ready_ = false;
    bool bannerVisible_ = false;
    std::string bannerId_, fullId_;
};

enum class AdOp {
    CacheInterstitial,   // location service
    ShowInterstitial,    // location service
    Initialize,          // banner service
    LoadInterstitial,
    ShowBanner,
    IsInterstitialReady,
    ShowFullInterstitial,
};
const char* adOpName(AdOp op);

// One request as it was made.
struct AdRecord {
    AdOp op = AdOp::CacheInterstitial;
    uint64_t frame = 0;
    std::string location;  // location service
    std::string bannerId, fullId;  // initialize
    BannerSize size = BannerSize::Standard;
    BannerPosition position = BannerPosition::BottomRight;
    int margin = 0;
    std::string placement;
    bool result = false;  // ready / shown
};

struct AdConfig {
    std::string bannerId;
    std::string fullId;
};

class Ads : public WorldSystem {
public:
    explicit Ads(World& w);

    // ---- location service ----
    void cacheInterstitial(std::string_view location = kDefaultAdLocation);
    bool showInterstitial(std::string_view location = kDefaultAdLocation);

    // ---- banner-and-interstitial service ----
    void initialize(std::string_view bannerId, std::string_view fullId);
    bool initialized() const { return initialized_; }
    void loadInterstitial();
    void showBanner(BannerSize size, BannerPosition position, int margin, std::string_view placement);
    bool isInterstitialReady();
    bool showFullInterstitial();

    // ---- backends (recording stand-ins until replaced) ----
    void setInterstitialService(std::unique_ptr<InterstitialService> s);
    void setBannerService(std::unique_ptr<BannerAdService> s);
    InterstitialService& interstitialService() { return *interstitials_; }
    BannerAdService& bannerService() { return *banners_; }
    // The stand-ins, or null when replaced.
    RecordingInterstitialService* recordingInterstitials();
    RecordingBannerService* recordingBanners();

    // ---- what was asked ----
    const std::vector<AdRecord>& records() const { return records_; }
    void clearRecords() { records_.clear(); }
    size_t count(AdOp op) const;

    // ---- ad-unit identifiers ----
    // Settings first, then the config file; missing values stay empty.
    AdConfig configuredIds() const;
    void setConfigFile(std::filesystem::path p) { configFile_ = std::move(p); }
    // {"bannerId": ..., "fullId": ...}; nothing (and logged) when unreadable or malformed.
    static std::optional<AdConfig> readConfigFile(const std::filesystem::path& file);

private:
    AdRecord& record(AdOp op);
    World& world_;
    std::unique_ptr<InterstitialService> interstitials_;
    std::unique_ptr<BannerAdService> banners_;
    std::vector<AdRecord> records_;
    std::filesystem::path configFile_ = "config/ads.json";
    bool initialized_ = false;
};

// The world's ad layer, added on first use.
Ads& ads(World& w);

}  // namespace pf
