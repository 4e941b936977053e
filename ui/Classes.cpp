#include "ui/Classes.h"

#include "platform/ClassInfo.h"
#include "space/core/Classes.h"
#include "ui/DelayedTextInput.h"
#include "ui/SGAnchor.h"
#include "ui/SGBorderedSprite.h"
#include "ui/SGButtonHighlight.h"
#include "ui/SGClickSound.h"
#include "ui/SGInput.h"
#include "ui/SGInputSaved.h"
#include "ui/SGMouse.h"
#include "ui/SGMouseDragIndicator.h"
#include "ui/SGScreen.h"
#include "ui/SGSendMessage.h"
#include "ui/SGSendMessageInt.h"
#include "ui/SGSetState.h"
#include "ui/SGSprite.h"
#include "ui/SGStateColor.h"
#include "ui/SGStatePosition.h"
#include "ui/SGStateRotation.h"
#include "ui/SGTiledSprite.h"
#include "ui/SGWidget.h"

namespace ui {

void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    space::core::registerClasses();
    pf::registerClass<SGWidget>("SGWidget");
    pf::registerClass<SGScreen>("SGScreen");
    pf::registerClass<SGAnchor>("SGAnchor");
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
}

namespace {
// Until every room registers through an explicit call, the library does it as it loads.
[[maybe_unused]] const bool kRegistered = (registerClasses(), true);
}  // namespace

}  // namespace ui
