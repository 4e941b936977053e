/*
 * Encodes RGBA8 images as PNG, decodes PNGs into that layout and measures how far two images
 * differ, with libpng doing the format work. Reading runs through one path: readPng loads the file
 * and hands the bytes to decodePng, which checks the signature and lets decode drive libpng under
 * setjmp. A libpng error leaves through pngError, which stores its message in the caller's string
 * and jumps back, so writer and reader free the libpng structs before logging. compareImages and
 * diffImage both judge a pixel by its largest channel difference, so for images of equal size the
 * red pixels are the counted ones.
 */
#include "platform/Png.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/Log.h"

namespace pf {

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp; the handlers keep the message for the log line.
void pngError(png_structp png, png_const_charp msg) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    // Copied into the caller's string before the jump, because that string outlives the libpng
    // struct.
    if (why) *why = msg ? msg : "unknown libpng error";
    // libpng requires its error handler not to return; this lands in the setjmp branch of writePng
    // or decode.
    png_longjmp(png, 1);
}
// Being empty, it keeps libpng from printing warnings to stderr, its default; a warning does not
// stop the work.
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

bool writePng(const std::string& path, const Image& image) {
    // The row pointers built below rely on this exact byte count, so a buffer that is too short
    // never reaches libpng.
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        log::error("PNG \"" + path + "\": image of " + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + " with " + std::to_string(image.rgba.size()) +
                   " bytes is not a valid RGBA8 image");
        return false;
    }
    std::string tmp = path + ".tmp";
    std::string why;
    {
        File f(std::fopen(tmp.c_str(), "wb"));
        if (!f) {
            log::error("PNG \"" + path + "\": cannot open \"" + tmp + "\" for writing");
            return false;
        }
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, pngError, pngWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info) {
            png_destroy_write_struct(&png, nullptr);
            log::error("PNG \"" + path + "\": out of memory");
            return false;
        }
        // Built before setjmp, so a longjmp skips neither its construction nor its destruction.
        // The const_cast below only satisfies libpng's signature; writing reads the rows.
        std::vector<png_bytep> rows(size_t(image.height));
        for (int y = 0; y < image.height; ++y)
            rows[size_t(y)] = const_cast<png_bytep>(image.pixel(0, y));
        // volatile: set between setjmp and a possible longjmp.
        volatile bool ok = false;
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f.get());
            png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_compression_level(png, 9);
            png_write_info(png, info);
            png_write_image(png, rows.data());
            png_write_end(png, nullptr);
            ok = true;
        }
        // Reached both after success and after a longjmp, so the structs are freed once on either
        // path.
        png_destroy_write_struct(&png, &info);
        // stdio may still hold the last bytes, so a full disk can first show up here rather than
        // inside libpng.
        if (ok && std::fflush(f.get()) != 0) {
            ok = false;
            why = "write failed";
        }
        if (!ok) {
            // Closed before removal, since Windows refuses to delete a file that is open.
            f.reset();
            std::remove(tmp.c_str());
            log::error("PNG \"" + path + "\": " + why);
            return false;
        }
    }
    std::error_code ec;
    // The inner block has ended, so the stream is closed by now. The temporary name sits beside
    // the target, which keeps the rename within one directory, and an existing target is replaced.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        log::error("PNG \"" + path + "\": cannot rename the temporary file into place: " + ec.message());
        return false;
    }
    return true;
}

