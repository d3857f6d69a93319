/*
 * Feeds damaged, oversized and sound pictures to the loading code and checks both the verdict and
 * what gets logged. Hostile inputs are mostly built from the byte helpers or by altering a
 * finished file, then go through Texture::createWithImageData while a log sink and captured stderr
 * record what is said. Separate tests call probePicture, decodeImage and decodePng directly, to
 * tell a refusal by the structure check from one by the decoder. Sound pictures are compared pixel
 * for pixel with SDL_image's reading or with the colours written. The last test goes through the
 * texture cache, to see that a bad file is reported a single time.
 */
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/draw/Image.h"
#include "engine/draw/PictureProbe.h"
#include "engine/draw/PngDecoder.h"
#include "engine/draw/Texture.h"
#include "tests/engine/draw/DrawTestSupport.h"
#include "tests/engine/draw/PictureBytes.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace picturebytes;
using ::testing::HasSubstr;

// Binary mode keeps newline translation away from the picture bytes. A file that cannot be opened
// gives an empty vector, not an error, so a wrong path shows up later as an empty picture.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes fixture(const std::string& name) {
    return readFile(fs::path(ORCHARD_SOURCE_DIR) / "tests/engine/draw/fixtures" / name);
}

fs::path assetDir() {
    return fs::path(ORCHARD_ASSET_DIR);
}

// A shipped JPEG: the walk and the decoder see a real encoder's output.
Bytes shippedJpeg() {
    // Other tests rely on this particular file: one expects it to be 720 x 1280, and the cases
    // that edit its header need a baseline frame marker (0xc0). A replacement has to meet both or
    // those tests must change with it.
    return readFile(assetDir() / "gameui/KS_ground.jpg");
}

// Where the JPEG's frame header body starts (after marker and length).
std::size_t jpegFrameBody(const Bytes& jpeg) {
    // Starts after the two-byte start marker. A segment's length counts its own two bytes but not
    // the marker, hence the extra 2 in each step. In jpegSkeleton, APP0 sits at 2 with length 16,
    // so the walk moves to 20, finds 0xc0 there and returns 24. From the returned offset come one
    // precision byte, two of height and two of width.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xff && jpeg[pos + 1] != 0xc0) {
        pos += 2 + static_cast<std::size_t>((jpeg[pos + 2] << 8) | jpeg[pos + 3]);
    }
    return pos + 4;
}

// The change is applied to the finished file, after the checksums were computed, so an edit inside
// a chunk leaves its CRC stale. Cases that need a matching CRC build the chunk from altered data
// instead.
Bytes smallPngWith(const std::function<Bytes(Bytes)>& change) {
    return change(smallPng());
}

// Holds data for 16 x 12 pixels whatever size the IHDR beside it claims. That is enough for the
// probe tests, which expect a 4096 x 4096 header with this chunk to be accepted: the probe judges
// structure, not the amount of pixel data.
Bytes idat() {
    return chunk("IDAT", storedZlib(rgbaRows(16, 12, gradient)));
}

Bytes end() {
    return chunk("IEND", {});
}

// The bytes come from a function, so files are read and pictures built when a test runs, not while
// the test list is being put together at start-up.
struct HostileCase {
    std::string name;
    std::function<Bytes()> bytes;
    // The log line names the file and says this.
    std::string reason;
};

