// The join field's address reader and the stored-text cut under libFuzzer: any bytes a player
// types or a settings file holds. An accepted address is a non-empty host of letters, digits,
// hyphens and dots with a port from 1 to 65535; a refusal carries a sentence and no host; a cut
// text is a prefix within the limit, at most three bytes short of it, that ends inside a UTF-8
// character only where the bytes are no UTF-8 at all.
// Seeds: fuzz/corpus/server_address.
// Sources: ui/ServerAddress.cpp ui/TextLimit.cpp
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "ui/ServerAddress.h"
#include "ui/TextLimit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ui::ParsedAddress p = ui::parseServerAddress(text);
    if (p.ok) {
        if (p.address.host.empty() || p.address.port == 0 || !p.error.empty()) std::abort();
        for (char c : p.address.host)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.'))
                std::abort();
    } else if (p.error.empty() || !p.address.host.empty()) {
        std::abort();
    }

    const size_t limit = size ? data[0] : 0;
    const std::string cut = ui::limitText(text, limit);
    if (cut.size() > limit || text.substr(0, cut.size()) != cut) std::abort();
    if (cut.size() + 3 < std::min(limit, text.size())) std::abort();
    const bool split = cut.size() < text.size() && ui::isUtf8Continuation(text[cut.size()]);
    if (split && cut.size() + 3 != limit) std::abort();  // only a malformed run is cut inside
    return 0;
}
