/*
 * Turns a click into a hosted game in a fixed order: player name, host, level. The name step is a
 * free function so that the join button can use it too.
 */
#include "ui/SGButtonHostGame.h"

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "ui/SGInput.h"
#include "ui/ServerAddress.h"

namespace ui {

void takePlayerName(pf::World& w, const SGInput* nameField) {
    if (!nameField) return;
    const std::string name = nameField->text();
    // An empty or refused name leaves the current player name as it was.
    if (!name.empty() && net::NetworkManager::validPlayerName(name)) net::NetworkManager::setPlayerName(w, name);
}

void SGButtonHostGame::OnClick() {
    pf::World& w = world();
    // Comes before Host, so the new name is already set when hosting begins.
    takePlayerName(w, nameField.get());
    // A failed host is logged by the network; the level loads without a network then.
    net::NetworkManager::Host(w, kGamePort);
    net::NetworkManager::LoadLevel(w, levelToLoad);
}

void SGButtonHostGame::describe(pf::ClassBuilder<SGButtonHostGame>& c) {
    c.field("levelToLoad", &SGButtonHostGame::levelToLoad);
    c.field("nameField", &SGButtonHostGame::nameField);
    c.message("OnClick", &SGButtonHostGame::OnClick);
}

}  // namespace ui
