/*
 * Turns message values into tagged bytes and back. Encoding checks a value before writing its tag,
 * then sends the payload through ByteWriter. Decoding reads the tag, picks the payload's reader
 * and assigns the result only once it has been checked. ByteReader holds the position and the
 * first error, so a failure anywhere ends the whole read. The two switches must agree on the
 * payload of each tag, or everything after a mismatch is read from the wrong offset.
 */
#include "platform/ValueCodec.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/Object.h"

namespace pf {


namespace {
// Shifts out the lowest byte first, so the result does not depend on the machine's byte order:
// 0x1234 becomes 34 12.
template <class U>
void putLe(std::vector<uint8_t>& out, U v) {
    for (size_t i = 0; i < sizeof(U); ++i) out.push_back(uint8_t(v >> (8 * i)));
}
template <class U>
U getLe(const uint8_t* p) {
    U v = 0;
    // The cast to U comes before the shift, because a 64-bit value needs shifts up to 56, too wide
    // for an int.
    for (size_t i = 0; i < sizeof(U); ++i) v |= U(p[i]) << (8 * i);
    return v;
}
bool finite(std::span<const float> f) {
    for (float x : f)
        if (!std::isfinite(x)) return false;
    return true;
}
// Returns false in every case so that callers can report and leave in one statement; a null error
// just drops the text.
bool setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}
}  // namespace

