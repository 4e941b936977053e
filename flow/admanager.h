#pragma once
// Keeps the banner-and-interstitial ad service alive across scenes: one instance, one
// initialisation, and a fresh interstitial loaded after each one shown.
#include <string>

#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class admanager : public pf::Component {
public:
    std::string bannerId;  // banner ad-unit; empty = from settings or the ads config file
    std::string fulladd;   // full-screen ad-unit; likewise
    // The world's live instance (the first one started there; later ones remove themselves).
    static admanager* Instance(pf::World& w);

    void start() override;
    void onDestroy() override;

    void ShowBanner();
    void ShowFull();

    static void describe(pf::ClassBuilder<admanager>& c);
};

}  // namespace flow
