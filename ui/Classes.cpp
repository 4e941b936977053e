/*
 * Makes the widget classes known to the platform's class registry under text names.
 * registerClasses first runs the registration of the two space libraries, then adds its own
 * classes, with a base class name as second argument where one is given. A constant at the end of
 * the file calls it during static initialisation, and later explicit calls return at once. A new
 * widget needs its include here and a line in the list.
 */
#include "ui/Classes.h"

#include "platform/ClassInfo.h"
#include "space/Classes.h"
#include "space/core/Classes.h"
#include "ui/DelayedTextInput.h"
#include "ui/HUDStats.h"
#include "ui/HUDTargets.h"
#include "ui/HealthBar.h"
#include "ui/SGAnchor.h"
#include "ui/SGBorderedSprite.h"
#include "ui/SGButtonHighlight.h"
#include "ui/SGButtonHostGame.h"
#include "ui/SGButtonJoinGame.h"
#include "ui/SGClickSound.h"
#include "ui/SGFlicker.h"
#include "ui/SGHealthBar.h"
#include "ui/SGInput.h"
#include "ui/SGInputSaved.h"
#include "ui/SGMouse.h"
#include "ui/SGMouseDragIndicator.h"
#include "ui/SGPlayerAim.h"
#include "ui/SGPowerBar.h"
#include "ui/SGProgressBar.h"
#include "ui/SGScreen.h"
#include "ui/SGSendMessage.h"
#include "ui/SGSendMessageInt.h"
#include "ui/SGSetState.h"
#include "ui/SGSprite.h"
#include "ui/SGStateColor.h"
#include "ui/SGStatePosition.h"
#include "ui/SGStateRotation.h"
#include "ui/SGTarget.h"
#include "ui/SGTargetLock.h"
#include "ui/SGTiledSprite.h"
#include "ui/SGWidget.h"
#include "ui/ShipSpeed.h"
#include "ui/TargetReticle.h"

namespace ui {

void registerClasses() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call that comes back here while registration is running
    // returns at once as well.
    done = true;
    space::core::registerClasses();
    space::registerClasses();
    // The text is separate from the C++ type name: renaming a class leaves scene files and
    // templates working as long as its text stays the same.
    pf::registerClass<SGWidget>("SGWidget");
    pf::registerClass<SGScreen>("SGScreen");
    pf::registerClass<SGAnchor>("SGAnchor");
    // The second text names the base class. Bases that belong to this list stand before the
    // classes that name them: SGWidget before the sprites, SGInput before SGInputSaved,
    // SGProgressBar before the health and power bars.
    pf::registerClass<SGSprite>("SGSprite", "SGWidget");
    pf::registerClass<SGBorderedSprite>("SGBorderedSprite", "SGWidget");
    pf::registerClass<SGTiledSprite>("SGTiledSprite", "SGWidget");
    pf::registerClass<SGMouse>("SGMouse");
    pf::registerClass<SGButtonHighlight>("SGButtonHighlight");
    pf::registerClass<SGClickSound>("SGClickSound");
    pf::registerClass<SGSendMessage>("SGSendMessage");
    pf::registerClass<SGSendMessageInt>("SGSendMessageInt");
    pf::registerClass<SGSetState>("SGSetState");
    pf::registerClass<SGStateColor>("SGStateColor");
    pf::registerClass<SGStatePosition>("SGStatePosition");
    pf::registerClass<SGStateRotation>("SGStateRotation");
    pf::registerClass<SGInput>("SGInput");
    pf::registerClass<SGInputSaved>("SGInputSaved", "SGInput");
    pf::registerClass<DelayedTextInput>("DelayedTextInput");
    pf::registerClass<SGMouseDragIndicator>("SGMouseDragIndicator");
    pf::registerClass<SGButtonHostGame>("SGButtonHostGame");
    pf::registerClass<SGButtonJoinGame>("SGButtonJoinGame");
    pf::registerClass<SGProgressBar>("SGProgressBar");
    pf::registerClass<SGHealthBar>("SGHealthBar", "SGProgressBar");
    pf::registerClass<SGPowerBar>("SGPowerBar", "SGProgressBar");
    pf::registerClass<SGTarget>("SGTarget");
    pf::registerClass<SGTargetLock>("SGTargetLock");
    pf::registerClass<SGPlayerAim>("SGPlayerAim");
    pf::registerClass<HealthBar>("HealthBar", "ConditionalInstantiate");
    pf::registerClass<TargetReticle>("TargetReticle", "ConditionalInstantiate");
    pf::registerClass<HUDStats>("HUDStats");
    pf::registerClass<SGFlicker>("SGFlicker");
    pf::registerClass<ShipSpeed>("ShipSpeed");
    pf::registerClass<HUDTargets>("HUDTargets");
}

namespace {
// Until every room registers through an explicit call, the library does it as it loads.
[[maybe_unused]] const bool kRegistered = (registerClasses(), true);
}  // namespace

}  // namespace ui