void ByteWriter::u16(uint16_t v) { putLe(out_, v); }
void ByteWriter::u32(uint32_t v) { putLe(out_, v); }
void ByteWriter::u64(uint64_t v) { putLe(out_, v); }
// Sends the bit pattern unchanged, even for NaN or infinity, which ByteReader refuses. encodeValue
// therefore checks floats before it gets here.
void ByteWriter::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
void ByteWriter::f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
void ByteWriter::str(std::string_view s) {
    // The prefix holds at most 65535, so longer input must be stopped by the caller, as
    // encodeValue does with kMaxValueString.
    u16(uint16_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}
// Never grows the buffer: bytes that would fall past its end are dropped.
void ByteWriter::patch32(size_t at, uint32_t v) {
    for (size_t i = 0; i < 4 && at + i < out_.size(); ++i) out_[at + i] = uint8_t(v >> (8 * i));
}
void ByteWriter::patch64(size_t at, uint64_t v) {
    for (size_t i = 0; i < 8 && at + i < out_.size(); ++i) out_[at + i] = uint8_t(v >> (8 * i));
}

// Later reasons are ignored so that the root cause survives. The reason must not be empty, because
// ok() judges by the error text.
bool ByteReader::fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

// All reads pass through here. On failure neither dst nor the position changes, and after an
// earlier error nothing more is read, even if enough bytes are left.
bool ByteReader::take(void* dst, size_t n, const char* what) {
    if (!ok()) return false;
    if (remaining() < n)
        return fail(std::string("truncated: ") + what + " needs " + std::to_string(n) + " bytes at offset " +
                    std::to_string(pos_) + ", " + std::to_string(remaining()) + " left");
    std::memcpy(dst, in_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::u8(uint8_t& v) { return take(&v, 1, "a byte"); }
bool ByteReader::u16(uint16_t& v) {
    uint8_t b[2];
    if (!take(b, 2, "a 16-bit number")) return false;
    v = getLe<uint16_t>(b);
    return true;
}
bool ByteReader::u32(uint32_t& v) {
    uint8_t b[4];
    if (!take(b, 4, "a 32-bit number")) return false;
    v = getLe<uint32_t>(b);
    return true;
}
bool ByteReader::u64(uint64_t& v) {
    uint8_t b[8];
    if (!take(b, 8, "a 64-bit number")) return false;
    v = getLe<uint64_t>(b);
    return true;
}
bool ByteReader::i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    // Restores the sign that i32 in the writer cast away: 0xFFFFFFFF becomes -1.
    v = int32_t(u);
    return true;
}
bool ByteReader::f32(float& v) {
    uint32_t u;
    if (!u32(u)) return false;
    float f = std::bit_cast<float>(u);
    // The four bytes are already consumed, so the offset steps back to where the number began.
    if (!std::isfinite(f)) return fail("number at offset " + std::to_string(pos_ - 4) + " is not finite");
    v = f;
    return true;
}
bool ByteReader::f64(double& v) {
    uint64_t u;
    if (!u64(u)) return false;
    double d = std::bit_cast<double>(u);
    if (!std::isfinite(d)) return fail("number at offset " + std::to_string(pos_ - 8) + " is not finite");
    v = d;
    return true;
}
bool ByteReader::str(std::string& v, size_t maxBytes) {
    uint16_t n;
    if (!u16(n)) return false;
    // Checked before the string is allocated, so an oversized length costs no memory.
    if (n > maxBytes)
        return fail("string of " + std::to_string(n) + " bytes is over the limit of " + std::to_string(maxBytes));
    std::string s(n, '\0');
    // An empty string has no bytes after its length, so there is nothing to take.
    if (n && !take(s.data(), n, "string bytes")) return false;
    if (!isUtf8(s)) return fail("string at offset " + std::to_string(pos_ - n) + " is not UTF-8");
    v = std::move(s);
    return true;
}

bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = uint8_t(s[i]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as
        // a stray continuation byte. For C3 A9, C3 gives length 2 and leaves 3, then A9 adds its
        // low six bits: 3 * 64 + 0x29 = 0xE9.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len; ++k) {
            auto cc = uint8_t(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// A refused value leaves the writer as it was, since each check comes before the tag is written.
bool encodeValue(ByteWriter& w, const Value& v, std::string* error, const ObjectIds* ids) {
    ValueType t = typeOf(v);
    // Reads n floats in a row from f, so the vector and colour cases rely on their members lying
    // next to each other in wire order.
    auto floats = [&](const float* f, size_t n) {
        if (!finite({f, n})) return setError(error, std::string("a ") + valueTypeName(t) + " value is not finite");
        w.u8(uint8_t(t));
        for (size_t i = 0; i < n; ++i) w.f32(f[i]);
        return true;
    };
    switch (t) {
        case ValueType::None: w.u8(uint8_t(t)); return true;
        case ValueType::Bool: w.u8(uint8_t(t)); w.u8(std::get<bool>(v) ? 1 : 0); return true;
        case ValueType::Int: w.u8(uint8_t(t)); w.i32(std::get<int>(v)); return true;
        case ValueType::Float: return floats(&std::get<float>(v), 1);
        case ValueType::String: {
            const auto& s = std::get<std::string>(v);
            if (s.size() > kMaxValueString)
                return setError(error, "a string of " + std::to_string(s.size()) + " bytes is over the limit of " +
                                           std::to_string(kMaxValueString));
            if (!isUtf8(s)) return setError(error, "a string is not UTF-8");
            w.u8(uint8_t(t));
            w.str(s);
            return true;
        }
        case ValueType::Vec2: return floats(&std::get<Vec2>(v).x, 2);
        case ValueType::Vec3: return floats(&std::get<Vec3>(v).x, 3);
        case ValueType::Quat: {
            const Quat& q = std::get<Quat>(v);
            // Copied out by name to fix the wire order as x, y, z, w, whatever order Quat stores
            // them in.
            float f[4] = {q.x, q.y, q.z, q.w};
            return floats(f, 4);
        }
        case ValueType::Color: return floats(&std::get<Color>(v).r, 4);
        case ValueType::Object: {
            GameObject* o = std::get<Ref<GameObject>>(v).get();
            // A null reference keeps id 0 and can be written even without a mapping; only a live
            // object needs one.
            ViewId id;
            if (o) {
                if (!ids) return setError(error, "an object reference cannot travel without the network");
                id = ids->idOf(*o);
                if (!id) return setError(error, "object \"" + o->name + "\" has no network view to travel by");
            }
            w.u8(uint8_t(t));
            w.u64(id.value);
            return true;
        }
        case ValueType::ViewId: w.u8(uint8_t(t)); w.u64(std::get<ViewId>(v).value); return true;
        case ValueType::Player: w.u8(uint8_t(t)); w.i32(std::get<PlayerHandle>(v).id); return true;
        case ValueType::Component:
        case ValueType::Collision:
        case ValueType::Any: break;
    }
    return setError(error, std::string("a ") + valueTypeName(t) + " value cannot travel");
}

// v is assigned only on success. A failure leaves it untouched and the reason in the reader.
bool decodeValue(ByteReader& r, Value& v, const ObjectIds* ids) {
    uint8_t tag;
    if (!r.u8(tag)) return false;
    auto floats = [&](float* f, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!r.f32(f[i])) return false;
        return true;
    };
    switch (ValueType(tag)) {
        case ValueType::None: v = std::monostate{}; return true;
        case ValueType::Bool: {
            uint8_t b;
            if (!r.u8(b)) return false;
            // Accepting only 0 and 1 gives each bool a single encoding.
            if (b > 1) return r.fail("bool value " + std::to_string(b) + " is neither 0 nor 1");
            v = b == 1;
            return true;
        }
        case ValueType::Int: {
            int32_t i;
            if (!r.i32(i)) return false;
            v = int(i);
            return true;
        }
        case ValueType::Float: {
            float f;
            if (!r.f32(f)) return false;
            v = f;
            return true;
        }
        case ValueType::String: {
            std::string s;
            if (!r.str(s)) return false;
            v = std::move(s);
            return true;
        }
        case ValueType::Vec2: {
            Vec2 x;
            if (!floats(&x.x, 2)) return false;
            v = x;
            return true;
        }
        case ValueType::Vec3: {
            Vec3 x;
            if (!floats(&x.x, 3)) return false;
            v = x;
            return true;
        }
        case ValueType::Quat: {
            float f[4];
            if (!floats(f, 4)) return false;
            // The constructor takes w first, while the wire has it last.
            Quat q(f[3], f[0], f[1], f[2]);
            float len = glm::length(q);
            // The negated comparisons also catch NaN, and an overflowed length fails the upper
            // bound. What passes is normalised: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0,
            // 1).
            if (!(len > 1e-3f) || !(len < 1e3f)) return r.fail("quaternion of length " + std::to_string(len) + " is no rotation");
            v = q / len;
            return true;
        }
        case ValueType::Color: {
            Color c;
            if (!floats(&c.r, 4)) return false;
            v = c;
            return true;
        }
        // Both tags carry the same 64-bit payload. Id 0 becomes a null reference without asking
        // the mapping, and a ViewId tag stays a ViewId even when a mapping is given.
        case ValueType::Object:
        case ValueType::ViewId: {
            uint64_t id;
            if (!r.u64(id)) return false;
            // Without the network's mapping an object reference stays a view id, resolved later.
            if (ValueType(tag) == ValueType::Object && ids)
                v = Ref<GameObject>(id ? ids->objectOf(ViewId{id}) : nullptr);
            else
                v = ViewId{id};
            return true;
        }
        case ValueType::Player: {
            int32_t id;
            if (!r.i32(id)) return false;
            // -1 is the handle for no player and is let through; anything lower is refused.
            if (id < -1) return r.fail("player number " + std::to_string(id) + " is out of range");
            v = PlayerHandle{id};
            return true;
        }
        // Reached by unknown numbers and by the tags for local messages only. The payload size is
        // unknown, so the reader cannot skip ahead and has to fail.
        default: break;
    }
    return r.fail("unknown value tag " + std::to_string(tag) + " at offset " + std::to_string(r.position() - 1));
}

// On failure the count and the values before the bad one are already in the writer, so the caller
// must discard that output.
bool encodeValues(ByteWriter& w, std::span<const Value> values, std::string* error, const ObjectIds* ids) {
    if (values.size() > kMaxValueCount)
        return setError(error, std::to_string(values.size()) + " values are over the limit of " + std::to_string(kMaxValueCount));
    w.u8(uint8_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        // Collected separately so that the message can say which value failed, counting from 0.
        std::string e;
        if (!encodeValue(w, values[i], &e, ids)) return setError(error, "value " + std::to_string(i) + ": " + e);
    }
    return true;
}

bool decodeValues(ByteReader& r, std::vector<Value>& values, const ObjectIds* ids, size_t maxCount) {
    uint8_t n;
    if (!r.u8(n)) return false;
    // Checked before the list is cleared, so a refused count leaves the caller's values as they
    // were. A failure further on leaves n entries, with those from the failing one onward empty.
    if (n > maxCount) return r.fail(std::to_string(n) + " values are over the limit of " + std::to_string(maxCount));
    values.clear();
    values.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (!decodeValue(r, values[i], ids)) return false;
    return true;
}

}  // namespace pf
