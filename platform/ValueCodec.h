#pragma once
// The one binary form of message values: little-endian, every read length-checked. A value
// is a tag byte (ValueType) and its payload; readers refuse non-finite floats, overlong or
// broken (non UTF-8) strings and unknown tags with a reason, and never read past their input.
//
//   ByteWriter w;
//   encodeValues(w, {Value(3), Value(Vec3(1, 2, 3))}, &error);
//   ByteReader r(w.bytes());
//   std::vector<Value> out;
//   if (!decodeValues(r, out)) log::warning(r.error());
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace pf {

constexpr size_t kMaxValueString = 1024;  // bytes of one string value
constexpr size_t kMaxValueCount = 64;     // values in one list

class ByteWriter {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v);
    void f64(double v);
    // A length (u16) and the bytes; the caller keeps to the limits.
    void str(std::string_view s);
    void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Overwrites bytes already written (headers patched in place).
    void patch32(size_t at, uint32_t v);
    void patch64(size_t at, uint64_t v);

    const std::vector<uint8_t>& bytes() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }
    size_t size() const { return out_.size(); }

private:
    std::vector<uint8_t> out_;
};

// Reads in order; the first failure is kept (error()) and every later read fails too.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}
    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool u64(uint64_t& v);
    bool i32(int32_t& v);
    bool f32(float& v);   // refuses NaN and infinities
    bool f64(double& v);  // likewise
    // Refuses strings longer than maxBytes and strings that are not UTF-8.
    bool str(std::string& v, size_t maxBytes = kMaxValueString);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool fail(std::string reason);
    size_t remaining() const { return in_.size() - pos_; }
    size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    bool take(void* dst, size_t n, const char* what);
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    std::string error_;
};

// Object references travel as the view id of the object's own network view; the network
// supplies the mapping. Without one, they cannot be written and read back as view ids.
class ObjectIds {
public:
    virtual ~ObjectIds() = default;
    virtual ViewId idOf(const GameObject& o) const = 0;  // none when it has no view
    virtual GameObject* objectOf(ViewId id) const = 0;
};

bool isUtf8(std::string_view s);

// False, with the reason in *error, for values that cannot travel (component handles,
// collisions, objects without a view, non-finite numbers, strings over the limit).
bool encodeValue(ByteWriter& w, const Value& v, std::string* error, const ObjectIds* ids = nullptr);
bool decodeValue(ByteReader& r, Value& v, const ObjectIds* ids = nullptr);
// A count (u8, at most kMaxValueCount) and the values.
bool encodeValues(ByteWriter& w, std::span<const Value> values, std::string* error, const ObjectIds* ids = nullptr);
bool decodeValues(ByteReader& r, std::vector<Value>& values, const ObjectIds* ids = nullptr,
                  size_t maxCount = kMaxValueCount);

}  // namespace pf
