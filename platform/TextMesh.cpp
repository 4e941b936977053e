#include "platform/TextMesh.h"

namespace pf {

Vec2 anchorFraction(TextAnchor a) {
    int i = int(a);
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

void TextMesh::describe(ClassBuilder<TextMesh>& c) {
    c.field("text", &TextMesh::text);
    c.field("font", &TextMesh::font);
    c.field("fontSize", &TextMesh::fontSize);
    c.field("characterSize", &TextMesh::characterSize);
    c.field("lineSpacing", &TextMesh::lineSpacing);
    c.field("offsetZ", &TextMesh::offsetZ);
    c.field("tabSize", &TextMesh::tabSize);
    c.field("richText", &TextMesh::richText);
    c.field("anchor", &TextMesh::anchor);
    c.field("alignment", &TextMesh::alignment);
    c.field("color", &TextMesh::color);
}

}  // namespace pf
