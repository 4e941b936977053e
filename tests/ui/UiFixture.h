#pragma once
// A test world for screen widgets: an 800 x 480 screen, an unlit interface material (with or
// without a texture), widget objects, and a recorder of the pointer messages an object gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Material.h"
#include "platform/Rendering.h"
#include "platform/Texture.h"
#include "platform/World.h"
#include "support/TestWorld.h"
#include "ui/Classes.h"
#include "ui/SGScreen.h"
#include "ui/SGSprite.h"

namespace uit {

// Every pointer message an object receives, written as "OnPress(true)", "OnClick", ...
class MessageLog : public pf::Component {
public:
    std::vector<std::string> got;
    void OnHover(bool v) { got.push_back(std::string("OnHover(") + (v ? "true" : "false") + ")"); }
    void OnPress(bool v) { got.push_back(std::string("OnPress(") + (v ? "true" : "false") + ")"); }
    void OnSelect(bool v) { got.push_back(std::string("OnSelect(") + (v ? "true" : "false") + ")"); }
    void OnClick() { got.push_back("OnClick"); }
    void OnDrag(pf::Vec3 d) { got.push_back("OnDrag(" + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + ")"); }
    void OnInput(const std::string& s) { got.push_back("OnInput(" + s + ")"); }
    void OnState(int s) { got.push_back("OnState(" + std::to_string(s) + ")"); }
    void OnSendMessage() { got.push_back("OnSendMessage"); }
    void Pick(int v) { got.push_back("Pick(" + std::to_string(v) + ")"); }
    static void describe(pf::ClassBuilder<MessageLog>& c) {
        c.message("OnHover", &MessageLog::OnHover);
        c.message("OnPress", &MessageLog::OnPress);
        c.message("OnSelect", &MessageLog::OnSelect);
        c.message("OnClick", &MessageLog::OnClick);
        c.message("OnDrag", &MessageLog::OnDrag);
        c.message("OnInput", &MessageLog::OnInput);
        c.message("OnState", &MessageLog::OnState);
        c.message("OnSendMessage", &MessageLog::OnSendMessage);
        c.message("Pick", &MessageLog::Pick);
    }
};

class UiWorld {
public:
    static constexpr int kWidth = 800, kHeight = 480;

    UiWorld() {
        ui::registerClasses();
        static const bool registered = (pf::registerClass<MessageLog>("UiTestMessageLog"), true);
        (void)registered;
        w->rendering().setScreenSize(kWidth, kHeight);
        w->input().setScreenSize(kWidth, kHeight);
        shader = w->rendering().registerShader("Unlit/Transparent Colored",
                                               {pf::ShaderProperty::makeColor("_Color", {1, 1, 1, 1}),
                                                pf::ShaderProperty::makeTexture("_MainTex")},
                                               pf::renderQueue::Transparent);
    }

    // A material of the interface shader, with a texture of that size when given one.
    pf::MaterialPtr material(const std::string& name, int texWidth = 0, int texHeight = 0) {
        auto m = pf::Material::create(shader, name);
        if (texWidth > 0) {
            auto t = std::make_shared<pf::Texture2D>(texWidth, texHeight, pf::TextureFormat::RGBA32, false);
            t->fill({1, 1, 1, 1});
            t->apply();
            m->setMainTexture(t);
        }
        return m;
    }

    template <class T = ui::SGSprite>
    T* widget(const std::string& name, const pf::MaterialPtr& mat, const pf::Vec3& pos = {0, 0, 0},
              const pf::Vec3& scale = {10, 10, 1}, pf::GameObject* parent = nullptr) {
        pf::GameObject* o = w.object(name, parent);
        o->transform().setLocalPosition(pos);
        o->transform().setLocalScale(scale);
        T* t = o->addComponent<T>();
        t->material = mat;
        return t;
    }

    // A touch screen without a mouse: the pointer is the first touch, text fields open the
    // on-screen keyboard.
    void touchScreen() {
        w->input().setTouchSupported(true);
        w->input().setMousePresent(false);
    }

    // The first frame registers new widgets (and makes their batch), the second builds it.
    void settle() { w.frames(2); }

    std::vector<ui::SGScreen*> screens() { return ui::SGScreen::mScreens(w.world()); }

    wpt::TestWorld w;
    pf::ShaderPtr shader;
};

}  // namespace uit