// A case should have one fault that is met first, because the test wants a single log line
// containing its reason. When adding one, keep the checksums right unless the checksum is the
// point; otherwise that refusal hides the intended one.
std::vector<HostileCase> hostileCases() {
    return {
        {"damaged-png-decoder-loops.png", [] { return fixture("damaged-png-decoder-loops.png"); },
         "gAMA at byte 33 fails its checksum"},
        // The same file with that chunk's checksum made right: what is left is the end of
        // the file in the middle of a chunk, which made SDL_image's reader loop.
        {"damaged-png-crc-fixed.png",
         [] {
             Bytes png = fixture("damaged-png-decoder-loops.png");
             // A PNG checksum covers the type and data but not the length. The chunk starts at 33
             // (8 signature bytes and 25 of IHDR), so its type is at 37, and 4 type bytes plus 19
             // data bytes end at 60, where the stored checksum begins.
             const std::uint32_t crc = pngCrc({png.data() + 37, 4 + 19});
             for (int i = 0; i < 4; ++i) {
                 // Stored big-endian: i = 0 writes bits 24 to 31 at byte 60, i = 3 the lowest
                 // eight at byte 63.
                 png[60 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
             }
             return png;
         },
         "ends inside a chunk (truncated at byte 68)"},
        {"huge.png", [] { return pngSignature() + ihdr(30000, 30000) + idat() + end(); },
         "claims 30000 x 30000 pixels"},
        {"over-budget.png", [] { return pngSignature() + ihdr(16000, 16000) + idat() + end(); },
         "claims 16000 x 16000 pixels"},
        {"zero-wide.png", [] { return pngSignature() + ihdr(0, 12) + idat() + end(); },
         "claims 0 x 12 pixels"},
        {"huge.jpg", [] { return jpegSkeleton(65000, 65000); }, "claims 65000 x 65000 pixels"},
        {"huge-shipped.jpg",
         [] {
             Bytes jpeg = shippedJpeg();
             const std::size_t body = jpegFrameBody(jpeg);
             // Skips the precision byte and overwrites height and width, two bytes each. 0xfdfd is
             // 253 * 256 + 253 = 65021, the number the reason expects for both sides.
             for (std::size_t i = body + 1; i < body + 5; ++i) {
                 jpeg[i] = 0xfd;
             }
             return jpeg;
         },
         "claims 65021 x 65021 pixels"},
        {"gimp.xcf", [] { return text("gimp xcf v011\0\0\0\0\0\0"); }, "unknown signature"},
        {"vector.svg",
         [] { return text("<?xml version=\"1.0\"?>\n<svg width=\"9\" height=\"9\"></svg>"); },
         "unknown signature"},
        {"old.gif", [] { return text("GIF89a\x10\x00\x10\x00"); }, "unknown signature"},
        {"plain.bmp", [] { return text("BM\x36\x00\x00\x00"); }, "unknown signature"},
        {"signature-only.png", [] { return pngSignature(); }, "ends inside a chunk"},
        {"half.png",
         [] {
             Bytes png = smallPng();
             // The file is 848 bytes long and its IDAT chunk spans bytes 33 to 835, so the cut at
             // 424 falls inside the pixel data while the chunk still declares 791 bytes.
             png.resize(png.size() / 2);
             return png;
         },
         "runs past the end of the file"},
        {"no-end.png", [] { return pngSignature() + ihdr(16, 12) + idat(); },
         "ends inside a chunk"},
        {"bad-crc.png",
         [] {
             return smallPngWith([](Bytes png) {
                 // Counted from the end, 12 bytes are IEND and 4 are the IDAT checksum, so this
                 // hits the first byte of the zlib stream's closing Adler-32. That is still chunk
                 // data, so the chunk's CRC no longer matches.
                 png[png.size() - 20] ^= 0x40;  // a pixel byte near the end of IDAT
                 return png;
             });
         },
         "IDAT at byte 33 fails its checksum"},
        {"bad-header-crc.png",
         [] {
             return smallPngWith([](Bytes png) {
                 // The width occupies bytes 16 to 19, after the signature, length and type. This
                 // is its lowest byte, so 16 (0x10) becomes 64 (0x40): a plausible size that the
                 // checksum alone gives away.
                 png[19] = 0x40;  // width now 0x4010 without the CRC to match
                 return png;
             });
         },
         "IHDR at byte 8 fails its checksum"},
        {"bad-text-crc.png",
         [] {
             Bytes note = chunk("tEXt", text("Comment\0hello"));
             // The last byte of a chunk belongs to its CRC, so the text itself stays intact. A
             // chunk that decoding could do without must still have a right checksum.
             note.back() ^= 1;
             return pngSignature() + ihdr(16, 12) + note + idat() + end();
         },
         "tEXt at byte 33 fails its checksum"},
        {"endless-length.png",
         [] {
             Bytes png = pngSignature() + ihdr(16, 12);
             // Tests the bounds arithmetic as well. The chunk starts at 33 and needs 12 bytes
             // beside its data, so a 32-bit sum would wrap to 44, which lies within this 57-byte
             // file and would look like a chunk that fits.
             put32(png, 0xffffffffu);
             return png + text("IDAT") + Bytes(16, 0);
         },
         "runs past the end of the file"},
        {"no-data.png", [] { return pngSignature() + ihdr(16, 12) + end(); }, "no IDAT chunk"},
        {"data-first.png", [] { return pngSignature() + idat() + ihdr(16, 12) + end(); },
         "does not start with a valid IHDR"},
        {"bad-depth.png", [] { return pngSignature() + ihdr(16, 12, 7, 6) + idat() + end(); },
         "invalid bit depth (7)"},
        {"no-palette.png", [] { return pngSignature() + ihdr(16, 12, 8, 3) + idat() + end(); },
         "palette picture without a palette"},
        {"split-data.png",
         [] {
             // All the chunks are valid by themselves; the text chunk between two IDATs is the
             // fault, as PNG requires the IDAT chunks to be consecutive.
             return pngSignature() + ihdr(16, 12) + idat() + chunk("tEXt", text("a\0b")) + idat() +
                    end();
         },
         "IDAT chunks are not together"},
        {"unknown-critical.png",
         [] { return pngSignature() + ihdr(16, 12) + chunk("ABCD", {1}) + idat() + end(); },
         "unexpected critical chunk ABCD"},
        // Structurally sound, so these reach the decoder, which must fail cleanly.
        {"bad-deflate.png",
         [] {
             Bytes data = storedZlib(rgbaRows(16, 12, gradient));
             // Byte 2 follows the two-byte zlib header and opens the first deflate block. 0x07
             // sets the final-block bit and block type 3. The chunk is wrapped after this edit, so
             // its CRC matches and the probe lets it through.
             data[2] = 0x07;  // a reserved deflate block type
             return pngSignature() + ihdr(16, 12) + chunk("IDAT", data) + end();
         },
         "damaged PNG ("},
        {"short-data.png",
         [] {
             // The header promises 12 rows but the stream ends properly after 5: 325 bytes where
             // 780 are needed, at 65 bytes a row with the filter byte.
             return pngSignature() + ihdr(16, 12) +
                    chunk("IDAT", storedZlib(rgbaRows(16, 5, gradient))) + end();
         },
         "damaged PNG ("},
        {"twelve-bit.jpg",
         [] {
             Bytes jpeg = shippedJpeg();
             // The first byte of the frame header body is the sample precision. Size and segment
             // structure are untouched, so the refusal is expected from the decoder and not from
             // the probe.
             jpeg[jpegFrameBody(jpeg)] = 12;
             return jpeg;
         },
         "damaged JPEG ("},
        {"half.jpg",
         [] {
             Bytes jpeg = shippedJpeg();
             jpeg.resize(jpeg.size() / 2);
             return jpeg;
         },
         "ends before its end marker"},
        {"scan-first.jpg", [] { return Bytes{0xff, 0xd8, 0xff, 0xda, 0, 2, 0xff, 0xd9}; },
         "image data before its frame header"},
        {"no-scan.jpg",
         [] {
             Bytes jpeg = jpegSkeleton(8, 8);
             const Bytes eoi = {0xff, 0xd9};
             // Two bytes of start marker, 2 + 16 of APP0 and 2 + 17 of frame header; everything
             // from the scan header on is dropped.
             jpeg.resize(2 + 18 + 19);  // start, APP0 and frame header only
             return jpeg + eoi;
         },
         "has no image data"},
        {"many-scans.jpg",
         [] {
             Bytes jpeg = jpegSkeleton(8, 8);
             // Removes the end marker so that more scans can follow. The skeleton already has one
             // scan, so adding kMaxJpegScans more lands exactly one above the limit.
             jpeg.resize(jpeg.size() - 2);
             const Bytes scan = {0xff, 0xda, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0, 0x12};
             for (int i = 0; i < kMaxJpegScans; ++i) {
                 jpeg = jpeg + scan;
             }
             return jpeg + Bytes{0xff, 0xd9};
         },
         "more than 100 scans"},
        {"empty.png", [] { return Bytes{}; }, "the file is empty"},
    };
}

// googletest finds this by argument-dependent lookup and prints the name for a failing parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostilePictureTest : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        // The views are copied into a string because their text need not outlive the call. The
        // lambda holds this, so TearDown has to replace the sink before the fixture is destroyed.
        setLogSink([this](LogLevel, std::string_view tag, std::string_view message) {
            lines_.push_back(std::string(tag) + ": " + std::string(message));
        });
    }
    void TearDown() override { setLogSink({}); }

    std::vector<std::string> lines_;
};

