#include "ui/TextLimit.h"

namespace ui {

std::string limitText(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // A character is at most four bytes: step back over at most three continuations, so a
    // malformed run of them is cut, not followed to the start.
    size_t n = maxBytes;
    for (int k = 0; k < 3 && n > 0 && isUtf8Continuation(text[n]); ++k) --n;
    return std::string(text.substr(0, n));
}

}  // namespace ui
