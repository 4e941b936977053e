// The network game's command line, its console lines and its summary, on the loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "game/src/NetConsole.h"
#include "game/src/NetSession.h"
#include "game/src/Options.h"
#include "game/src/Session.h"
#include "net/NetworkManager.h"
#include "platform/Scenes.h"
#include "platform/net/Loopback.h"
#include "platform/net/Network.h"
#include "support/TestWorld.h"

namespace {

using net::NetworkManager;

// Both tables feed argument lists straight to the parser. The good ones compare the parsed fields,
// the bad ones look for a piece of the error text.
TEST(NetGameOptions, HostJoinAndNameParseAndBadOnesAreRefused) {
    struct Good {
        std::vector<std::string> args;
        // Empty when the peer does not host, which keeps "not hosting" apart from hosting on some
        // port.
        std::optional<int> host;
        std::string address;
        int port;
        std::string name;
    };
    // The port after --host is optional: when another option follows, as in "--host --seconds 5",
    // the host port stays 7777 and --seconds keeps its own value. Hosting on 9000 leaves the join
    // port at 7777, since the two are separate fields. Blanks around a join address are trimmed
    // before the host and port are split.
    const Good good[] = {
        {{"--host"}, 7777, "", 7777, ""},
        {{"--host", "9000", "--headless"}, 9000, "", 7777, ""},
        {{"--host", "--seconds", "5"}, 7777, "", 7777, ""},
        {{"--join", "10.0.0.2"}, std::nullopt, "10.0.0.2", 7777, ""},
        {{"--join", "game.example:7000", "--name", "Tilm"}, std::nullopt, "game.example", 7000, "Tilm"},
        {{"--join", " 192.168.1.20:7001 "}, std::nullopt, "192.168.1.20", 7001, ""},
    };
    for (const Good& g : good) {
        std::string err;
        auto o = game::parseOptions(g.args, err);
        // Fatal, because the result is dereferenced right below.
        ASSERT_TRUE(o) << g.args[0] << ": " << err;
        EXPECT_EQ(o->net.hostPort, g.host) << g.args[0];
        EXPECT_EQ(o->net.joinAddress, g.address) << g.args[0];
        EXPECT_EQ(o->net.joinPort, g.port) << g.args[0];
        EXPECT_EQ(o->net.name, g.name) << g.args[0];
        EXPECT_TRUE(o->net.active());
    }
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    // Hosting accepts port 0 but joining does not, hence the two different ranges in the messages.
    // A word starting with "--" is never taken as a name or an address, so "--join --headless"
    // counts as a missing value.
    const Bad bad[] = {
        {{"--host", "70000"}, "--host wants a port of 0 to 65535"},
        {{"--host", "abc"}, "--host wants a port"},
        {{"--join"}, "--join needs an address"},
        {{"--join", ":7777"}, "The address needs a host name"},
        {{"--join", "host:port"}, "The port must be a number from 1 to 65535"},
        {{"--join", "a;rm -rf"}, "That is not a server name"},
        {{"--host", "--join", "x"}, "--host and --join exclude each other"},
        {{"--name", std::string(80, 'n')}, "--name wants 1 to 64 printable characters"},
        {{"--name", "a\nb"}, "--name wants"},
        {{"--health-port", "x"}, "--health-port wants a port"},
        {{"--name", "--headless"}, "--name needs a name"},
        {{"--join", "--headless"}, "--join needs an address"},
        {{"--host", "1", "--host"}, "--host is given twice"},
        {{"--name", "a", "--name", "b"}, "--name is given twice"},
    };
    for (const Bad& b : bad) {
        // A fresh string for each case, so a message left by the previous one cannot satisfy the
        // search.
        std::string err;
        EXPECT_FALSE(game::parseOptions(b.args, err)) << b.args[0];
        EXPECT_NE(err.find(b.message), std::string::npos) << err;
    }
    std::string err;
    // A level alone must not switch networking on.
    auto plain = game::parseOptions({"--level", "Game"}, err);
    EXPECT_FALSE(plain->net.active());
    EXPECT_TRUE(plain->levelGiven);
    EXPECT_NE(game::usage().find("--join ADDR[:PORT]"), std::string::npos);
}

TEST(NetGameLevel, TheArenaRunsOfflineWithItsOwnBody) {
    pf::log::setEcho(false);
    // The log is shared by the whole process, so it is emptied here; otherwise errors from an
    // earlier test would be counted against this session.
    pf::log::clear();
    game::Options o;
    o.level = "Game";
    o.headless = true;
    o.seconds = 1;
    game::Session session(o);
    ASSERT_TRUE(session.start());
    session.run();
    for (auto& e : pf::log::entries()) EXPECT_NE(e.level, pf::LogLevel::Error) << e.text;
    EXPECT_NE(session.world().find("NetBody(Clone)"), nullptr) << "the spawn point made a local body";
    // The spawn point is gone once the body exists, so both lookups together show that one took
    // the place of the other.
    EXPECT_EQ(session.world().find("Spawn"), nullptr);
}

// A world of the game's own content in its lobby, on a loopback hub, printing to `out`.
struct Peer {
    wpt::TestWorld t;
    // Refers into the world above, so it has to stay declared after it: members are initialised in
    // the order of their declaration.
    pf::World& w = t.world();
    std::ostringstream out;
    game::NetConsole* console;
    Peer(pf::net::LoopbackHub& hub, const std::string& name) {
        pf::log::setEcho(false);
        w.scenes().setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
        game::loadContent(w);
        // Not an ASSERT, because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(w.scenes().loadRegistry());
        w.scenes().loadLevel("NetLobby");
        t.frame();
        console = w.createObject("Console")->addComponent<game::NetConsole>();
        // The console is made in the lobby but must go on printing after the peer moves to the
        // "Game" level; the test reads one stream across both.
        console->gameObject().dontDestroyOnLoad();
        console->out = &out;
        // Every peer takes its endpoint from the same hub, which is how they reach each other
        // without sockets. This comes before any Host or Connect call.
        pf::net::Network::of(w).useTransport(hub.endpoint());
        NetworkManager::setPlayerName(w, name);
    }
};

TEST(NetGameConsole, ItTellsWhoJoinsAndLeavesAndWhyAJoinWasRefused) {
    // Declared before the peers so that it is destroyed after them.
    pf::net::LoopbackHub hub;
    Peer server(hub, "Server"), a(hub, "Baxo"), b(hub, "Tilm");
    // Runs the peers in turn, one frame each per round, so a message and its reply get several
    // rounds to travel without any real waiting.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i)
            for (Peer* p : {&server, &a, &b}) p->t.frame(1.0 / 60, 1);
    };
    // The limit of 1 does not count the server itself: it is player 0, the first client still gets
    // in as player 1, and the second one is refused.
    ASSERT_TRUE(NetworkManager::Host(server.w, 1, 7777, false));
    NetworkManager::LoadLevel(server.w, "Game");
    step(3);
    // This client gets ten rounds to itself before the next one connects, which decides who takes
    // the only place.
    NetworkManager::Connect(a.w, "loopback", 7777);
    step(10);
    NetworkManager::Connect(b.w, "loopback", 7777);
    step(10);
    EXPECT_NE(server.out.str().find("listening on port 7777 (UDP, up to 1 players)"), std::string::npos) << server.out.str();
    EXPECT_NE(server.out.str().find("connection from loopback:"), std::string::npos);
    // A player joins under the placeholder name and the real one follows as a separate line.
    // Searching for both with the line break between them also checks that nothing is printed in
    // between.
    EXPECT_NE(server.out.str().find("player 1 \"<Anonymous>\" joined\nplayer 1 is now \"Baxo\""), std::string::npos)
        << server.out.str();
    EXPECT_NE(server.out.str().find("refused a connection from loopback:"), std::string::npos);
    EXPECT_NE(server.out.str().find(": the server is full"), std::string::npos);
    EXPECT_NE(a.out.str().find("connected to the server\njoined as player 1"), std::string::npos) << a.out.str();
    EXPECT_NE(a.out.str().find("player 0 \"Server\" joined"), std::string::npos);
    // Compared whole, not searched: a refused peer prints this one line and never says that it was
    // connected.
    EXPECT_EQ(b.out.str(), "could not join: the server is full\n");
    // A refusal ends the console as a failure, while the server closing the game, further down,
    // ends it without one.
    EXPECT_TRUE(b.console->ended && b.console->failed);

    // The summary: the player list with this peer marked, one body each, this peer's ball.
    game::NetSummary s = game::summariseNetGame(a.w);
    EXPECT_EQ(s.level, "Game");
    ASSERT_EQ(s.players.size(), 2u);
    EXPECT_EQ(s.players[0].name, "Server");
    EXPECT_TRUE(s.players[1].self);
    // The server is a player with a body of its own, so one client makes two.
    EXPECT_EQ(s.bodies, 2);
    EXPECT_TRUE(s.onePerPlayer);
    EXPECT_TRUE(s.havePropState);
    std::ostringstream printed;
    game::printNetSummary(printed, s);
    EXPECT_NE(printed.str().find("players:        0 \"Server\", 1 \"Baxo\" (this peer)"), std::string::npos) << printed.str();

    NetworkManager::Disconnect(server.w);
    // Only the server hung up; these rounds let the news reach the client.
    step(3);
    EXPECT_NE(a.out.str().find("the server closed the game"), std::string::npos) << a.out.str();
    EXPECT_TRUE(a.console->ended);
    EXPECT_FALSE(a.console->failed);
    EXPECT_NE(server.out.str().find("player 1 \"Baxo\" left"), std::string::npos);
}

}  // namespace
