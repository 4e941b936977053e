/*
 * Turns the mouse or the first touch into messages for the object under the pointer. Dispatchers
 * join a list shared by the world and sorted by camera depth, and the first enabled one on an
 * active object handles events. With a mouse, fixedUpdate picks the object into mMouse and update
 * uses it; with touch, update picks when a touch begins or ends. From there update moves mHover,
 * mDown and mSel along, and the order of its blocks decides the order of the messages.
 */
#include "ui/SGMouse.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace ui {

namespace {
struct MouseRegistry {
    std::vector<pf::Ref<SGMouse>> list;
};

float cameraDepth(const SGMouse& m) {
    const pf::Camera* c = m.mCam.get();
    return c ? c->depth : 0.f;
}

void send(const pf::Ref<pf::GameObject>& to, std::string_view message, const pf::Value& arg = {}) {
    if (pf::GameObject* o = to.get()) o->sendMessage(message, arg);
}
}  // namespace

std::vector<SGMouse*> SGMouse::mList(pf::World& world) {
    std::vector<SGMouse*> out;
    if (auto* reg = world.findShared<MouseRegistry>())
        for (const auto& r : reg->list)
            if (SGMouse* m = r.get()) out.push_back(m);
    return out;
}

SGMouse* SGMouse::eventHandler(pf::World& world) {
    if (auto* reg = world.findShared<MouseRegistry>())
        for (const auto& r : reg->list)
            if (SGMouse* m = r.get(); m && m->isActiveAndEnabled()) return m;
    return nullptr;
}

pf::Vec3 SGMouse::position(pf::World& world) {
    SGMouse* m = eventHandler(world);
    return m ? m->mPos : pf::Vec3(0, 0, 0);
}

pf::Camera* SGMouse::mainCamera(pf::World& world) {
    SGMouse* m = eventHandler(world);
    return m ? m->mCam.get() : nullptr;
}

bool SGMouse::handlesEvents() const { return eventHandler(world()) == this; }

bool SGMouse::UsesTouch(const pf::Input& input) { return input.touchSupported() && !input.mousePresent(); }

pf::GameObject* SGMouse::GetObject(pf::World& world, const pf::Vec3& pos) {
    for (SGMouse* m : mList(world)) {
        if (!m->isActiveAndEnabled()) continue;
        const pf::Camera* cam = m->mCam.get();
        if (!cam) continue;
        const pf::Vec3 v = cam->screenToViewportPoint(pos);
        if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
        const pf::Ray ray = cam->screenPointToRay({pos.x, pos.y});
        // The ray is as long as the distance between the clip planes. A miss goes on to the next
        // camera in the list, so objects behind gaps in the interface can still be hit.
        if (auto hit = world.physics().raycast(ray, cam->farClipPlane - cam->nearClipPlane, m->layerMask))
            if (pf::GameObject* o = hit->gameObject.get()) return o;
    }
    return nullptr;
}

void SGMouse::start() {
    mCam = getComponent<pf::Camera>();
    if (layerMask == 0)
        if (const pf::Camera* c = mCam.get()) layerMask = c->cullingMask;
    mUseTouchInput = UsesTouch(world().input());
    auto& list = world().shared<MouseRegistry>().list;
    // Dead references must go before the sort, which dereferences each entry.
    std::erase_if(list, [](const pf::Ref<SGMouse>& r) { return !r; });
    if (!mJoined) list.emplace_back(this);
    mJoined = true;
    // Stable, so cameras of equal depth keep their order. Depth is read here alone: a later change
    // counts once another dispatcher starts.
    std::stable_sort(list.begin(), list.end(), [](const pf::Ref<SGMouse>& a, const pf::Ref<SGMouse>& b) {
        return cameraDepth(*a) > cameraDepth(*b);
    });
}

void SGMouse::onDestroy() {
    if (auto* reg = world().findShared<MouseRegistry>())
        std::erase_if(reg->list, [this](const pf::Ref<SGMouse>& r) { return !r || r.get() == this; });
}

void SGMouse::fixedUpdate() {
    // Mouse picking follows the physics steps; a press uses what the latest step found.
    if (!mUseTouchInput && handlesEvents()) mMouse = GetObject(world(), world().input().mousePosition());
}

void SGMouse::update() {
    if (!handlesEvents()) return;
    const pf::Input& in = world().input();

    bool pressed = false, released = false;
    if (!mUseTouchInput) {
        pressed = in.getMouseButtonDown(0);
        released = in.getMouseButtonUp(0);
        const pf::Vec3 p = in.mousePosition();
        mDelta = p - mPos;
        mPos = p;
    } else if (in.touchCount() == 0) {
        // With no finger down nothing is pointed at; mPos keeps the last touch position.
        mMouse.reset();
        mDelta = {0, 0, 0};
    } else {
        const pf::Touch& t = in.touch(0);
        mPos = {t.position, 0};
        mDelta = {t.deltaPosition, 0};
        const bool began = t.phase == pf::TouchPhase::Began;
        const bool ended = t.phase == pf::TouchPhase::Ended || t.phase == pf::TouchPhase::Canceled;
        // The end is picked as well, because the release compares mMouse with mDown.
        if (began || ended) {
            mMouse = GetObject(world(), mPos);
            pressed = began;
            released = ended;
        }
    }

    // Sent while mHover still names the old object; the last hover block moves it on. During a
    // press the hover is frozen.
    if (!mUseTouchInput && !mDown && mHover != mMouse && mHover) send(mHover, "OnHover", false);

    // Runs before a new press is taken, so the movement that brought the pointer to the object is
    // not a drag, while movement in the release frame is.
    if (mDown && mDelta != pf::Vec3(0, 0, 0)) {
        mTotalDelta += mDelta;
        send(mDown, "OnDrag", mDelta);
        // Measures the summed offset, not the path: with a mouse, 4 pixels right and 4 back give 0
        // and still click, while 4 and then 3 right give 7, above 5, and the click is lost for the
        // rest of the press.
        if (pf::magnitude(mTotalDelta) > clickThreshold()) mConsiderForClick = false;
    }

    if (pressed) {
        mDown = mMouse;
        mConsiderForClick = true;
        mTotalDelta = {0, 0, 0};
        if (mDown) send(mDown, "OnPress", true);
    }

    // A press on the selected object deselects it too, and its release selects it again. mSel is
    // emptied before the message, so a handler finds nothing selected.
    if (mSel && (pressed || in.getKeyDown(pf::Key::Escape))) {
        const pf::Ref<pf::GameObject> was = mSel;
        mSel.reset();
        send(was, "OnSelect", false);
    }

    // The object hears of its release first, then its selection, and the click last.
    if (released) {
        const pf::Ref<pf::GameObject> down = mDown;
        mDown.reset();
        if (down) send(down, "OnPress", false);
        if (down && down == mMouse) {
            mSel = down;
            send(down, "OnSelect", true);
            if (mConsiderForClick) send(down, "OnClick");
        } else if (!mUseTouchInput && down) {
            // Leaving was held back during the press, so it is told now; the block below then
            // moves the hover on.
            send(down, "OnHover", false);
        }
    }

    if (!mUseTouchInput && !mDown && mHover != mMouse) {
        mHover = mMouse;
        if (mHover) send(mHover, "OnHover", true);
    }

    // Comes last, so text typed in the frame of a selection reaches the newly selected object.
    if (mSel && !in.inputString().empty()) send(mSel, "OnInput", in.inputString());
}

void SGMouse::describe(pf::ClassBuilder<SGMouse>& c) { c.field("layerMask", &SGMouse::layerMask); }

}  // namespace ui
