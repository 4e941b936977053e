/*
 * Copies the held keys and raw mouse axes into one snapshot per world on each update. Readers
 * fetch it through keys() and need no reference to this component.
 */
#include "water/und_demo_InputController.h"

#include "platform/Input.h"
#include "platform/World.h"

namespace water {

void und_demo_InputController::update() {
    const pf::Input& in = world().input();
    // A reference into the world's shared storage, so the assignments below change what readers
    // see; each update overwrites all the fields, and a released key goes back to false.
    Keys& k = keys(world());
    k.inputKeyW = in.getKey("w");
    k.inputKeyS = in.getKey("s");
    k.inputKeyA = in.getKey("a");
    k.inputKeyD = in.getKey("d");
    k.inputKeyQ = in.getKey("q");
    k.inputKeyE = in.getKey("e");
    k.inputMouseKey0 = in.getKey("mouse 0");
    k.inputMouseKey1 = in.getKey("mouse 1");
    k.inputKeySHIFTL = in.getKey("left shift");
    k.inputKeySPACE = in.getKey("space");
    k.inputKeyF = in.getKey("f");
    k.inputKeyESC = in.getKey("escape");
    k.inputMouseX = in.getAxisRaw("Mouse X");
    k.inputMouseY = in.getAxisRaw("Mouse Y");
    k.inputMouseWheel = in.getAxisRaw("Mouse ScrollWheel");
}

void und_demo_InputController::describe(pf::ClassBuilder<und_demo_InputController>&) {}

}  // namespace water
