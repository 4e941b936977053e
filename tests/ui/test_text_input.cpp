// Text fields: editing with the caret, the on-screen keyboard of touch screens (whose text the
// field keeps when it is done), stored fields and their limits, and the typewriter text.
#include <gtest/gtest.h>

#include <map>

#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/TextMesh.h"
#include "ui/DelayedTextInput.h"
#include "ui/SGInput.h"
#include "ui/SGInputSaved.h"
#include "ui/UiFixture.h"

namespace {

// Each test runs in its own UiWorld; `mesh` refers to the mesh of the field made last.
class TextInputTest : public ::testing::Test, public uit::UiWorld {
protected:
    // Builds an object with a mesh and a field of type T joined to it. No frame runs here, so the
    // key is in place before a stored field reads its setting in the first frame. A second call
    // overwrites `mesh`, so a test with two fields must keep the first pointer itself.
    template <class T = ui::SGInput>
    T* field(const std::string& shown = "", const std::string& key = "") {
        pf::GameObject* o = w.object("Field");
        mesh = o->addComponent<pf::TextMesh>();
        mesh->text = shown;
        T* f = o->addComponent<T>();
        f->textMesh = mesh;
        // Decided at compile time, because a plain SGInput need not have a key member. The match
        // is exact: a class derived from SGInputSaved would not get its key.
        if constexpr (std::is_same_v<T, ui::SGInputSaved>) f->settingsKeyField = key;
        return f;
    }
    static void send(ui::SGInput* f, const char* message, const pf::Value& v) { f->gameObject().sendMessage(message, v); }

