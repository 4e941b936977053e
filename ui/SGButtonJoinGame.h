#pragma once
// The join button of the multiplayer menu: a click reads the address in `addressField` as a
// host name or IPv4 address with an optional ":port" (7777 when left out) and connects there;
// anything else is refused, and the reason shown in `statusText` (and logged), so no typed
// text reaches the connection unchecked. The server's level change then carries this peer
// into the game. With `nameField` set, its text becomes the player's name first. The status
// line then follows the attempt: joined, or why it failed.
//
//   {"type": "SGButtonJoinGame", "addressField": "Menu/Address", "statusText": "Menu/Status"}
#include <string>

#include "platform/Component.h"
#include "platform/net/NetworkCallbacks.h"

namespace pf {
template <class T>
class ClassBuilder;
class TextMesh;
}  // namespace pf

namespace ui {

class SGInput;

class SGButtonJoinGame : public pf::Component, public pf::net::NetworkCallbacks {
public:
    pf::Ref<SGInput> addressField;
    pf::Ref<SGInput> nameField;
    pf::Ref<pf::TextMesh> statusText;  // where a refusal or "Joining ..." is shown

    // What the status line says ("" before any click).
    std::string mStatus;
    std::string mJoining;  // "host:port" while this button's attempt is under way

    void OnClick();
    void onConnectedToServer() override;
    void onFailedToConnect(pf::net::ConnectError error) override;
    static void describe(pf::ClassBuilder<SGButtonJoinGame>& c);

private:
    void say(std::string text);
};

}  // namespace ui
