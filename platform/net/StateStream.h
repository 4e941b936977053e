#pragma once
// The state a network view's observed component writes at the send rate and its copies
// read. One call serves both sides: serialize(x) writes x when writing and reads into x when
// reading. A read of a missing value or of another kind leaves x unchanged, marks the stream
// failed and gives false. Writing nothing sends nothing.
//
//   void Crate::onSerializeState(pf::net::StateStream& s, const pf::MessageSource& info) {
//       pf::Vec3 p = transform().position();
//       s.serialize(p);
//       if (s.isReading() && !s.failed()) transform().setPosition(p);
//   }
#include <string>
#include <vector>

#include "platform/Value.h"

namespace pf::net {

class StateStream {
public:
    // A stream to write into.
    StateStream() = default;
    // A stream to read what arrived.
    explicit StateStream(std::vector<Value> received) : values_(std::move(received)), writing_(false) {}

    bool isWriting() const { return writing_; }
    bool isReading() const { return !writing_; }

    bool serialize(bool& v) { return io(v); }
    bool serialize(int& v) { return io(v); }
    bool serialize(float& v) { return io(v); }
    bool serialize(Vec2& v) { return io(v); }
    bool serialize(Vec3& v) { return io(v); }
    bool serialize(Quat& v) { return io(v); }
    bool serialize(Color& v) { return io(v); }
    bool serialize(std::string& v) { return io(v); }
    bool serialize(ViewId& v) { return io(v); }
    bool serialize(PlayerHandle& v) { return io(v); }
    // A 16-bit character (a ship's flags); travels as an int.
    bool serialize(char16_t& v) {
        int i = int(v);
        size_t at = next_;
        if (!io(i)) return false;
        if (!writing_ && (i < 0 || i > 0xFFFF)) {
            next_ = at;
            failed_ = true;
            return false;
        }
        v = char16_t(i);
        return true;
    }

    // Values written so far, or received.
    size_t count() const { return values_.size(); }
    // Values not read yet.
    size_t remaining() const { return writing_ ? 0 : values_.size() - next_; }
    bool failed() const { return failed_; }
    // A reader that finds the values unusable (not finite, out of bounds, a record of the
    // wrong length) refuses the state: the network counts it dropped and relays nothing.
    void reject() { failed_ = true; }
    const std::vector<Value>& values() const { return values_; }

private:
    template <class T>
    bool io(T& v) {
        if (writing_) {
            values_.emplace_back(v);
            return true;
        }
        if (failed_ || next_ >= values_.size()) return failed_ = true, false;
        const T* p = std::get_if<T>(&values_[next_]);
        if (!p) return failed_ = true, false;
        v = *p;
        ++next_;
        return true;
    }
    std::vector<Value> values_;
    size_t next_ = 0;
    bool writing_ = true;
    bool failed_ = false;
};

}  // namespace pf::net
