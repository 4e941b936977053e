#pragma once
// An exit button: shows an interstitial and quits a second later, in real time so that it
// also works from the pause menu.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class ExitGame : public pf::Component {
public:
    static constexpr double kQuitDelay = 1;  // unscaled seconds

    void start() override;
    void ExitG();
    static void describe(pf::ClassBuilder<ExitGame>& c);

private:
    pf::Routine quitLater();
};

}  // namespace flow
