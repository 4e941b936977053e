/*
 * Keeps a sky object scaled to its camera's far clip distance and centred on its parent, and swaps
 * the sky's material when another look is chosen. Each late update first resolves the camera and
 * renderer, then places the dome, and switches only if skyIndex differs from skyUseIndex, the look
 * last applied. The camera's clear flags are saved on start and on enabling, and put back on
 * disabling.
 */
#include "flow/BetterSkyboxHandler.h"

#include "platform/Object.h"
#include "platform/World.h"

namespace flow {

// References already set are kept; only empty ones are searched for, so callers can run this every
// frame.
bool BetterSkyboxHandler::findParts() {
    if (!useCamera)
        if (pf::Transform* p = transform().parent()) useCamera = p->gameObject().getComponent<pf::Camera>();
    if (!thisRender)
        if (pf::Transform* sky = transform().find(kSkyObject)) thisRender = sky->gameObject().getComponent<pf::Renderer>();
    return missing_.check(*this, {{"useCamera", bool(useCamera)}, {"thisRender", bool(thisRender)}});
}

void BetterSkyboxHandler::start() {
    if (findParts()) saveCamFlag = useCamera->clearFlags;
}

void BetterSkyboxHandler::lateUpdate() {
    if (!findParts()) return;
    // Follows the far plane each frame: a far clip of 500 gives a scale of 1000.
    setScale = 2 * useCamera->farClipPlane;
    pf::Transform& t = transform();
    t.setLocalScale({setScale, setScale, setScale});
    t.setLocalPosition({0, 0, 0});
    // With yRotation at 10 the yaw becomes 281; when locked, the rotation is not written here.
    if (!lockRotation) t.setEulerAngles({-90, yRotation + 271, 0});
    if (skyIndex != skyUseIndex) switchSky();
}

void BetterSkyboxHandler::switchSky() {
    pf::Renderer& sky = *thisRender;
    if (skyIndex == 1) {
        // Returning before skyUseIndex is updated makes the next late update try again, until the
        // material is set.
        if (!missing_.check(*this, "alphaMat", bool(alphaMat))) return;
        sky.setMaterial(alphaMat);
        sky.setEnabled(true);
        alphaMat->setRenderQueue(kSkyQueue);
    } else if (skyIndex == 2) {
        if (!missing_.check(*this, "useMat", bool(useMat))) return;
        sky.setSharedMaterial(useMat);
        sky.setEnabled(true);
        // Without a custom texture the material keeps its own texture and queue.
        if (customSpheremap2D) {
            useMat->setTexture("_Tex", customSpheremap2D);
            useMat->setRenderQueue(kSkyQueue);
        }
    }
    skyUseIndex = skyIndex;
}

void BetterSkyboxHandler::onEnable() {
    // With no camera known yet nothing is saved here; start() does it after the lookup.
    if (useCamera) saveCamFlag = useCamera->clearFlags;
}

void BetterSkyboxHandler::onDisable() {
    if (useCamera) useCamera->clearFlags = saveCamFlag;
}

void BetterSkyboxHandler::onApplicationQuit() {
    if (thisRender) thisRender->setEnabled(false);
}

void BetterSkyboxHandler::describe(pf::ClassBuilder<BetterSkyboxHandler>& c) {
    c.field("BSVersionNumber", &BetterSkyboxHandler::BSVersionNumber);
    c.field("skyIndex", &BetterSkyboxHandler::skyIndex);
    c.field("skyUseIndex", &BetterSkyboxHandler::skyUseIndex);
    c.field("skyOptions", &BetterSkyboxHandler::skyOptions);
    c.field("lockRotation", &BetterSkyboxHandler::lockRotation);
    c.field("yRotation", &BetterSkyboxHandler::yRotation);
    c.field("customSpheremap2D", &BetterSkyboxHandler::customSpheremap2D);
    c.field("useMat", &BetterSkyboxHandler::useMat);
    c.field("alphaMat", &BetterSkyboxHandler::alphaMat);
    c.field("useCamera", &BetterSkyboxHandler::useCamera);
    c.field("thisRender", &BetterSkyboxHandler::thisRender);
    c.field("setScale", &BetterSkyboxHandler::setScale);
    c.field("saveCamFlag", &BetterSkyboxHandler::saveCamFlag);
}

}  // namespace flow
