/*
 * Turns a Message into the bytes of one datagram and back. Encoding writes the header, then the
 * fields of whichever body the variant holds, and checks limits on the way. Decoding reads the
 * same fields in the same order, so the two must change together. It builds the result in locals
 * and hands it over only after the last check. A refusal leaves the caller's output as it was and
 * gives a reason.
 */
#include "platform/net/Wire.h"

#include <cmath>

namespace pf::net {

// Works only while Body lists its types in the order of Kind, which starts at 1: CallMsg is
// alternative 5 and Kind::Call is 6. A new message goes in the same place in both.
Kind kindOf(const Body& b) { return Kind(b.index() + 1); }

namespace {

// The order fixes the offsets the header file names: 1 + 1 bytes put the sender at 2, and two i32
// more put the timestamp at 10. The kind comes from the body, so h.kind is not consulted.
void writeHeader(ByteWriter& w, const Header& h, Kind kind) {
    w.u8(h.version);
    w.u8(uint8_t(kind));
    w.i32(h.sender.id);
    w.i32(h.levelPrefix);
    w.f64(h.timestamp);
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A NaN makes its comparison false and an infinity is over the limit, so both count as out of
// bounds.
bool inBounds(const Vec3& p) {
    return std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate && std::abs(p.z) <= kMaxCoordinate;
}

}  // namespace

bool encodeMessage(const Message& m, std::vector<uint8_t>& out, std::string* error, const ObjectIds* ids) {
    ByteWriter w;
    Kind kind = kindOf(m.body);
    writeHeader(w, m.header, kind);
    bool ok = std::visit(
        [&](const auto& b) -> bool {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, HelloMsg>) {
                w.u32(b.magic);
            } else if constexpr (std::is_same_v<B, WelcomeMsg>) {
                w.i32(b.you.id);
                w.f64(b.serverTime);
                w.f32(b.sendRate);
            } else if constexpr (std::is_same_v<B, RejectMsg>) {
                w.u8(uint8_t(b.reason));
            } else if constexpr (std::is_same_v<B, PingMsg>) {
                w.f64(b.clientTime);
            } else if constexpr (std::is_same_v<B, PongMsg>) {
                w.f64(b.clientTime);
                w.f64(b.serverTime);
            } else if constexpr (std::is_same_v<B, CallMsg>) {
                if (b.name.empty() || b.name.size() > kMaxNameBytes || !isUtf8(b.name))
                    return fail(error, "call name \"" + b.name + "\" is empty, longer than " +
                                           std::to_string(kMaxNameBytes) + " bytes or not UTF-8");
                if (b.args.size() > kMaxCallArgs)
                    return fail(error, std::to_string(b.args.size()) + " arguments are over the limit of " +
                                           std::to_string(kMaxCallArgs));
                w.u64(b.view.value);
                w.u8(uint8_t(b.target));
                w.i32(b.to.id);
                w.str(b.name);
                return encodeValues(w, b.args, error, ids);
            } else if constexpr (std::is_same_v<B, CreateMsg>) {
                if (b.templateName.empty() || b.templateName.size() > kMaxTemplateBytes || !isUtf8(b.templateName))
                    return fail(error, "template name is empty, too long or not UTF-8");
                // The sum turns NaN or infinite as soon as one axis is, which makes a single
                // isfinite call enough for three values.
                if (!std::isfinite(b.position.x + b.position.y + b.position.z) || !inBounds(b.position))
                    return fail(error, "position is not finite or beyond " + std::to_string(int(kMaxCoordinate)));
                w.u64(b.firstView.value);
                w.u16(b.viewCount);
                w.u8(b.group);
                w.str(b.templateName);
                w.f32(b.position.x);
                w.f32(b.position.y);
                w.f32(b.position.z);
                w.f32(b.rotation.x);
                w.f32(b.rotation.y);
                w.f32(b.rotation.z);
                w.f32(b.rotation.w);
            } else if constexpr (std::is_same_v<B, DestroyMsg>) {
                w.u64(b.view.value);
            } else if constexpr (std::is_same_v<B, StateMsg>) {
                if (b.values.size() > kMaxStateValues)
                    return fail(error, std::to_string(b.values.size()) + " state values are over the limit of " +
                                           std::to_string(kMaxStateValues));
                w.u64(b.view.value);
                w.u32(b.sequence);
                return encodeValues(w, b.values, error, ids);
            }
            return true;
        },
        m.body);
    if (!ok) return false;
    // Names and values have limits of their own, but only the finished writer shows what they add
    // up to. out is replaced after this test, so a caller's buffer survives a failure.
    if (w.size() > kMaxMessageBytes)
        return fail(error, "message of " + std::to_string(w.size()) + " bytes is over the limit of " +
                               std::to_string(kMaxMessageBytes));
    out = w.take();
    return true;
}

bool decodeMessage(std::span<const uint8_t> bytes, Message& out, std::string& error, Drop* why) {
    auto refuse = [&](Drop d, std::string text) {
        error = std::move(text);
        if (why) *why = d;
        return false;
    };
    if (bytes.size() > kMaxMessageBytes)
        return refuse(Drop::Oversized, "message of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                                           std::to_string(kMaxMessageBytes));
    ByteReader r(bytes);
    Header h;
    uint8_t kind = 0;
    // The version is read and judged before the rest of the header. A peer with another header
    // layout is then counted as WrongVersion and not as Malformed.
    if (!r.u8(h.version)) return refuse(Drop::Malformed, r.error());
    if (h.version != kWireVersion)
        return refuse(Drop::WrongVersion, "version " + std::to_string(h.version) + ", this peer speaks " +
                                              std::to_string(kWireVersion));
    if (!r.u8(kind) || !r.i32(h.sender.id) || !r.i32(h.levelPrefix) || !r.f64(h.timestamp))
        return refuse(Drop::Malformed, r.error());
    // Checked before the cast to Kind, so the switch below has a case for whatever value gets
    // through.
    if (kind < uint8_t(Kind::Hello) || kind > uint8_t(Kind::State))
        return refuse(Drop::Malformed, "unknown message kind " + std::to_string(kind));
    // -1 passes as a sender and -2 does not.
    if (h.sender.id < -1) return refuse(Drop::Malformed, "sender " + std::to_string(h.sender.id) + " is out of range");
    h.kind = Kind(kind);
    Body body;
    bool ok = true;
    // Kept apart from ok because the two end differently: a failed read is explained by the
    // reader's own error, a bad value by this text. Empty means no objection.
    std::string semantic;  // a well-formed field with a value out of range
    switch (h.kind) {
        case Kind::Hello: {
            HelloMsg b;
            ok = r.u32(b.magic);
            if (ok && b.magic != kHelloMagic) semantic = "not a greeting of this game";
            body = b;
            break;
        }
        case Kind::Welcome: {
            WelcomeMsg b;
            ok = r.i32(b.you.id) && r.f64(b.serverTime) && r.f32(b.sendRate);
            // Written as !(x > 0) so that a NaN rate is refused too. A rate of exactly 1000
            // passes, and the player number starts at 1.
            if (ok && (b.you.id < 1 || !(b.sendRate > 0) || b.sendRate > 1000)) semantic = "welcome out of range";
            body = b;
            break;
        }
        case Kind::Reject: {
            RejectMsg b;
            uint8_t reason = 0;
            ok = r.u8(reason);
            if (ok && (reason < 1 || reason > 3)) semantic = "unknown reject reason " + std::to_string(reason);
            b.reason = RejectReason(reason);
            body = b;
            break;
        }
        case Kind::Ping: {
            PingMsg b;
            ok = r.f64(b.clientTime);
            body = b;
            break;
        }
        case Kind::Pong: {
            PongMsg b;
            ok = r.f64(b.clientTime) && r.f64(b.serverTime);
            body = b;
            break;
        }
        case Kind::Call: {
            CallMsg b;
            uint8_t target = 0;
            ok = r.u64(b.view.value) && r.u8(target) && r.i32(b.to.id) && r.str(b.name, kMaxNameBytes) &&
                 decodeValues(r, b.args, nullptr, kMaxCallArgs);
            if (ok && target >= kTargetCount) semantic = "unknown call target " + std::to_string(target);
            if (ok && b.name.empty()) semantic = "call without a name";
            // The cast runs for an unknown target as well, but semantic is set by then and the
            // message is refused before it reaches out.
            b.target = Target(target);
            body = std::move(b);
            break;
        }
        case Kind::Create: {
            CreateMsg b;
            float f[7];
            ok = r.u64(b.firstView.value) && r.u16(b.viewCount) && r.u8(b.group) &&
                 r.str(b.templateName, kMaxTemplateBytes);
            // Stops reading at the first failure and leaves the remaining floats unset, which is
            // why f is used only under ok.
            for (float& x : f) ok = ok && r.f32(x);
            if (ok) {
                b.position = {f[0], f[1], f[2]};
                // Quat takes w first while the wire carries x, y, z, w, hence f[6] in front.
                Quat q(f[6], f[3], f[4], f[5]);
                float len = glm::length(q);
                if (b.templateName.empty()) semantic = "creation without a template";
                else if (!inBounds(b.position)) semantic = "position beyond the world's bounds";
                else if (!(len > 1e-3f) || !(len < 1e3f)) semantic = "rotation is no rotation";
                else if (b.viewCount < 1 || b.viewCount > kMaxViewsPerCreate) semantic = "view count out of range";
                else if (b.group >= kMaxGroups) semantic = "group out of range";
                else if (!b.firstView || b.firstView.isScene()) semantic = "not a creation's view id";
                // Normalized only when nothing was objected to, so the division has a usable
                // length. A received 0, 0, 0, 2 has length 2 and becomes 0, 0, 0, 1.
                if (semantic.empty()) b.rotation = q / len;
            }
            body = std::move(b);
            break;
        }
        case Kind::Destroy: {
            DestroyMsg b;
            ok = r.u64(b.view.value);
            body = b;
            break;
        }
        case Kind::State: {
            StateMsg b;
            ok = r.u64(b.view.value) && r.u32(b.sequence) && decodeValues(r, b.values, nullptr, kMaxStateValues);
            body = std::move(b);
            break;
        }
    }
    // The order decides the reason given: a failed read comes first, since the values behind it
    // mean nothing, then a bad value, then leftover bytes. Creations have a drop counter of their
    // own for bad values.
    if (!ok) return refuse(Drop::Malformed, r.error());
    if (!semantic.empty()) return refuse(h.kind == Kind::Create ? Drop::BadCreate : Drop::Malformed, semantic);
    if (!r.atEnd()) return refuse(Drop::Malformed, std::to_string(r.remaining()) + " bytes after the message");
    out.header = h;
    out.body = std::move(body);
    return true;
}

}  // namespace pf::net
