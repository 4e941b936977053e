#pragma once
// A text field shown by a 3D text mesh. Selected ("OnSelect" true) it takes the characters of
// "OnInput": backspace removes the last character, return or line feed ends the editing, the
// rest is appended; the text shows a caret "|" while being edited. On a touch screen an
// on-screen keyboard opens with the text, and the keyboard's text is the field's working text:
// what it holds when it reports done (or when the field is deselected) is what the field
// keeps; a cancelled keyboard gives back the text from before the editing. The caret is never
// part of text(). The field's text is shown as plain text (no markup).
#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
class TextMesh;
struct ScreenKeyboard;
}  // namespace pf

namespace ui {

class SGInput : public pf::Component {
public:
    static constexpr const char* kCaret = "|";

    pf::Ref<pf::TextMesh> textMesh;
    std::string mText;  // being edited
    bool mSelected = false;
    std::shared_ptr<pf::ScreenKeyboard> mKeyboard;  // opened on touch screens

    // The edited text while selected, else the text shown (without caret); empty without a mesh.
    std::string text() const;
    // Sets the text and shows it (with the caret while selected on the desktop).
    void setText(std::string value);

    void OnSelect(bool selected);
    void OnInput(const std::string& input);

    void update() override;

    static void describe(pf::ClassBuilder<SGInput>& c);

protected:
    void show();

private:
    bool usesKeyboard() const;
    // Takes the keyboard's text (or, cancelled, the text before editing) and lets it go.
    void finishKeyboard();
    std::string mBeforeEdit;
    std::string mShown;  // what the field last wrote into the mesh
    bool mCaretShown = false;
};

}  // namespace ui
