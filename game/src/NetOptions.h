#pragma once
// The network game's part of the command line: --host [PORT], --join ADDR[:PORT], --name NAME,
// --health-port PORT. ADDR is a host name or an IPv4 address.
#include <optional>
#include <string>
#include <vector>

namespace game {

struct NetOptions {
    std::optional<int> hostPort;   // a dedicated server on this port
    std::string joinAddress;       // a server to join
    int joinPort = 7777;
    std::string name;              // the local player's name
    std::optional<int> healthPort; // a server answers health checks over TCP here
    bool hosting() const { return hostPort.has_value(); }
    bool joining() const { return !joinAddress.empty(); }
    bool active() const { return hosting() || joining(); }
};

// Reads the network option at args[i], moving i past its values: 1 when it was one, 0 when
// args[i] is no network option, -1 (and `error`) when it was one but wrong.
int parseNetOption(const std::vector<std::string>& args, size_t& i, NetOptions& out, std::string& error);
std::string netUsage();

}  // namespace game
