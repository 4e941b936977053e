/*
 * Passes traffic to an inner transport while delaying, dropping, duplicating and reordering what
 * is sent. send gives each message a due time and parks it in held_, sorted by that time; release,
 * run by update and flush, forwards what is due. Time advances only through update, and incoming
 * events pass through poll unaltered.
 */
#include "platform/net/FaultInjector.h"

#include <algorithm>

namespace pf::net {

FaultInjector::FaultInjector(std::unique_ptr<Transport> inner, FaultSettings settings)
    : inner_(std::move(inner)), settings_(settings), rng_(settings.seed) {}

// For a 32-bit draw the result is at least 0 and below 1, so a rate of 0 never triggers and a rate
// of 1 does every time.
double FaultInjector::uniform() { return double(rng_() >> 5) / double(1u << 27); }

bool FaultInjector::listen(uint16_t port, int maxPeers, std::string& error) { return inner_->listen(port, maxPeers, error); }
bool FaultInjector::connect(std::string_view host, uint16_t port, std::string& error) {
    return inner_->connect(host, port, error);
}

// The running number makes each key unique and keeps messages with equal due times in sending
// order.
void FaultInjector::hold(double at, Held h) { held_.emplace(std::make_pair(at, order_++), std::move(h)); }

void FaultInjector::send(PeerId peer, Channel channel, std::span<const uint8_t> data) {
    ++stats_.sent;
    double at = now_ + settings_.latency + settings_.jitter * uniform();
    Held h{peer, channel, {data.begin(), data.end()}};
    if (isReliable(channel)) {
        // Up to 30 resends, far beyond what any sane loss rate asks for.
        for (int k = 0; k < 30 && uniform() < settings_.loss; ++k) {
            // Loss on a reliable channel only costs time: latency 0.1, resendDelay 0.2 and two
            // losses give a delay of 0.5 before jitter.
            at += settings_.resendDelay;
            ++stats_.resent;
        }
        double& last = lastReliable_[{peer, int(channel)}];
        // A message may not overtake an earlier one on its peer and channel: due at 1.2 after one
        // due at 1.5, it waits until 1.5.
        at = std::max(at, last);
        last = at;
        hold(at, std::move(h));
        return;
    }
    if (uniform() < settings_.loss) {
        ++stats_.lost;
        return;
    }
    if (uniform() < settings_.reorder) {
        // The extra delay lets messages sent later overtake this one.
        at += settings_.latency + 0.05;
        ++stats_.reordered;
    }
    if (uniform() < settings_.duplicate) {
        ++stats_.duplicated;
        hold(at + 0.01, h);
    }
    hold(at, std::move(h));
}

void FaultInjector::disconnect(PeerId peer) {
    // After everything already held for the peer.
    double at = now_;
    for (auto& [key, h] : held_)
        if (h.peer == peer) at = std::max(at, key.first);
    Held h{peer, Channel::Control, {}, true};
    hold(at, std::move(h));
}

void FaultInjector::close() {
    held_.clear();
    lastReliable_.clear();
    inner_->close();
}

void FaultInjector::release() {
    while (!held_.empty() && held_.begin()->first.first <= now_) {
        Held h = std::move(held_.begin()->second);
        held_.erase(held_.begin());
        if (h.disconnect) {
            inner_->disconnect(h.peer);
            // Forgetting the peer's due times lets a reused id start afresh.
            for (auto it = lastReliable_.begin(); it != lastReliable_.end();)
                it = it->first.first == h.peer ? lastReliable_.erase(it) : std::next(it);
        } else {
            inner_->send(h.peer, h.channel, h.data);
        }
    }
}

void FaultInjector::update(double now) {
    // The clock never runs backwards, even if the caller's time does.
    now_ = std::max(now_, now);
    release();
    inner_->update(now);
}

bool FaultInjector::poll(TransportEvent& out) {
    if (!inner_->poll(out)) return false;
    if (out.type == TransportEvent::Type::Disconnected) {
        // Nothing more goes to a peer that is gone.
        for (auto it = held_.begin(); it != held_.end();)
            it = it->second.peer == out.peer ? held_.erase(it) : std::next(it);
        for (auto it = lastReliable_.begin(); it != lastReliable_.end();)
            it = it->first.first == out.peer ? lastReliable_.erase(it) : std::next(it);
    }
    return true;
}

// Only messages already due go out; flushing does not cut a delay short.
void FaultInjector::flush() {
    release();
    inner_->flush();
}

}  // namespace pf::net
