/*
 * Checks a typed address, starts a connection and keeps a status line in step with it. When
 * Connect accepts, OnClick stores the target in mJoining; the network callbacks then report how
 * that attempt ended and clear it. With mJoining empty they do nothing, so a connection begun
 * elsewhere leaves this status line alone.
 */
#include "ui/SGButtonJoinGame.h"

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/TextMesh.h"
#include "platform/World.h"
#include "ui/SGButtonHostGame.h"
#include "ui/SGInput.h"
#include "ui/ServerAddress.h"

namespace ui {

void SGButtonJoinGame::say(std::string text) {
    mStatus = std::move(text);
    // The mesh is optional: mStatus holds the sentence either way.
    if (pf::TextMesh* t = statusText.get()) {
        t->richText = false;  // the sentence may quote what was typed
        t->text = mStatus;
    }
}

void SGButtonJoinGame::OnClick() {
    SGInput* field = addressField.get();
    if (!field) return;
    pf::World& w = world();
    const std::string typed = field->text();
    ParsedAddress p = parseServerAddress(typed, kGamePort);
    if (!p.ok) {
        pf::log::warning("Join refused: " + p.error);
        say(p.error);
        return;
    }
    // Placed after the address check, so a refused address leaves the player name unchanged.
    takePlayerName(w, nameField.get());
    const std::string where = p.address.host + ":" + std::to_string(p.address.port);
    // Forgets an earlier attempt first; if Connect returns false, no stale target is left for the
    // callbacks to report.
    mJoining.clear();
    if (net::NetworkManager::Connect(w, p.address.host, p.address.port)) {
        mJoining = where;
        say("Joining " + where + " ...");
    } else {
        say("Cannot join " + where);
    }
}

void SGButtonJoinGame::onConnectedToServer() {
    if (mJoining.empty()) return;
    say("Joined " + mJoining + ", waiting for the game");
    mJoining.clear();
}

void SGButtonJoinGame::onFailedToConnect(pf::net::ConnectError error) {
    if (mJoining.empty()) return;
    say("Could not join " + mJoining + ": " + pf::net::name(error));
    mJoining.clear();
}

void SGButtonJoinGame::describe(pf::ClassBuilder<SGButtonJoinGame>& c) {
    c.field("addressField", &SGButtonJoinGame::addressField);
    c.field("nameField", &SGButtonJoinGame::nameField);
    c.field("statusText", &SGButtonJoinGame::statusText);
    c.message("OnClick", &SGButtonJoinGame::OnClick);
}

}  // namespace ui
