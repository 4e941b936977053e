#pragma once
// A transport that makes the network worse on purpose: it holds back what is sent through it
// and loses, delays, duplicates and reorders datagrams, from a seed, so a test can replay the
// same bad network. Reliable channels lose nothing (a lost datagram arrives a resend later, in
// order, as ENet resends it); the unreliable channel loses, duplicates and reorders.
//
//   auto t = std::make_unique<FaultInjector>(hub.endpoint(), FaultSettings{.loss = 0.2, .latency = 0.05});
#include <map>
#include <memory>
#include <random>

#include "platform/net/Transport.h"

namespace pf::net {

struct FaultSettings {
    double loss = 0;          // chance that one datagram is lost
    double duplicate = 0;     // chance that an unreliable datagram arrives twice
    double reorder = 0;       // chance that an unreliable datagram is overtaken by later ones
    double latency = 0;       // seconds one way
    double jitter = 0;        // up to this much more, uniformly
    double resendDelay = 0.2; // how much later a lost reliable datagram arrives, per loss
    uint32_t seed = 1;
};

struct FaultStats {
    uint64_t sent = 0, lost = 0, resent = 0, duplicated = 0, reordered = 0;
};

class FaultInjector : public Transport {
public:
    FaultInjector(std::unique_ptr<Transport> inner, FaultSettings settings);

    bool listen(uint16_t port, int maxPeers, std::string& error) override;
    bool connect(std::string_view host, uint16_t port, std::string& error) override;
    void send(PeerId peer, Channel channel, std::span<const uint8_t> data) override;
    void disconnect(PeerId peer) override;
    void close() override;
    void update(double now) override;
    bool poll(TransportEvent& out) override;
    void flush() override;
    void wait(int milliseconds) override { inner_->wait(milliseconds); }
    PeerAddress address(PeerId peer) const override { return inner_->address(peer); }
    uint16_t localPort() const override { return inner_->localPort(); }

    const FaultStats& stats() const { return stats_; }
    size_t heldBack() const { return held_.size(); }
    void setSettings(const FaultSettings& s) { settings_ = s; }

private:
    struct Held {
        PeerId peer;
        Channel channel;
        std::vector<uint8_t> data;
        bool disconnect = false;
    };
    double uniform();
    void hold(double at, Held h);
    void release();

    std::unique_ptr<Transport> inner_;
    FaultSettings settings_;
    std::mt19937 rng_;
    double now_ = 0;
    uint64_t order_ = 0;
    std::map<std::pair<double, uint64_t>, Held> held_;
    std::map<std::pair<PeerId, int>, double> lastReliable_;  // keeps reliable channels in order
    FaultStats stats_;
};

}  // namespace pf::net
