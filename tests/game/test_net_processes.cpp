// The real game binary over ENet on 127.0.0.1: a dedicated server process and a client
// process. Waits are on the processes' output and sockets, each with a short limit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so the child runs with
// the test's own environment.
extern char** environ;

namespace {

// A child process whose standard output is read line by line.
class Child {
public:
    // Starts args[0] with a pipe as its standard output and keeps the read end. The first argument
    // must be a path, as posix_spawn does not search PATH.
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child before the program starts, in the order they are added.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Standard error is dropped, so the collected output holds standard output alone.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // The argument list must end with a null pointer.
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its copy of the write end; while it stayed open, reading would
        // never reach the end of the output after the child exits.
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Child() {
        // A test that stops early on a failed ASSERT still leaves no process behind. A child
        // already waited for is skipped, because its id may belong to another process by then.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // Reads until a line containing `text` arrives (true) or the time is up.
    bool waitFor(const std::string& text, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            // Searches everything received so far, so a text that came before the call matches at
            // once, and one split over two reads is still found.
            if (output_.find(text) != std::string::npos) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // Each read gets only what is left of the one deadline. When the output ends or time
            // runs out, a last search decides.
            if (left.count() <= 0 || !readSome(int(left.count()))) return output_.find(text) != std::string::npos;
        }
    }
    // The exit code, once it has exited within the time.
    std::optional<int> waitExit(double seconds) {
        // Empties the pipe first: a child blocked on a full pipe could not exit.
        while (readSome(int(seconds * 1000))) {
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // WNOHANG makes this return 0 while the child still runs, so the loop can keep an eye
            // on the deadline.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // Death by signal is reported the way shells do it: SIGKILL, number 9, gives 137,
                // which cannot be mistaken for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 20);
        }
        return std::nullopt;
    }
    void signal(int s) { kill(pid_, s); }
    const std::string& output() const { return output_; }

private:
    // False at the end of the output or when nothing came in time.
    bool readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        // Zero means the time passed and a negative value is an error. A closed pipe counts as
        // ready, and the read below then returns 0.
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, size_t(n));
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string output_;
};

// Reads the digits that directly follow the given text, so "ready: port 4123" gives 4123. Text
// that is absent and text without a number both give 0, which the caller's check for a port above
// 0 catches.
int portIn(const std::string& out, const std::string& before) {
    size_t at = out.find(before);
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + before.size());
}

// Sends one plain request and collects the answer until the server closes the connection or stays
// silent for three seconds. A failed connection gives an empty string, in which the caller finds
// no "200 OK".
std::string healthAnswer(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const char request[] = "GET /health HTTP/1.0\r\n\r\n";
        // One byte less than the array, to leave out the terminating zero. MSG_NOSIGNAL turns a
        // closed connection into an error return; the signal would end the whole test program.
        send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char buf[512];
        ssize_t n;
        while (poll(&p, 1, 3000) > 0 && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, size_t(n));
    }
    close(fd);
    return answer;
}

TEST(NetProcesses, ADedicatedServerAndAClientPlayOverEnetAndLeaveCleanly) {
    const std::string game = WP_GAME_EXE;
    // Port 0 lets the system choose free ports, so tests running side by side do not collide. The
    // real numbers are read back from the output.
    Child server({game, "--host", "0", "--health-port", "0"});
    ASSERT_TRUE(server.waitFor("ready: port", 20)) << server.output();
    int port = portIn(server.output(), "ready: port ");
    // Read without another wait, so this relies on the server printing its health port before the
    // ready line.
    int healthPort = portIn(server.output(), "health checks on port ");
    ASSERT_GT(port, 0);
    ASSERT_GT(healthPort, 0);
    EXPECT_NE(server.output().find("listening on port " + std::to_string(port) + " (UDP, up to 32 players)"),
              std::string::npos);

    Child client({game, "--join", "127.0.0.1:" + std::to_string(port), "--name", "Tilm", "--headless", "--seconds", "3",
                  "--autopilot", std::string(WP_SOURCE_DIR) + "/game/autopilot/net_push.json"});
    ASSERT_TRUE(server.waitFor("player 1 is now \"Tilm\"", 20)) << server.output();
    EXPECT_NE(server.output().find("connection from 127.0.0.1:"), std::string::npos);
    // Asked while the client is connected, so the health port has to answer during a game.
    EXPECT_NE(healthAnswer(healthPort).find("200 OK"), std::string::npos);

    std::optional<int> clientExit = client.waitExit(20);
    ASSERT_TRUE(clientExit.has_value()) << client.output();
    EXPECT_EQ(*clientExit, 0) << client.output();
    const std::string& c = client.output();
    EXPECT_NE(c.find("joined as player 1"), std::string::npos) << c;
    EXPECT_NE(c.find("players:        0 \"Server\", 1 \"Tilm\" (this peer)"), std::string::npos) << c;
    EXPECT_NE(c.find("bodies:         2 (one per player)"), std::string::npos) << c;
    EXPECT_NE(c.find("prop Ball:"), std::string::npos) << c;
    // The one search here that must find nothing: a count of 0 would mean the ball was never
    // touched.
    EXPECT_EQ(c.find("pushes:         0"), std::string::npos) << "the autopilot pushed the ball";

    EXPECT_TRUE(server.waitFor("player 1 \"Tilm\" left", 10)) << server.output();
    // The server has no time limit of its own, so it is asked to stop. Had the signal simply
    // killed it, the exit code would be 143 (128 + 15) and not 0.
    server.signal(SIGTERM);
    std::optional<int> serverExit = server.waitExit(10);
    ASSERT_TRUE(serverExit.has_value()) << server.output();
    EXPECT_EQ(*serverExit, 0);
    EXPECT_NE(server.output().find("stopping"), std::string::npos);
    EXPECT_NE(server.output().find("network:        server on port " + std::to_string(port)), std::string::npos);
}

}  // namespace
