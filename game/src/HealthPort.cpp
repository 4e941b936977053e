/*
 * Keeps a non-blocking TCP listener and answers its waiting connections whenever serve is called;
 * no thread runs here. open stores fd_ only once the socket is bound and listening, so until then
 * serve does nothing.
 */
#include "game/src/HealthPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace game {

namespace {
// Probers connect, send a short request and read the answer; a few per second at most.
constexpr int kMaxPerServe = 8;
constexpr size_t kDrainBytes = 2048;

// F_SETFL replaces the whole set of status flags, so the current ones are read first and kept.
bool nonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}
}  // namespace

HealthPort::~HealthPort() {
    if (fd_ >= 0) close(fd_);
}

bool HealthPort::open(int port, std::string& error) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 || !nonBlocking(fd)) {
        // The message is taken before close, which may change errno.
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    fd_ = fd;
    return true;
}

void HealthPort::serve(const std::string& text) {
    if (fd_ < 0) return;
    const std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    // Connections beyond the eighth stay in the backlog for the next call, so a burst cannot hold
    // up a frame.
    for (int i = 0; i < kMaxPerServe; ++i) {
        int c = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) return;
        // The request is drained so that closing does not reset the connection under the answer.
        char sink[kDrainBytes];
        // At most 4 reads of 2048 bytes. The socket does not block, so recv fails at once when
        // nothing has arrived.
        for (int k = 0; k < 4 && recv(c, sink, sizeof sink, 0) > 0; ++k) {
        }
        // Without MSG_NOSIGNAL, a prober that has already gone could end the process with SIGPIPE.
        send(c, response.data(), response.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        close(c);
        ++answered_;
    }
}

}  // namespace game
