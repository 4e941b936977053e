/*
 * Edits a line of text in mText while the field is selected and writes it to the mesh through
 * show. Characters arrive by OnInput; an on-screen keyboard holds its own text, which update
 * polls. Editing ends through OnSelect or when the keyboard reports done, and both ways run
 * finishKeyboard before show. Afterwards the mesh holds the text, and text() reads it from there.
 */
#include "ui/SGInput.h"

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/TextMesh.h"
#include "platform/World.h"
#include "ui/SGMouse.h"
#include "ui/TextLimit.h"

namespace ui {

namespace {
// Removes one whole UTF-8 character, continuation bytes first and then the lead byte: for C3 A9 it
// drops A9, then C3.
void popCharacter(std::string& s) {
    while (!s.empty() && isUtf8Continuation(s.back())) s.pop_back();
    if (!s.empty()) s.pop_back();
}
}  // namespace

bool SGInput::usesKeyboard() const { return SGMouse::UsesTouch(world().input()); }

std::string SGInput::text() const {
    if (mSelected) return mText;
    const pf::TextMesh* m = textMesh.get();
    if (!m) return {};
    // The caret is display only: never hand it out as part of the text.
    if (mCaretShown && m->text == mShown) return m->text.substr(0, m->text.size() - std::char_traits<char>::length(kCaret));
    // Text that other code put into the mesh is returned whole, even if it ends in the caret sign.
    return m->text;
}

void SGInput::setText(std::string value) {
    mText = std::move(value);
    show();
}

void SGInput::show() {
    pf::TextMesh* m = textMesh.get();
    if (!m) return;
    mCaretShown = mSelected;
    mShown = mCaretShown ? mText + kCaret : mText;
    m->richText = false;
    m->text = mShown;
}

void SGInput::finishKeyboard() {
    if (mKeyboard) {
        // Restoring needs both done and canceled; deselecting while the keyboard is still open
        // keeps what was typed.
        mText = mKeyboard->done && mKeyboard->canceled ? mBeforeEdit : mKeyboard->text;
        mKeyboard->hide();
    }
    mKeyboard.reset();
}

void SGInput::OnSelect(bool selected) {
    if (!textMesh || selected == mSelected || !isActiveAndEnabled()) return;
    if (selected) {
        // Must precede mSelected = true, after which text() would return the old mText instead of
        // the mesh's text.
        mText = text();
        mBeforeEdit = mText;
        mSelected = true;
        if (usesKeyboard())
            mKeyboard = world().input().openKeyboard(mText);
        else
            show();
        return;
    }
    mSelected = false;
    finishKeyboard();
    show();
}

void SGInput::OnInput(const std::string& input) {
    if (!mSelected || !isActiveAndEnabled()) return;
    if (mKeyboard) {
        if (mKeyboard->done) {
            // The keyboard's text is the field's: keep it (emptying it would lose what was typed).
            mSelected = false;
            finishKeyboard();
            show();
            return;
        }
        mText = mKeyboard->text;
    }
    for (char ch : input) {
        if (ch == '\b') {
            popCharacter(mText);
        } else if (ch == '\n' || ch == '\r') {
            // The keyboard needs the edited text first, because OnSelect(false) takes mText back
            // from it. Input after the line end is dropped.
            if (mKeyboard) mKeyboard->text = mText;
            OnSelect(false);
            return;
        } else {
            mText += ch;
        }
    }
    if (mKeyboard) mKeyboard->text = mText;
    show();
}

void SGInput::update() {
    // A keyboard reports its text and its end by itself, also in frames without typed input.
    if (!mSelected || !mKeyboard) return;
    if (mKeyboard->done) {
        mSelected = false;
        finishKeyboard();
        show();
    } else if (mKeyboard->text != mText) {
        mText = mKeyboard->text;
        show();
    }
}

void SGInput::describe(pf::ClassBuilder<SGInput>& c) {
    c.field("textMesh", &SGInput::textMesh);
    c.message("OnSelect", &SGInput::OnSelect);
    c.message("OnInput", &SGInput::OnInput);
}

}  // namespace ui