    pf::TextMesh* mesh = nullptr;
};

TEST_F(TextInputTest, OnTheDesktopTypingEditsBehindACaretAndReturnEndsIt) {
    ui::SGInput* f = field();
    send(f, "OnSelect", true);
    EXPECT_EQ(mesh->text, "|");
    // Characters are handled in order: "a", "ab", back to "a", then "ac", with the caret put
    // behind the result.
    send(f, "OnInput", std::string("ab\bc"));
    EXPECT_EQ(mesh->text, "ac|");
    EXPECT_EQ(f->text(), "ac") << "the caret is not part of the text";
    send(f, "OnInput", std::string("\rzz"));
    EXPECT_EQ(mesh->text, "ac") << "return deselects and ends the processing";
    EXPECT_FALSE(f->mSelected);
    send(f, "OnInput", std::string("q"));
    EXPECT_EQ(mesh->text, "ac") << "not selected: input ignored";

    send(f, "OnSelect", true);
    // The field still holds "ac". Two backspaces empty it, the third finds nothing, then a
    // two-byte character is typed, removed as a whole and typed again before the newline ends the
    // editing. Removing single bytes would leave a stray lead byte in front.
    send(f, "OnInput", std::string("\b\b\b\xc3\xa9\b\xc3\xa9\n"));
    EXPECT_EQ(f->text(), "\xc3\xa9") << "backspace past the start does nothing and removes a whole character";
    EXPECT_FALSE(mesh->richText) << "typed text is shown as text, not markup";
}

TEST_F(TextInputTest, SelectionNeedsAMeshAChangeAndAnEnabledField) {
    ui::SGInput* f = field("name");
    f->setEnabled(false);
    send(f, "OnSelect", true);
    EXPECT_FALSE(f->mSelected);
    f->setEnabled(true);
    send(f, "OnSelect", true);
    send(f, "OnSelect", true);  // no change: nothing
    EXPECT_EQ(mesh->text, "name|");
    send(f, "OnSelect", false);
    EXPECT_EQ(mesh->text, "name");

    // Without a mesh the field cannot be selected, and its text reads as empty.
    f->textMesh = nullptr;
    send(f, "OnSelect", true);
    EXPECT_FALSE(f->mSelected);
    EXPECT_EQ(f->text(), "");
}

// The keyboard reports done: the field keeps the keyboard's text. Emptying it, as a literal
// reading of the field's steps does, would lose a typed server address.
TEST_F(TextInputTest, ATouchKeyboardThatIsDoneLeavesItsTextInTheField) {
    struct Case {
        bool typedInTheSameFrame;  // the done state reaches the field through OnInput
        bool canceled;
        std::string want;
        const char* what;
    };
    const Case cases[] = {
        {false, false, "192.168.1.5:7777", "done, noticed by the field itself"},
        {true, false, "192.168.1.5:7777", "done, noticed with typed characters"},
        {false, true, "10.0.0.1", "cancelled: the text from before"},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so no keyboard or selection carries over from the one
        // before.
        uit::UiWorld s;
        s.touchScreen();
        pf::GameObject* o = s.w.object("Address");
        auto* m = o->addComponent<pf::TextMesh>();
        m->text = "10.0.0.1";
        auto* f = o->addComponent<ui::SGInput>();
        f->textMesh = m;
        s.w.frame();
        pf::Input& in = s.w->input();

        o->sendMessage("OnSelect", true);
        ASSERT_TRUE(in.keyboard()) << c.what;
        EXPECT_EQ(in.keyboard()->text, "10.0.0.1") << c.what << ": the keyboard opens with the text";
        in.keyboardSetText("192.168.1.5:7777");
        in.keyboardDone(c.canceled);
        // The done state can be noticed in two places. Starting only the input's frame applies it
        // without running the field's own step, so OnInput is the first to see it; a full frame
        // lets the field find it by itself.
        if (c.typedInTheSameFrame) {
            // Input applies at the frame's start; the message comes before the field's own step.
            in.beginFrame(0);
            // The "x" must not show up in the result: once the keyboard is done, its text wins
            // over characters typed in the same frame.
            o->sendMessage("OnInput", std::string("x"));
        } else {
            s.w.frame();
        }
        EXPECT_FALSE(f->mSelected) << c.what;
        EXPECT_FALSE(f->mKeyboard) << c.what << ": the keyboard is let go";
        EXPECT_EQ(f->text(), c.want) << c.what;
        EXPECT_EQ(m->text, c.want) << c.what;
    }
}

TEST_F(TextInputTest, WhileTheKeyboardIsOpenItsTextAndTypedCharactersMeetInTheField) {
    touchScreen();
    ui::SGInput* f = field("ab");
    w.frame();
    send(f, "OnSelect", true);
    pf::Input& in = w->input();
    // Text flows both ways: an edit on the keyboard needs a frame to reach the field, while a
    // typed character is in the keyboard's text as soon as the message returns.
    in.keyboardSetText("abc");
    w.frame();
    EXPECT_EQ(f->text(), "abc") << "the keyboard's own edits reach the field";
    send(f, "OnInput", std::string("d"));
    EXPECT_EQ(in.keyboard()->text, "abcd") << "typed characters reach the keyboard";
    send(f, "OnSelect", false);  // pressed elsewhere
    EXPECT_FALSE(in.keyboardVisible());
    EXPECT_EQ(mesh->text, "abcd") << "deselected: the text without the caret";
    EXPECT_EQ(f->text(), "abcd");
}

TEST_F(TextInputTest, AStoredFieldReadsAtStartAndStoresWithoutTheCaretOnEnd) {
    // These settings are not part of the test's world, so each test deletes the keys it wrote at
    // its end.
    pf::Settings& st = pf::settings();
    st.setString("ui.test.name", "Ada");
    auto* f = field<ui::SGInputSaved>("", "ui.test.name");
    w.frame();
    EXPECT_EQ(mesh->text, "Ada");

    send(f, "OnSelect", true);
    send(f, "OnInput", std::string("m"));
    // The field is still selected, so a caret stands behind the text at this moment. Storing the
    // mesh's text as it is would save it with the name.
    w->broadcastAll("End");  // a level load begins while the field is being edited
    EXPECT_EQ(st.getString("ui.test.name"), "Adam") << "the caret is never stored";
    send(f, "OnSelect", false);
    // A second End after deselecting must store the same text again.
    w->broadcastAll("End");
    EXPECT_EQ(st.getString("ui.test.name"), "Adam");

    // On a touch screen a deselection by a press elsewhere must not leave the caret behind.
    uit::UiWorld t;
    t.touchScreen();
    pf::GameObject* o = t.w.object("Touch field");
    auto* m = o->addComponent<pf::TextMesh>();
    auto* tf = o->addComponent<ui::SGInputSaved>();
    tf->textMesh = m;
    tf->settingsKeyField = "ui.test.name";
    t.w.frame();
    o->sendMessage("OnSelect", true);
    o->sendMessage("OnInput", std::string("!"));
    o->sendMessage("OnSelect", false);
    t.w->broadcastAll("End");
    EXPECT_EQ(st.getString("ui.test.name"), "Adam!");
    EXPECT_EQ(m->text, "Adam!");
    st.deleteKey("ui.test.name");
}

TEST_F(TextInputTest, AStoredTextIsCutToItsLimitAndShownAsTextOnly) {
    pf::Settings& st = pf::settings();
    // The x's fill all bytes of the limit but one. The next character needs two, so a plain cut at
    // the limit would keep only its first half; the whole character is dropped, leaving one byte
    // less than the limit.
    std::string longName(ui::SGInputSaved::kMaxStoredLength - 1, 'x');
    longName += "\xc3\xa9\xc3\xa9 and more";  // the cut falls inside a two-byte character
    st.setString("ui.test.long", longName);
    st.setString("ui.test.markup", "<color=#ff0000>Red</color>");
    auto* a = field<ui::SGInputSaved>("", "ui.test.long");
    // Kept because the next call to field() points `mesh` at the second field.
    pf::TextMesh* aMesh = mesh;
    auto* b = field<ui::SGInputSaved>("", "ui.test.markup");
    w.frame();
    EXPECT_EQ(a->text(), std::string(ui::SGInputSaved::kMaxStoredLength - 1, 'x')) << "cut before the split character";
    EXPECT_EQ(aMesh->text.size(), ui::SGInputSaved::kMaxStoredLength - 1);
    EXPECT_EQ(b->text(), "<color=#ff0000>Red</color>");
    EXPECT_FALSE(mesh->richText) << "the tags show as typed, they do not colour the field";
    st.deleteKey("ui.test.long");
    st.deleteKey("ui.test.markup");
}

TEST_F(TextInputTest, AnEmptyKeyNeitherReadsNorStores) {
    pf::Settings& st = pf::settings();
    // A value under the empty key exposes both mistakes: reading it would replace "kept", and
    // storing would overwrite "stray".
    st.setString("", "stray");
    auto* f = field<ui::SGInputSaved>("kept", "");
    w.frame();
    EXPECT_EQ(mesh->text, "kept");
    send(f, "OnSelect", true);
    send(f, "OnInput", std::string("!"));
    w->broadcastAll("End");
    EXPECT_EQ(st.getString(""), "stray");
    st.deleteKey("");
}

TEST_F(TextInputTest, TheTypewriterPausesPerCharacterAndPerEmptyLineThenRemovesItself) {
    pf::GameObject* o = w.object("Story");
    auto* m = o->addComponent<pf::TextMesh>();
    m->text = "placeholder";
    auto* d = o->addComponent<ui::DelayedTextInput>();
    d->textLines = {"ab", ""};
    // The component removes itself during the loop. The Ref then tests false, whereas the raw
    // pointer `d` must not be used any more.
    pf::Ref<ui::DelayedTextInput> alive = d;

    std::map<std::string, double> firstSeen;
    double start = -1, removed = -1;
    // Sixty frames of 0.01 s give 0.6 s, about twice the expected 0.28 s, so a typewriter that
    // never ends fails the test instead of hanging it.
    for (int i = 0; i < 60 && removed < 0; ++i) {
        w.frame(0.01);
        // Times count from the end of the first frame, in which the first character already
        // appears.
        if (start < 0) start = w->time.time;
        // emplace leaves an existing entry alone, so each text keeps the time it was first seen.
        firstSeen.emplace(m->text, w->time.time - start);
        if (!alive) removed = w->time.time - start;
    }
    // Must come before the lookup below: operator[] would add a missing "a" with time 0, and the
    // check for 0 would pass.
    ASSERT_TRUE(firstSeen.count("a"));
    EXPECT_NEAR(firstSeen["a"], 0, 1e-6);
    EXPECT_NEAR(firstSeen["ab"], 0.04, 0.005) << "0.04 s after the first character";
    EXPECT_FALSE(firstSeen.count("ab\n")) << "the second, empty line's break follows at once";
    // "a" at 0, "ab" at 0.04, then another 0.04 s pause before both line breaks appear together at
    // 0.08. The empty line's 0.2 s follows, which gives the removal at 0.28.
    EXPECT_NEAR(firstSeen["ab\n\n"], 0.08, 0.005);
    EXPECT_FALSE(firstSeen.count("placeholder")) << "the text starts empty";
    EXPECT_NEAR(removed, 0.28, 0.015) << "gone after the empty line's 0.2 s";
    EXPECT_EQ(m->text, "ab\n\n") << "the text stays";
}

}  // namespace
