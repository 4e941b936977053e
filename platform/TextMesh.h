#pragma once
// Text drawn in the world as a mesh: the text and how it is laid out.
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Font.h"

namespace pf {

class TextMesh : public Component {
public:
    std::string text;
    std::string font;   // font by name ("" = the default font)
    int fontSize = 0;   // 0 = the font's own size
    float characterSize = 1;
    float lineSpacing = 1;
    float offsetZ = 0;
    float tabSize = 4;
    bool richText = true;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    Color color{1, 1, 1, 1};

    static void describe(ClassBuilder<TextMesh>& c);
};

}  // namespace pf
