// Enumeration values from their names and back, as scene files and signals use them.
#include <gtest/gtest.h>

#include "platform/EnumNames.h"
#include "platform/TextMesh.h"
#include "platform/Texture.h"

namespace {

// The signed base type lets a cast produce a negative value, which must not index the name table.
enum class Signed : int8_t { A, B };
enum class Unsigned : uint8_t { X, Y, Z };

}  // namespace

// Specializations must stand in a namespace that encloses pf, so the unnamed namespace is closed
// around them.
template <>
inline constexpr std::array pf::enumNames<Signed> = {"A", "B"};
template <>
inline constexpr std::array pf::enumNames<Unsigned> = {"X", "Y"};  // Z has no name

namespace {

// Names match whole and exactly: another case, a trailing space or just the first part of a name
// gives nullopt.
TEST(EnumNames, NamesGiveTheirValuesAndUnknownNamesGiveNone) {
    struct Case {
        const char* name;
        std::optional<pf::TextAnchor> want;
    };
    const Case cases[] = {
        {"UpperLeft", pf::TextAnchor::UpperLeft},
        {"MiddleCenter", pf::TextAnchor::MiddleCenter},
        {"LowerRight", pf::TextAnchor::LowerRight},
        {"lowerright", std::nullopt},
        {"LowerRight ", std::nullopt},
        {"", std::nullopt},
        {"Middle", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pf::enumFromName<pf::TextAnchor>(c.name), c.want) << '"' << c.name << '"';
    // Checked by the compiler, so the lookup has to stay usable in constant expressions.
    static_assert(pf::enumFromName<pf::TextureWrapMode>("Clamp") == pf::TextureWrapMode::Clamp);
}

TEST(EnumNames, EveryNamedValueRoundTripsAndValuesWithoutANameReadAsEmpty) {
    // A name's place in the table is its enumerator's value, so the index can be cast straight to
    // the enumeration.
    for (size_t i = 0; i < pf::enumNames<pf::TextAnchor>.size(); ++i) {
        const auto v = pf::TextAnchor(i);
        EXPECT_EQ(pf::enumFromName<pf::TextAnchor>(pf::enumName(v)), v) << i;
    }
    EXPECT_EQ(pf::enumName(Signed::B), "B");
    EXPECT_EQ(pf::enumName(Signed(-1)), "");
    // Z lies one past the two-entry table, the nearest value that must read as empty.
    EXPECT_EQ(pf::enumName(Unsigned::Z), "");
    EXPECT_EQ(pf::enumName(Unsigned(200)), "");
    EXPECT_EQ(pf::enumFromName<Unsigned>("Y"), Unsigned::Y);
}

}  // namespace
