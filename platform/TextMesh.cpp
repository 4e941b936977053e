/*
 * Binds the component's text, font, layout and colour members to string names through the class
 * builder; no text is laid out or drawn here.
 */
#include "platform/TextMesh.h"

namespace pf {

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
