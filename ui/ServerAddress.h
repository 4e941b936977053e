#pragma once
// What the join button makes of the address typed into its field: a host name or IPv4
// address, optionally followed by ":port". Anything else is refused with a sentence for the
// screen, so nothing unchecked reaches the connection.
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// The port the game hosts on and joins by default.
constexpr uint16_t kGamePort = 7777;

struct ServerAddress {
    std::string host;  // as typed, without surrounding spaces
    uint16_t port = kGamePort;
};

struct ParsedAddress {
    bool ok = false;
    ServerAddress address;
    std::string error;  // why not, for the screen; empty when ok
};

ParsedAddress parseServerAddress(std::string_view text, uint16_t defaultPort = kGamePort);

}  // namespace ui
