// The binary value codec: exact round trips, and hostile bytes refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ValueCodec.h"
#include "support/TestWorld.h"

namespace {

using pf::Value;

// References to components and game objects are left out, because encoding refuses them in the
// sender test below. The string holds a two-byte character so that the UTF-8 check sees more than
// ASCII.
std::vector<Value> everyKind() {
    return {Value(),
            Value(true),
            Value(-123456),
            Value(3.25f),
            Value(std::string("Tilm \xC3\xA9")),
            Value(pf::Vec2(1, -2)),
            Value(pf::Vec3(1, 2, 3)),
            Value(pf::Quat(1, 0, 0, 0)),
            Value(pf::Color{0.1f, 0.2f, 0.3f, 0.4f}),
            Value(pf::ViewId::make(pf::PlayerHandle{5}, 77)),
            Value(pf::PlayerHandle{31})};
}

TEST(ValueCodec, EveryKindRoundTripsLittleEndian) {
    pf::ByteWriter w;
    std::string error;
    auto in = everyKind();
    ASSERT_TRUE(pf::encodeValues(w, in, &error)) << error;
    pf::ByteReader r(w.bytes());
    std::vector<Value> out;
    ASSERT_TRUE(pf::decodeValues(r, out)) << r.error();
    // The reader must stop exactly at the end; leftover bytes would mean that the encoder and
    // decoder disagree on some value's size.
    EXPECT_TRUE(r.atEnd());
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], in[i]) << pf::valueTypeName(in[i]);

    pf::ByteWriter one;
    // The four bytes of this number all differ, so any other byte order would show. The tag comes
    // first, then the low byte, and a null error pointer is accepted.
    pf::encodeValue(one, Value(0x01020304), nullptr);
    EXPECT_EQ(one.bytes(), (std::vector<uint8_t>{uint8_t(pf::ValueType::Int), 4, 3, 2, 1}));
}

TEST(ValueCodec, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    pf::ByteWriter w;
    ASSERT_TRUE(pf::encodeValues(w, everyKind(), nullptr));
    const auto& full = w.bytes();
    // The encoding starts with a count of values, so a cut that falls neatly between two values
    // still fails: the count promises more than is there. At n = 0 the count itself is missing.
    for (size_t n = 0; n < full.size(); ++n) {
        // A copy of exactly n bytes, so the sanitizers see any read beyond it.
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        pf::ByteReader r(cut);
        std::vector<Value> out;
        EXPECT_FALSE(pf::decodeValues(r, out)) << n;
        EXPECT_NE(r.error().find("truncated"), std::string::npos) << n << ": " << r.error();
    }
}

// Writes tag and payload directly, so a test can produce bytes that encodeValue's own checks would
// not let through.
std::vector<uint8_t> floatBytes(uint8_t tag, float f) {
    pf::ByteWriter w;
    w.u8(tag);
    w.f32(f);
    return w.take();
}

TEST(ValueCodec, HostileValuesAreRefusedWithAReason) {
    // The length is 16 bits, low byte first: 01 04 is 0x0401 = 1025, one over the limit.
    std::vector<uint8_t> longString{uint8_t(pf::ValueType::String), 0x01, 0x04};  // 1025 bytes declared
    // The declared bytes are really supplied, so the refusal has to come from the limit and not
    // from truncation.
    longString.resize(longString.size() + 1025, 'a');
    pf::ByteWriter zeroQuat;
    zeroQuat.u8(uint8_t(pf::ValueType::Quat));
    for (int i = 0; i < 4; ++i) zeroQuat.f32(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // In the string cases C3 needs a continuation byte and 28 is none, while C0 AF spells '/' in
    // two bytes, which UTF-8 forbids. The player bytes FE FF FF FF are -2 as a signed 32-bit
    // number. Each case also checks the reason, so a refusal on other grounds fails.
    const Case cases[] = {
        {"NaN", floatBytes(uint8_t(pf::ValueType::Float), std::numeric_limits<float>::quiet_NaN()), "not finite"},
        {"infinity", floatBytes(uint8_t(pf::ValueType::Float), std::numeric_limits<float>::infinity()), "not finite"},
        {"overlong string", longString, "over the limit of 1024"},
        {"not UTF-8", {uint8_t(pf::ValueType::String), 2, 0, 0xC3, 0x28}, "not UTF-8"},
        {"overlong UTF-8 form", {uint8_t(pf::ValueType::String), 2, 0, 0xC0, 0xAF}, "not UTF-8"},
        {"unknown tag", {200}, "unknown value tag 200"},
        {"local-only tag", {uint8_t(pf::ValueType::Component)}, "unknown value tag 12"},
        {"bool of 2", {uint8_t(pf::ValueType::Bool), 2}, "neither 0 nor 1"},
        {"zero quaternion", zeroQuat.take(), "is no rotation"},
        {"player below none", {uint8_t(pf::ValueType::Player), 0xFE, 0xFF, 0xFF, 0xFF}, "out of range"},
    };
    for (const auto& c : cases) {
        pf::ByteReader r(c.bytes);
        Value v;
        EXPECT_FALSE(pf::decodeValue(r, v)) << c.name;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.name << ": " << r.error();
    }
    // The single byte is the count, one over the limit. No values follow, so the expected message
    // also shows that the limit is checked before any value is read.
    std::vector<uint8_t> many{65};
    pf::ByteReader r(many);
    std::vector<Value> out;
    EXPECT_FALSE(pf::decodeValues(r, out));
    EXPECT_NE(r.error().find("over the limit of 64"), std::string::npos);
}

TEST(ValueCodec, ValuesThatCannotTravelAreRefusedAtTheSender) {
    wpt::TestWorld w;
    pf::GameObject* o = w.object("Crate");
    struct Case {
        const char* name;
        Value value;
        const char* reason;
    };
    // The component reference is empty and is still refused, so its kind decides and not its
    // target. The object is a live one, but this world has no network to name it by. The byte FF
    // cannot occur in UTF-8.
    const Case cases[] = {
        {"NaN vector", Value(pf::Vec3(0, std::nanf(""), 0)), "not finite"},
        {"component", Value(pf::Ref<pf::Component>()), "cannot travel"},
        {"object without the network", Value(pf::Ref<pf::GameObject>(o)), "without the network"},
        {"long string", Value(std::string(1025, 'x')), "over the limit"},
        {"broken string", Value(std::string("\xFF")), "not UTF-8"},
    };
    for (const auto& c : cases) {
        pf::ByteWriter wr;
        std::string error;
        EXPECT_FALSE(pf::encodeValue(wr, c.value, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
