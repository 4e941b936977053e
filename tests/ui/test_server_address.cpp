// What the join field's text becomes: a host and a port, or a sentence saying why not.
#include <gtest/gtest.h>

#include "ui/ServerAddress.h"

namespace {

TEST(ServerAddress, HostsAndPortsAreTakenWithTheGamePortByDefault) {
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
    };
    // The rows cover both ends of the port range, 1 and 65535, spaces around the text, which are
    // dropped, and capitals, which are kept. A row without a port expects 7777.
    const Case cases[] = {
        {"192.168.1.20", "192.168.1.20", 7777},
        {"  10.0.0.2:25000 ", "10.0.0.2", 25000},
        {"localhost", "localhost", 7777},
        {"game-server.example.org:1", "game-server.example.org", 1},
        {"0.0.0.0:65535", "0.0.0.0", 65535},
        {"Host9", "Host9", 7777},
    };
    for (const Case& c : cases) {
        const ui::ParsedAddress p = ui::parseServerAddress(c.text);
        // Fatal on purpose: after a refusal the host and port say nothing, and the refusal's own
        // sentence is printed instead.
        ASSERT_TRUE(p.ok) << c.text << ": " << p.error;
        EXPECT_EQ(p.address.host, c.host) << c.text;
        EXPECT_EQ(p.address.port, c.port) << c.text;
        EXPECT_TRUE(p.error.empty());
    }
    // The second argument takes the place of 7777 and is used because the text itself has no port.
    EXPECT_EQ(ui::parseServerAddress("example.org", 9000).address.port, 9000) << "another default port";
}

TEST(ServerAddress, AnythingElseIsRefusedWithASentenceForTheScreen) {
    struct Case {
        // A std::string rather than a plain pointer, because the two rows about length are built
        // at run time.
        std::string text;
        const char* error;
    };
    // One character more than the 63 that DNS allows in a single label.
    const std::string longLabel(64, 'a');
    // Some rows fail on form, not on value: 000007777 would equal 7777 but has too many digits,
    // and +77 carries a sign. Digits alone, as in 12345, count as an unfinished numeric address.
    // The 254 letters break both the label and the name limit, and the sentence about the whole
    // name has to win.
    const Case cases[] = {
        {"", "Enter the server's address"},
        {"   ", "Enter the server's address"},
        {":7777", "The address needs a host name or number before the port"},
        {"host:", "The port must be a number from 1 to 65535"},
        {"host:0", "The port must be a number from 1 to 65535"},
        {"host:65536", "The port must be a number from 1 to 65535"},
        {"host:77x", "The port must be a number from 1 to 65535"},
        {"host:+77", "The port must be a number from 1 to 65535"},
        {"host:000007777", "The port must be a number from 1 to 65535"},
        {"::1", "Use a host name or an address like 192.168.1.20, with :port if needed"},
        {"a:1:2", "Use a host name or an address like 192.168.1.20, with :port if needed"},
        {"256.1.1.1", "A numeric address has four numbers from 0 to 255 separated by dots"},
        {"1.2.3", "A numeric address has four numbers from 0 to 255 separated by dots"},
        {"1.2.3.4.5", "A numeric address has four numbers from 0 to 255 separated by dots"},
        {"1..2.3", "A numeric address has four numbers from 0 to 255 separated by dots"},
        {"12345", "A numeric address has four numbers from 0 to 255 separated by dots"},
        {"my server", "That is not a server name: use letters, digits, hyphens and dots"},
        {"host;rm -rf", "That is not a server name: use letters, digits, hyphens and dots"},
        {"-host", "That is not a server name: use letters, digits, hyphens and dots"},
        {"host-.org", "That is not a server name: use letters, digits, hyphens and dots"},
        {"a..b", "That is not a server name: use letters, digits, hyphens and dots"},
        {"h\xc3\xa9te", "That is not a server name: use letters, digits, hyphens and dots"},
        {longLabel + ".org", "That is not a server name: use letters, digits, hyphens and dots"},
        {std::string(254, 'a'), "That server name is too long"},
    };
    for (const Case& c : cases) {
        const ui::ParsedAddress p = ui::parseServerAddress(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
        // A row like host:0 has a usable host before its bad port, so the host must not be filled
        // in until the whole text has passed.
        EXPECT_TRUE(p.address.host.empty()) << c.text << ": nothing half-parsed is handed out";
    }
}

}  // namespace
