#pragma once
// Text handled a character at a time, however many UTF-8 bytes each takes.
#include <string>
#include <string_view>

namespace ui {

// A byte that continues a UTF-8 character rather than starting one.
inline bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `text` cut to at most maxBytes bytes without splitting a character.
std::string limitText(std::string_view text, size_t maxBytes);

}  // namespace ui
