/*
 * Turns typed text into a host and port, or into a sentence saying why not. The text is trimmed,
 * split at its single colon, the port is checked first and the host after it. The helpers work on
 * views into the caller's text, and only the accepted host is copied into the result.
 */
#include "ui/ServerAddress.h"

#include <charconv>
#include <vector>

namespace ui {

namespace {
constexpr size_t kMaxHostLength = 253;  // the longest name the name system carries
constexpr size_t kMaxLabelLength = 63;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Empty pieces are kept, so "a..b" gives three pieces with an empty middle one, which checkHost
// then refuses. Empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

ParsedAddress refuse(std::string why) { return {false, {}, std::move(why)}; }

// Empty when the host is acceptable, else why not.
std::string checkHost(std::string_view host) {
    if (host.empty()) return "The address needs a host name or number before the port";
    if (host.size() > kMaxHostLength) return "That server name is too long";
    // Text of digits and dots alone is held to the IPv4 form and never passes as a name: "1.2.3"
    // is refused for having three parts, while "1.2.3.x" is checked as a name.
    const std::vector<std::string_view> labels = split(host, '.');
    bool numeric = true;
    for (std::string_view l : labels)
        for (char c : l) numeric = numeric && isDigit(c);
    if (numeric) {
        if (labels.size() != 4) return "A numeric address has four numbers from 0 to 255 separated by dots";
        for (std::string_view l : labels) {
            unsigned v = 0;
            auto [end, ec] = std::from_chars(l.data(), l.data() + l.size(), v);
            // from_chars stops at the first character it cannot use, so the end must be compared
            // as well. The value limit refuses 256, and the length limit refuses 0001.
            if (l.empty() || l.size() > 3 || ec != std::errc() || end != l.data() + l.size() || v > 255)
                return "A numeric address has four numbers from 0 to 255 separated by dots";
        }
        return {};
    }
    for (std::string_view l : labels) {
        if (l.empty() || l.size() > kMaxLabelLength || l.front() == '-' || l.back() == '-')
            return "That is not a server name: use letters, digits, hyphens and dots";
        for (char c : l)
            if (!isAlnum(c) && c != '-') return "That is not a server name: use letters, digits, hyphens and dots";
    }
    return {};
}
}  // namespace

ParsedAddress parseServerAddress(std::string_view text, uint16_t defaultPort) {
    const std::string_view s = trim(text);
    if (s.empty()) return refuse("Enter the server's address");
    std::string_view host = s;
    uint16_t port = defaultPort;
    if (const size_t colon = s.find(':'); colon != std::string_view::npos) {
        // A second colon is refused outright, which also rules out IPv6 addresses.
        if (s.find(':', colon + 1) != std::string_view::npos)
            return refuse("Use a host name or an address like 192.168.1.20, with :port if needed");
        host = s.substr(0, colon);
        const std::string_view p = s.substr(colon + 1);
        unsigned v = 0;
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        // A colon promises a port: "host:" is refused and does not fall back to the default. The
        // range check comes before the cast, which would turn 65537 into 1.
        if (p.empty() || p.size() > 5 || ec != std::errc() || end != p.data() + p.size() || v < 1 || v > 65535)
            return refuse("The port must be a number from 1 to 65535");
        port = uint16_t(v);
    }
    if (std::string why = checkHost(host); !why.empty()) return refuse(std::move(why));
    return {true, {std::string(host), port}, {}};
}

}  // namespace ui
