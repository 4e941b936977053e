/*
 * Runs the typing as a coroutine that start launches. Text builds up in a local string, which is
 * copied whole into the mesh after each addition, and the component destroys itself once the last
 * line is done.
 */
#include "ui/DelayedTextInput.h"

#include "platform/ClassInfo.h"
#include "platform/TextMesh.h"
#include "platform/World.h"
#include "ui/TextLimit.h"

namespace ui {

void DelayedTextInput::start() { startRoutine(typeOut()); }

pf::Routine DelayedTextInput::typeOut() {
    mMesh = getComponent<pf::TextMesh>();
    std::string shown;
    auto show = [this, &shown] {
        // The mesh is looked up on each call, so without one the typing simply runs on unseen.
        if (pf::TextMesh* m = mMesh.get()) m->text = shown;
    };
    show();
    // A copy, so changing textLines during a wait can't upset the loop.
    const std::vector<std::string> lines = textLines;
    for (const std::string& line : lines) {
        for (size_t i = 0; i < line.size();) {
            // One character at a time, however many bytes it takes.
            size_t n = 1;
            while (i + n < line.size() && isUtf8Continuation(line[i + n])) ++n;
            // A three-byte character is appended whole, so the mesh never shows broken UTF-8.
            shown.append(line, i, n);
            i += n;
            show();
            if (delayPerCharacter > 0) co_await pf::wait(delayPerCharacter);
        }
        shown += '\n';
        show();
        if (line.empty() && delayPerParagraph > 0) co_await pf::wait(delayPerParagraph);
    }
    world().destroy(this);
}

void DelayedTextInput::describe(pf::ClassBuilder<DelayedTextInput>& c) {
    c.field("delayPerCharacter", &DelayedTextInput::delayPerCharacter);
    c.field("delayPerParagraph", &DelayedTextInput::delayPerParagraph);
    c.field("textLines", &DelayedTextInput::textLines);
}

}  // namespace ui
