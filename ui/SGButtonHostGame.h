#pragma once
// The host button of the multiplayer menu: a click hosts a game on port 7777 (32 players) and
// then loads `levelToLoad` through the network manager whatever the hosting gave, so a taken
// port still starts the level, offline, with the error in the log. With `nameField` set, its
// text becomes the player's name first (when it is a valid name).
//
//   {"type": "SGButtonHostGame", "levelToLoad": "Game", "nameField": "Menu/NameField"}
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace ui {

class SGInput;

// The name in the field, when it is one a peer accepts, becomes this peer's player name.
void takePlayerName(pf::World& w, const SGInput* nameField);

class SGButtonHostGame : public pf::Component {
public:
    std::string levelToLoad = "Game";
    pf::Ref<SGInput> nameField;

    void OnClick();
    static void describe(pf::ClassBuilder<SGButtonHostGame>& c);
};

}  // namespace ui