TEST_P(HostilePictureTest, IsRefusedWithOneLineNamingFileAndFaultAndNothingOnStderr) {
    const HostileCase& c = GetParam();
    // Built before stderr is captured, so that the capture covers the loader alone.
    const Bytes bytes = c.bytes();
    ::testing::internal::CaptureStderr();
    Texture* texture = Texture::createWithImageData(bytes.data(), bytes.size(), c.name);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(texture, nullptr);
    // Has to be fatal: the checks below index lines_[0]. Exactly one line also rules out the probe
    // and the decoder both reporting the same file.
    ASSERT_EQ(lines_.size(), 1u) << ::testing::PrintToString(lines_);
    EXPECT_THAT(lines_[0], HasSubstr("\"" + c.name + "\""));
    EXPECT_THAT(lines_[0], HasSubstr(c.reason));
    // A decoder's own warnings must not fill the terminal (the looping file wrote gigabytes).
    EXPECT_EQ(stderrText, "");
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePictureTest, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) {
                             // googletest accepts only letters, digits and underscores in
                             // parameter names, so "bad-crc.png" becomes "bad_crc_png". Names must
                             // stay distinct after this replacement. The cast matters because
                             // std::isalnum is undefined for negative char values.
                             std::string name;
                             for (char ch : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(PictureProbeTest, SizeRefusalsHappenBeforeAnyDecoderRuns) {
    // The probe alone gives the size verdict: the message a refused picture logs is the
    // probe's, word for word, so no decoder (and no pixel allocation) was involved.
    for (const auto& [bytes, claim] : std::vector<std::pair<Bytes, std::string>>{
             {pngSignature() + ihdr(30000, 30000) + idat() + end(), "30000 x 30000"},
             {jpegSkeleton(65000, 65000), "65000 x 65000"},
             {pngSignature() + ihdr(16384, 1025) + idat() + end(), "16384 x 1025"}}) {
        SCOPED_TRACE(claim);
        std::string probeError;
        EXPECT_FALSE(probePicture(bytes, probeError));
        std::string decodeError;
        EXPECT_EQ(decodeImage(bytes.data(), bytes.size(), decodeError), nullptr);
        // Equal text shows that decodeImage passed the probe's refusal on. Of the three sizes,
        // 16384 x 1025 is the close one: the next test accepts 16384 x 1024, one row less.
        EXPECT_EQ(decodeError, probeError);
        EXPECT_THAT(probeError, HasSubstr(claim));
    }
}

// Two of the cases sit on the largest accepted area, 16384 x 1024 = 4096 x 4096 = 16777216 pixels.
// If the budget changes, these and the 16384 x 1025 refusal above have to move together.
TEST(PictureProbeTest, ReportsFormatAndSizeOfSoundPicturesUpToTheBudget) {
    const struct {
        Bytes bytes;
        PictureKind kind;
        int width;
        int height;
    } cases[] = {
        {smallPng(), PictureKind::PNG, 16, 12},
        {shippedJpeg(), PictureKind::JPEG, 720, 1280},
        {jpegSkeleton(16384, 1024), PictureKind::JPEG, 16384, 1024},
        {pngSignature() + ihdr(4096, 4096) + idat() + end(), PictureKind::PNG, 4096, 4096},
        {pngSignature() + ihdr(1, 16384) + idat() + end(), PictureKind::PNG, 1, 16384},
        // Bytes after the end chunk are not looked at, as no decoder reads them.
        {smallPng() + text("trailing"), PictureKind::PNG, 16, 12},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto header = probePicture(c.bytes, error);
        // Stops here on a refusal, as the lines below dereference header.
        ASSERT_TRUE(header) << error;
        EXPECT_EQ(header->kind, c.kind);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
    }
}

// Every cut of a valid file ends early in a different place (signature, a chunk's length,
// its data, its checksum, the deflate stream). The probe refuses each; the decoder, given
// the cut bytes without the probe, stops at the end of them too instead of reading on.
TEST(PictureDecodeTest, EveryTruncationIsRefusedByTheProbeAndByTheDecoderAlone) {
    for (const Bytes& whole : {smallPng(), fixture("damaged-png-decoder-loops.png")}) {
        // Runs from one byte to one short of the whole file, since the complete smallPng is valid
        // and must not be refused. The empty file has its own hostile case.
        for (std::size_t length = 1; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            ::testing::internal::CaptureStderr();
            std::string probeError;
            EXPECT_FALSE(probePicture(cut, probeError));
            std::string decodeError;
            // Goes straight to decodePng because decodeImage would return the probe's message and
            // the decoder's own handling of a short buffer would stay untested.
            EXPECT_EQ(decodePng(cut, decodeError), nullptr);
            EXPECT_THAT(decodeError, HasSubstr("damaged PNG ("));
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        }
    }
}

TEST(PictureDecodeTest, HandMadePngDecodesToTheColoursWritten) {
    const Bytes png = smallPng();
    std::string error;
    SurfacePtr surface = decodeImage(png.data(), png.size(), error);
    ASSERT_NE(surface, nullptr) << error;
    ASSERT_EQ(surface->w, 16);
    ASSERT_EQ(surface->h, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Color4B got = surfacePixel(surface.get(), x, y);
            // No channel of gradient wraps within 16 x 12; the last pixel is 240, 220, 135, 238.
            // Alpha runs from 128 to 238, so an exact match also shows that the colours were not
            // premultiplied on the way.
            const Color4B want = gradient(x, y);
            ASSERT_EQ(packArgb(got), packArgb(want)) << "at " << x << ", " << y;
        }
    }
}

// What the loader gave before pictures were checked first: SDL_image's own reading of
// the file, converted the same way.
Image referenceDecode(const Bytes& bytes) {
    // The stream reads from the caller's bytes without copying them, so they must live until the
    // load is done. The 1 passed to IMG_Load_RW makes it close the stream, on failure too.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SurfacePtr loaded(IMG_Load_RW(stream, 1));
    return loaded ? readSurface(loaded.get()) : Image{};
}

Image ourDecode(const Bytes& bytes) {
    std::string error;
    SurfacePtr surface = decodeImage(bytes.data(), bytes.size(), error);
    // A non-fatal check, because googletest's ASSERT macros need a function returning void. On
    // failure the empty image returned makes the caller's size comparison fail as well.
    EXPECT_NE(surface, nullptr) << error;
    return surface ? readSurface(surface.get()) : Image{};
}

TEST(PictureDecodeTest, EveryShippedPictureLoadsAsBefore) {
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(assetDir())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".png" && ext != ".jpg") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const Bytes bytes = readFile(entry.path());
        const Image before = referenceDecode(bytes);
        // Without a reference there is nothing to compare with, so a picture SDL_image cannot read
        // ends the test here.
        ASSERT_FALSE(before.empty());
        const Image after = ourDecode(bytes);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        EXPECT_TRUE(after.argb == before.argb);
        ++checked;
    }
    // Guards against a wrong or empty asset directory, where the loop would compare nothing and
    // the test would still pass.
    EXPECT_GT(checked, 0);
}

