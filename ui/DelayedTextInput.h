#pragma once
// Types lines out into the text mesh on the same object, one character at a time, pausing
// after each character and after each empty line; then removes itself (the text stays).
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace pf {
template <class T>
class ClassBuilder;
class TextMesh;
}  // namespace pf

namespace ui {

class DelayedTextInput : public pf::Component {
public:
    float delayPerCharacter = 0.04f;  // seconds after each character
    float delayPerParagraph = 0.2f;   // seconds after each empty line
    std::vector<std::string> textLines;
    pf::Ref<pf::TextMesh> mMesh;

    void start() override;
    static void describe(pf::ClassBuilder<DelayedTextInput>& c);

private:
    pf::Routine typeOut();
};

}  // namespace ui
