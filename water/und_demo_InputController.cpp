#include "water/und_demo_InputController.h"

#include "platform/Input.h"
#include "platform/World.h"

namespace water {

void und_demo_InputController::update() {
    const pf::Input& in = world().input();
    inputKeyW = in.getKey("w");
    inputKeyS = in.getKey("s");
    inputKeyA = in.getKey("a");
    inputKeyD = in.getKey("d");
    inputKeyQ = in.getKey("q");
    inputKeyE = in.getKey("e");
    inputMouseKey0 = in.getKey("mouse 0");
    inputMouseKey1 = in.getKey("mouse 1");
    inputKeySHIFTL = in.getKey("left shift");
    inputKeySPACE = in.getKey("space");
    inputKeyF = in.getKey("f");
    inputKeyESC = in.getKey("escape");
    inputMouseX = in.getAxisRaw("Mouse X");
    inputMouseY = in.getAxisRaw("Mouse Y");
    inputMouseWheel = in.getAxisRaw("Mouse ScrollWheel");
}

void und_demo_InputController::describe(pf::ClassBuilder<und_demo_InputController>&) {}

}  // namespace water