namespace {

// Deflate packs at most about 1032 bytes into one; beyond this the declared size is a lie.
constexpr uint64_t kMostInflation = 1100;

// Read cursor over the caller's bytes, which it does not own. `at` never exceeds `size`, so `size
// - at` cannot wrap around.
struct MemoryInput {
    const unsigned char* data;
    size_t size;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when all n bytes are there.
    if (n > in->size - in->at) png_error(png, "the file ends early");
    std::memcpy(out, in->data + in->at, n);
    in->at += n;
}

// Why a declared size is refused, or nothing.
std::string sizeProblem(png_uint_32 w, png_uint_32 h, uint64_t rawBytes, size_t fileBytes) {
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (w == 0 || h == 0 || w > kMaxPngSide || h > kMaxPngSide) return "size " + size + " out of range";
    if (uint64_t(w) * h > kMaxPngPixels)
        return "size " + size + " is more than " + std::to_string(kMaxPngPixels) + " pixels";
    // Example: 1000 x 1000 in RGBA8 needs 1000 * (4000 + 1) = 4,001,000 raw bytes, so a file under
    // 3,638 bytes is refused.
    if (rawBytes > uint64_t(fileBytes) * kMostInflation)
        return "declares " + size + " pixels but holds only " + std::to_string(fileBytes) + " bytes";
    return {};
}

// Everything between setjmp and a possible longjmp; only plain values are local here. A size
// that is refused comes back in `size` (width, height, raw bytes) for the caller to report.
bool decode(png_structp png, png_infop info, MemoryInput* in, Image& img, std::vector<png_bytep>& rows,
            uint64_t size[3]) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_read_fn(png, in, readFromMemory);
    // decodePng has already checked the 8 signature bytes and starts the cursor after them;
    // without this call libpng would look for them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked before anything is allocated for the pixels.
    uint64_t raw = (uint64_t(png_get_rowbytes(png, info)) + 1) * h;
    if (!sizeProblem(w, h, raw, in->size).empty()) {
        size[0] = w;
        size[1] = h;
        size[2] = raw;
        return false;
    }
    int type = png_get_color_type(png, info);
    // From here to the update call, each stored format is steered to four 8-bit channels. Palette
    // and grey become RGB, transparency from a tRNS chunk becomes alpha, and images with neither
    // get an opaque 0xff filler.
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations requested above, so the row size read next is that of the
    // output. It is checked before the pixel buffer is made, because libpng writes whole rows
    // through the pointers.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
    img = Image(int(w), int(h));
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.pixel(0, int(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}
}  // namespace

std::optional<Image> decodePng(std::string_view bytes, const std::string& what) {
    // The length test comes first, as the signature check reads 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        log::error("PNG \"" + what + "\": not a PNG file");
        return std::nullopt;
    }
    std::string why;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        log::error("PNG \"" + what + "\": out of memory");
        return std::nullopt;
    }
    // The C++ objects live here, outside the frame that calls setjmp, so a longjmp out of
    // libpng can never leave one of them clobbered.
    MemoryInput in{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 8};
    Image img;
    std::vector<png_bytep> rows;
    uint64_t badSize[3] = {0, 0, 0};
    bool ok = decode(png, info, &in, img, rows, badSize);
    // A refused size makes decode return false without a libpng message, so the reason is rebuilt
    // here from the same numbers.
    if (badSize[0] || badSize[1] || badSize[2])
        why = sizeProblem(png_uint_32(badSize[0]), png_uint_32(badSize[1]), badSize[2], bytes.size());
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        log::error("PNG \"" + what + "\": " + why);
        return std::nullopt;
    }
    return img;
}

std::optional<Image> readPng(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        log::error("PNG \"" + path + "\": cannot open for reading");
        return std::nullopt;
    }
    // The largest image allowed, stored, is far smaller.
    constexpr size_t kMostFileBytes = size_t(kMaxPngPixels) * 8;
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        bytes.append(buf, n);
        // Tested after each chunk, so memory use passes the limit by at most one buffer before the
        // read is given up.
        if (bytes.size() > kMostFileBytes) {
            log::error("PNG \"" + path + "\": more than " + std::to_string(kMostFileBytes) + " bytes");
            return std::nullopt;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(f.get())) {
        log::error("PNG \"" + path + "\": cannot be read");
        return std::nullopt;
    }
    return decodePng(bytes, path);
}

ImageDiff compareImages(const Image& a, const Image& b, int tolerance) {
    ImageDiff d;
    d.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
    // Counted from a alone. Negative sides are clamped to 0, as they would turn into huge values
    // when converted to size_t.
    d.pixels = size_t(std::max(a.width, 0)) * size_t(std::max(a.height, 0));
    // With different sizes no pixels are matched up: all of a's count as differing, at the maximum
    // difference. If a is empty the fraction is still 0, so sameSize has to be looked at too.
    if (!d.sameSize) {
        d.differing = d.pixels;
        d.maxChannelDiff = 255;
        return d;
    }
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        // Raised even for differences within the tolerance. Example: channel differences 2, 0, 5,
        // 0 give worst = 5, which counts as differing at tolerance 4 but not at 5.
        d.maxChannelDiff = std::max(d.maxChannelDiff, worst);
        if (worst > tolerance) ++d.differing;
    }
    return d;
}

Image diffImage(const Image& a, const Image& b, int tolerance) {
    Image out(a.width, a.height);
    bool same = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        // Stays at 255 when the sizes differ, so b is not read and any tolerance below 255 paints
        // the whole picture red.
        int worst = 255;
        if (same) {
            worst = 0;
            for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        }
        if (worst > tolerance) {
            out.rgba[i] = 255;
            out.rgba[i + 1] = out.rgba[i + 2] = 0;
        } else {
            // Dividing the sum by 9 gives a third of the average, so matching areas stay dark
            // behind the red: 200, 100, 60 becomes 40, and white becomes 85.
            auto grey = uint8_t((int(a.rgba[i]) + int(a.rgba[i + 1]) + int(a.rgba[i + 2])) / 9);
            out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = grey;
        }
        out.rgba[i + 3] = 255;
    }
    return out;
}

}  // namespace pf
