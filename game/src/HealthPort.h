#pragma once
// A TCP port on which a dedicated server answers health probes (a container's health check,
// a fleet manager's liveness probe): every connection gets one short HTTP 200 response with
// the given text and is closed. The answer comes from the frame loop itself, so a stalled
// server stops answering. What a prober sends is drained and never interpreted.
#include <string>

namespace game {

class HealthPort {
public:
    HealthPort() = default;
    ~HealthPort();
    HealthPort(const HealthPort&) = delete;
    HealthPort& operator=(const HealthPort&) = delete;

    // Listens on every interface; false (and `error`) when the port cannot be had.
    bool open(int port, std::string& error);
    bool isOpen() const { return fd_ >= 0; }
    // The port listened on (the one the system chose for port 0).
    int port() const { return port_; }
    // Answers the connections that are waiting, without blocking.
    void serve(const std::string& text);
    int answered() const { return answered_; }

private:
    int fd_ = -1;
    int port_ = 0;
    int answered_ = 0;
};

}  // namespace game
