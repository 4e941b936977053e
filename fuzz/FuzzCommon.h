#pragma once
// What every fuzz target shares: a quiet log that does not grow across inputs, and the input
// as text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Log.h"

namespace fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Once per input: no echo, and an empty log so memory stays flat over millions of runs.
inline void quietLog() {
    pf::log::setEcho(false);
    pf::log::clear();
}

// Aborts (a crash for libFuzzer) when a property that must hold does not.
inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace fuzz
