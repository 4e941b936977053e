// PNG files: round trips, broken files named in the log, and the image comparison the
// reference-frame tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/Png.h"
#include "support/TestWorld.h"

namespace {

// Tests PNG writing, reading and in-memory decoding, plus the comparison of two images. Each test
// works in a directory named after itself, emptied before it starts and deleted when it ends, so
// leftovers can't satisfy or spoil a check that a file exists. The world member captures the log,
// which the tests search for the reason a read was refused. Files that declare more pixels than
// they hold are put together by hand in headerOnlyPng, chunk by chunk.
class Png : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("wp-png-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
    wpt::TestWorld w;  // captures the log
};

TEST_F(Png, WriteThenReadGivesTheSamePixelsTopRowFirst) {
    pf::Image img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = img.pixel(x, y);
            // Red and alpha change by column and green by row, so swapped rows, columns or
            // channels show up: pixel (2, 1) is 200, 200, 7, 253.
            p[0] = uint8_t(x * 100), p[1] = uint8_t(y * 200), p[2] = 7, p[3] = uint8_t(255 - x);
        }
    ASSERT_TRUE(pf::writePng(path("a.png"), img));
    EXPECT_FALSE(std::filesystem::exists(path("a.png.tmp")));
    auto back = pf::readPng(path("a.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, img.rgba);
    auto d = pf::compareImages(img, *back, 0);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.differing, 0u);
}

// A PNG of signature, header and end only, declaring w x h pixels of RGBA8: 57 bytes.
std::string headerOnlyPng(uint32_t w, uint32_t h) {
    // CRC-32 one bit at a time. 0u - (c & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is mixed in only for a set bit.
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG integers are big-endian: 16384 becomes the bytes 00 00 40 00.
    auto be = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The length counts the data alone, while the CRC covers type and data; together they add
        // 12 bytes to each chunk.
        return be(uint32_t(data.size())) + type + data + be(crc(type + data));
    };
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace methods 0. The
    // braced list keeps the zero bytes, which a plain C string would end at.
    std::string ihdr = be(w) + be(h) + std::string{8, 6, 0, 0, 0};
    // The bytes add up as 8 + (12 + 13) + 12 + 12 = 57.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") + chunk("IEND", "");
}

TEST_F(Png, SizesBeyondTheLimitsOrTheBytesAreRefusedBeforeAnyPixelIsAllocated) {
    struct Case {
        uint32_t w, h;
        const char* why;
    };
    // Each case meets a different check: 4096 x 4096 is exactly 16777216 pixels, so it passes the
    // pixel limit and fails on the bytes held, while 20000 x 1 has few pixels but too long a side.
    for (Case c : {Case{16384, 16384, "size 16384 x 16384 is more than 16777216 pixels"},
                   Case{4096, 4096, "declares 4096 x 4096 pixels but holds only 57 bytes"},
                   Case{512, 512, "declares 512 x 512 pixels but holds only 57 bytes"},
                   Case{20000, 1, "size 20000 x 1 out of range"}}) {
        std::string bytes = headerOnlyPng(c.w, c.h);
        ASSERT_EQ(bytes.size(), 57u);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read.
        std::ofstream(path("declared.png"), std::ios::binary) << bytes;
        pf::log::clear();
        EXPECT_FALSE(pf::readPng(path("declared.png"))) << c.why;
        EXPECT_TRUE(pf::log::contains(std::string("declared.png\": ") + c.why)) << c.why;
        EXPECT_FALSE(pf::decodePng(bytes, "in memory")) << c.why;
    }
    // A small image whose bytes do hold it still reads.
    pf::Image img(64, 64);
    ASSERT_TRUE(pf::writePng(path("fine.png"), img));
    EXPECT_TRUE(pf::readPng(path("fine.png")));
}

TEST_F(Png, BadFilesAreNamedInTheLogAndLeaveNothingBehind) {
    EXPECT_FALSE(pf::readPng(path("missing.png")));
    EXPECT_TRUE(pf::log::contains("missing.png"));

    std::ofstream(path("junk.png")) << "not an image at all";
    EXPECT_FALSE(pf::readPng(path("junk.png")));
    EXPECT_TRUE(pf::log::contains("junk.png\": not a PNG"));

    // A real header cut short: libpng's own error is reported, not a crash.
    pf::Image img(16, 16);
    ASSERT_TRUE(pf::writePng(path("whole.png"), img));
    // Used twice: to cut the copy in half, and at the end to show that whole.png was left alone.
    auto size = std::filesystem::file_size(path("whole.png"));
    std::filesystem::copy_file(path("whole.png"), path("cut.png"));
    std::filesystem::resize_file(path("cut.png"), size / 2);
    pf::log::clear();
    EXPECT_FALSE(pf::readPng(path("cut.png")));
    EXPECT_TRUE(pf::log::contains("cut.png"));

    EXPECT_FALSE(pf::writePng(path("no/such/dir/out.png"), img));
    EXPECT_FALSE(pf::writePng(path("empty.png"), pf::Image{}));
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));

    // A failed write keeps the previous file.
    pf::Image bad(4, 4);
    // A 4 x 4 image needs 64 bytes, so three can't be written.
    bad.rgba.resize(3);
    EXPECT_FALSE(pf::writePng(path("whole.png"), bad));
    EXPECT_EQ(std::filesystem::file_size(path("whole.png")), size);
}

TEST_F(Png, CompareCountsPixelsBeyondTheTolerance) {
    pf::Image a(4, 1), b(4, 1);
    b.pixel(1, 0)[0] = 3;    // within tolerance 3
    b.pixel(2, 0)[2] = 4;    // just beyond
    b.pixel(3, 0)[3] = 200;  // alpha counts too
    auto d = pf::compareImages(a, b, 3);
    // Pixels 2 and 3 of the four differ, hence the fraction 0.5; the largest difference, 200,
    // comes from alpha.
    EXPECT_EQ(d.differing, 2u);
    EXPECT_EQ(d.maxChannelDiff, 200);
    EXPECT_DOUBLE_EQ(d.differingFraction(), 0.5);
    // Tolerance 255 would accept any channel difference, so only the size can tell these apart.
    EXPECT_FALSE(pf::compareImages(a, pf::Image(2, 2), 255).sameSize);
    pf::Image diff = pf::diffImage(a, b, 3);
    EXPECT_EQ(diff.pixel(2, 0)[0], 255);
    EXPECT_EQ(diff.pixel(1, 0)[0], 0);
}

}  // namespace
