/*
 * Turns the main menu's messages into scene loads and quitting, and caches an interstitial at
 * start, ahead of the request in QuitGame.
 */
#include "flow/MainMenu.h"

#include "platform/Ads.h"
#include "platform/World.h"

namespace flow {

void MainMenu::start() { pf::ads(world()).cacheInterstitial(); }

void MainMenu::NewGame() { loadScene(*this, missing_, startLevel, "startLevel"); }

void MainMenu::LevelSelect() { loadScene(*this, missing_, levelSelect, "levelSelect"); }

void MainMenu::QuitGame() {
    world().quit();
    pf::ads(world()).showInterstitial();
}

void MainMenu::describe(pf::ClassBuilder<MainMenu>& c) {
    c.field("startLevel", &MainMenu::startLevel);
    c.field("levelSelect", &MainMenu::levelSelect);
    // MenuButton finds these by name, so a renamed message leaves buttons that list the old name
    // without a handler.
    c.message("NewGame", &MainMenu::NewGame);
    c.message("LevelSelect", &MainMenu::LevelSelect);
    c.message("QuitGame", &MainMenu::QuitGame);
}

}  // namespace flow