// Every PNG colour type and depth, written by libpng, reads the same through our decoder
// as through SDL_image's (the shipped pictures are all 8-bit RGBA).
TEST(PictureDecodeTest, EveryPngLayoutMatchesSdlImage) {
    const struct {
        const char* name;
        png_uint_32 format;
    } formats[] = {
        {"grey", PNG_FORMAT_GRAY},
        {"grey+alpha", PNG_FORMAT_GA},
        {"rgb", PNG_FORMAT_RGB},
        {"rgba", PNG_FORMAT_RGBA},
        {"palette", PNG_FORMAT_RGB_COLORMAP},
        {"palette+alpha", PNG_FORMAT_RGBA_COLORMAP},
        {"16-bit rgba", PNG_FORMAT_LINEAR_RGB_ALPHA},
        {"16-bit grey", PNG_FORMAT_LINEAR_Y},
    };
    constexpr int kSide = 9;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        // The colour-map flag is left off at first, so that the buffers and the size query below
        // use the direct layout. The palette branch puts the full format back before its write.
        image.format = f.format & ~PNG_FORMAT_FLAG_COLORMAP;
        const bool palette = (f.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
        // PNG_IMAGE_SIZE counts bytes, while this vector has that many 16-bit elements, so it is
        // twice as large as a linear format needs.
        std::vector<std::uint16_t> pixels(PNG_IMAGE_SIZE(image));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Spreads values over the whole 16-bit range, with high and low bytes differing, so a
            // decoder that takes the wrong half of a sample is noticed.
            pixels[i] = static_cast<std::uint16_t>((i * 7919u) % 65536u);
        }
        Bytes source(PNG_IMAGE_SIZE(image));
        for (std::size_t i = 0; i < source.size(); ++i) {
            // Few distinct colours, so the palette writer can keep them all.
            source[i] = static_cast<unsigned char>((i % 5) * 60);
        }
        const void* buffer = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0
                                 ? static_cast<const void*>(pixels.data())
                                 : static_cast<const void*>(source.data());
        png_alloc_size_t size = 0;
        // A query only: it stores the needed size without writing a picture. The first 0 keeps
        // 16-bit samples from being reduced to 8, the second means rows without padding.
        ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, buffer, 0, nullptr));
        Bytes png(size);
        if (palette) {
            image.format = f.format;
            // A colour-mapped write wants indices and a map: 5 colours, index per pixel.
            Bytes indices(kSide * kSide);
            for (std::size_t i = 0; i < indices.size(); ++i) {
                indices[i] = static_cast<unsigned char>(i % 5);
            }
            // Four bytes for each of 5 entries is enough for both palette formats; the one without
            // alpha uses the first 15 of the 20.
            Bytes map(5 * 4);
            for (std::size_t i = 0; i < map.size(); ++i) {
                map[i] = static_cast<unsigned char>((i * 53) % 256);
            }
            image.colormap_entries = 5;
            // The size was measured for the direct layout, not for a palette file, so the buffer
            // gets 256 spare bytes and size must tell libpng about them.
            size = png.size() + 256;
            png.resize(size);
            ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, indices.data(), 0,
                                                  map.data()))
                << image.message;
        } else {
            ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, buffer, 0, nullptr))
                << image.message;
        }
        // The write leaves the number of bytes used in size; this cuts off what remained spare
        // before the decoders see the buffer.
        png.resize(size);
        const Image before = referenceDecode(png);
        ASSERT_FALSE(before.empty());
        const Image after = ourDecode(png);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        EXPECT_TRUE(after.argb == before.argb);
    }
}

class PictureFileTest : public drawtest::DrawTest {};

TEST_F(PictureFileTest, DamagedTileSheetIsReportedOnceAndNeverRetried) {
    const Bytes damaged = fixture("damaged-png-decoder-loops.png");
    // Built from an iterator pair, so the zero bytes inside the PNG do not end the string early.
    writeFile("tiles.png", std::string(damaged.begin(), damaged.end()));
    // Three requests but one log line: the failure has to be remembered under the file name, or a
    // sheet asked for repeatedly would be read and reported each time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(textures().addImage("tiles.png"), nullptr);
    }
    ASSERT_EQ(logLines_.size(), 1u) << ::testing::PrintToString(logLines_);
    EXPECT_THAT(logLines_[0], HasSubstr("tiles.png"));
    EXPECT_THAT(logLines_[0], HasSubstr("fails its checksum"));
}

}  // namespace
}  // namespace engine
