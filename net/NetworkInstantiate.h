#pragma once
// A spawn point: creates one object per peer (typically the peer's own ship) at its place,
// over the network once the game is running ("OnNetworkStart") and locally without a network,
// then removes itself. With offsetRandomization r the copy lands exactly r from the spawn
// point in a random direction, with the spawn point's rotation.
#include <string>

#include "platform/Component.h"
#include "platform/Scenes.h"

namespace net {

class NetworkInstantiate : public pf::Component {
public:
    pf::TemplateRef prefab;
    float offsetRandomization = 0;

    void start() override;
    void OnNetworkStart();

    static void describe(pf::ClassBuilder<NetworkInstantiate>& c);

private:
    pf::Vec3 placement();
    bool mDone = false;  // made its copy; the object goes at the end of the frame
};

}  // namespace net
