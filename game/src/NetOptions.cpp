/*
 * Recognises one network option per call and stores its checked value in NetOptions. On success i
 * rests on the last word used, so the caller still has to step to the next option. Values are
 * stored after their checks, so a refused one leaves its field as it was.
 */
#include "game/src/NetOptions.h"

#include <charconv>

#include "net/NetworkManager.h"
#include "ui/ServerAddress.h"

namespace game {

namespace {
// The whole string must be a number: "80x" leaves a rest, "70000" is out of range, and an empty
// string fails to parse. out changes only on success.
bool parsePort(const std::string& s, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 65535) return false;
    out = v;
    return true;
}
}  // namespace

std::string netUsage() {
    return "  --host [PORT]         run a dedicated server (default port 7777) until stopped\n"
           "  --join ADDR[:PORT]    join the server at ADDR (default port 7777)\n"
           "  --name NAME           the player's name in a network game\n"
           "  --health-port PORT    a server answers health checks on this TCP port (0: any free one)\n";
}

int parseNetOption(const std::vector<std::string>& args, size_t& i, NetOptions& out, std::string& error) {
    // Returns -1 itself, so each check can report and leave in one statement.
    auto fail = [&](std::string message) {
        error = std::move(message);
        return -1;
    };
    // Bound before i moves, so it keeps naming the option rather than its value.
    const std::string& a = args[i];
    // As for every option, a value may not look like another option.
    bool more = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
    if (a == "--host") {
        if (out.hosting()) return fail("--host is given twice");
        if (out.joining()) return fail("--host and --join exclude each other");
        int port = net::NetworkManager::kDefaultPort;
        // The port is optional: a following word that is not an option is it.
        if (more) {
            // "--host abc" is therefore an error, not a host on the default port.
            if (!parsePort(args[i + 1], port)) return fail("--host wants a port of 0 to 65535, not \"" + args[i + 1] + "\"");
            ++i;
        }
        out.hostPort = port;
        return 1;
    }
    if (a == "--join") {
        if (out.joining()) return fail("--join is given twice");
        if (out.hosting()) return fail("--host and --join exclude each other");
        if (!more) return fail("--join needs an address");
        // The same reader as the join field of the menus: a host name or IPv4 address, ":port".
        ui::ParsedAddress p = ui::parseServerAddress(args[++i], uint16_t(net::NetworkManager::kDefaultPort));
        if (!p.ok) return fail("--join \"" + args[i] + "\": " + p.error);
        out.joinAddress = p.address.host;
        out.joinPort = p.address.port;
        return 1;
    }
    if (a == "--name") {
        if (!out.name.empty()) return fail("--name is given twice");
        if (!more) return fail("--name needs a name");
        const std::string& v = args[++i];
        // An empty name has to be refused, because an empty out.name means that none was given.
        if (v.empty() || !net::NetworkManager::validPlayerName(v))
            return fail("--name wants 1 to " + std::to_string(net::NetworkManager::kMaxPlayerNameBytes) +
                           " printable characters");
        out.name = v;
        return 1;
    }
    if (a == "--health-port") {
        // Tests whether a value is present, not its size, so an earlier port 0 counts as given.
        if (out.healthPort) return fail("--health-port is given twice");
        int port = 0;
        if (!more || !parsePort(args[i + 1], port)) return fail("--health-port wants a port of 0 to 65535");
        ++i;
        out.healthPort = port;
        return 1;
    }
    // i has not moved, so the caller can try the same word as another option.
    return 0;
}

}  // namespace game
