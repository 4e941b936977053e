/*
 * Ties each component type to the name it is registered under. registerClasses() calls the
 * engine's own registration first and then adds the flow classes one by one. A new component needs
 * two edits here: its header among the includes, because the type is a template argument, and a
 * line in the function.
 */
#include "flow/Classes.h"

#include "flow/BetterSkyboxHandler.h"
#include "flow/Box.h"
#include "flow/BumpTextureTileAnimation.h"
#include "flow/ButtonInterface.h"
#include "flow/CBload.h"
#include "flow/CamControl.h"
#include "flow/ControlsHelp.h"
#include "flow/CrocodileC.h"
#include "flow/EnemyAI.h"
#include "flow/ExitGame.h"
#include "flow/Fighter.h"
#include "flow/LoadingScreen.h"
#include "flow/MainMenu.h"
#include "flow/MenuButton.h"
#include "flow/MenuScreen.h"
#include "flow/Mob.h"
#include "flow/MoveCloud.h"
#include "flow/MuzzleFlashAnimate.h"
#include "flow/Petrol.h"
#include "flow/Petrol2.h"
#include "flow/ReloadLvl.h"
#include "flow/StringHold.h"
#include "flow/Swimmer.h"
#include "flow/TimeKiller.h"
#include "flow/activateWithDelay.h"
#include "flow/admanager.h"
#include "flow/autolevel.h"
#include "flow/centreg.h"
#include "flow/color.h"
#include "flow/ddd.h"
#include "flow/flash.h"
#include "flow/freeslid.h"
#include "flow/jumper.h"
#include "flow/level.h"
#include "flow/loading.h"
#include "flow/pause.h"
#include "flow/poolguy.h"
#include "flow/poolguy1.h"
#include "flow/shadow.h"
#include "flow/sharpanimation.h"
#include "flow/sliding.h"
#include "flow/sliding1.h"
#include "flow/time.h"
#include "flow/waterC.h"
#include "flow/waterC1.h"
#include "flow/wpcontrol.h"
#include "flow/wpgroup.h"
#include "platform/ClassInfo.h"
#include "platform/Classes.h"

namespace flow {

void registerClasses() {
    // The engine's classes come in through this call, so a caller of this function need not
    // register them separately.
    pf::registerClasses();
    // The compiler checks the type in the angle brackets but not the string. A misspelt name still
    // builds, and the class is then registered under the wrong name.
    pf::registerClass<Box>("Box");
    pf::registerClass<CBload>("CBload");
    pf::registerClass<CrocodileC>("CrocodileC");
    pf::registerClass<ExitGame>("ExitGame");
    pf::registerClass<MainMenu>("MainMenu");
    pf::registerClass<MenuButton>("MenuButton");
    pf::registerClass<Petrol>("Petrol");
    // The second string names another class in this list, here the one registered just above.
    pf::registerClass<Petrol2>("Petrol2", "Petrol");
    pf::registerClass<ReloadLvl>("ReloadLvl");
    pf::registerClass<Swimmer>("Swimmer");
    pf::registerClass<TimeKiller>("TimeKiller");
    pf::registerClass<admanager>("admanager");
    pf::registerClass<autolevel>("autolevel");
    pf::registerClass<centreg>("centreg");
    pf::registerClass<ddd>("ddd");
    pf::registerClass<flash>("flash");
    pf::registerClass<freeslid>("freeslid");
    pf::registerClass<jumper>("jumper");
    pf::registerClass<level>("level");
    pf::registerClass<loading>("loading");
    pf::registerClass<pause>("pause");
    pf::registerClass<poolguy>("poolguy");
    // The numbered variants such as poolguy1, sliding1 and waterC1 are registered as classes in
    // their own right. Unlike Petrol2 they pass no second name, so nothing here links them to
    // their unnumbered namesakes.
    pf::registerClass<poolguy1>("poolguy1");
    pf::registerClass<sliding>("sliding");
    pf::registerClass<sliding1>("sliding1");
    // Inside this namespace the name time finds the component class before the C library function
    // of the same name, so this line depends on staying within flow.
    pf::registerClass<time>("time");
    pf::registerClass<waterC>("waterC");
    pf::registerClass<waterC1>("waterC1");
    pf::registerClass<BetterSkyboxHandler>("BetterSkyboxHandler");
    pf::registerClass<BumpTextureTileAnimation>("BumpTextureTileAnimation");
    pf::registerClass<ButtonInterface>("ButtonInterface");
    pf::registerClass<CamControl>("CamControl");
    pf::registerClass<EnemyAI>("EnemyAI");
    pf::registerClass<Fighter>("Fighter");
    // The class named second is registered further down, so this list does not keep the order that
    // Petrol and Petrol2 happen to have. The link is given as text, not as a type.
    pf::registerClass<Mob>("Mob", "sharpanimation");
    pf::registerClass<MoveCloud>("MoveCloud");
    pf::registerClass<MuzzleFlashAnimate>("MuzzleFlashAnimate");
    pf::registerClass<StringHold>("StringHold");
    pf::registerClass<activateWithDelay>("activateWithDelay");
    pf::registerClass<color>("color");
    pf::registerClass<shadow>("shadow");
    pf::registerClass<sharpanimation>("sharpanimation");
    pf::registerClass<wpcontrol>("wpcontrol");
    pf::registerClass<wpgroup>("wpgroup");
    pf::registerClass<LoadingScreen>("LoadingScreen");
    pf::registerClass<MenuScreen>("MenuScreen");
    pf::registerClass<ControlsHelp>("ControlsHelp");
}

}  // namespace flow
