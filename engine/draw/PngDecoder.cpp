/*
 * Decodes a PNG held in memory with libpng, first into a buffer of 8-bit RGBA rows and then into
 * an engine surface. A Reader is given to libpng both as its input and as its error context, so
 * the callbacks share the read position, the warning count and the failure message. Errors jump
 * out of libpng back into readPicture, which frees libpng's structures and returns false;
 * decodePng then builds the error text.
 */
#include "engine/draw/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/draw/PictureProbe.h"

namespace engine {
namespace {

// A few warnings are normal for odd but readable files; many mean a damaged one.
constexpr int kMaxWarnings = 8;
// 8 * 1048576 = 8388608 bytes, the most libpng may allocate for a single chunk.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;

// The position never passes the end of bytes, which the subtraction in readBytes relies on.
struct Reader {
    std::span<const unsigned char> bytes;
    std::size_t position = 0;
    int warnings = 0;
    std::string message;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // Comparing with what remains avoids a sum that could wrap around. png_error does not return,
    // so the copy runs only when all the bytes are there.
    if (count > reader->bytes.size() - reader->position) {
        png_error(png, "the file ends inside the picture data");
    }
    std::memcpy(out, reader->bytes.data() + reader->position, count);
    reader->position += count;
}

// libpng requires that an error handler never returns. The text is copied first, as it may not
// outlive the jump.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    static_cast<Reader*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Up to kMaxWarnings are dropped silently; the ninth ends the decoding as an error would.
void onWarning(png_structp png, png_const_charp message) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    if (++reader->warnings > kMaxWarnings) {
        reader->message = std::string("too many decoder warnings, the last: ") + message;
        png_longjmp(png, 1);
    }
}

// Nothing with a destructor lives in this frame, as libpng leaves it by longjmp on error;
// the buffers belong to the caller.
bool readPicture(Reader& reader, std::vector<unsigned char>& pixels, std::vector<png_bytep>& rows,
                 png_uint_32& width, png_uint_32& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    if (png == nullptr) {
        reader.message = "the decoder cannot start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reader.message = "the decoder cannot start";
        return false;
    }
    // Later errors land here with a non-zero value. It has to be armed before the calls below,
    // since they can all fail by jumping.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    // The limits must be in place before png_read_info, which is where the header and the first
    // chunks are read.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_cache_max(png, kMaxPngChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    // The side limits alone would let through 16384 x 16384, sixteen times the pixel budget. The
    // product is taken in 64 bits so that it cannot wrap.
    if (std::int64_t{width} * height > kMaxPicturePixels) {
        png_error(png, "the picture has too many pixels");
    }
    // Brings every colour type to four 8-bit channels: palettes and small depths are expanded, 16
    // bits cut to 8, grey spread over three colours and opaque alpha added where there is none.
    // The requests must precede png_read_update_info, which works out the new row size.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = std::size_t{width} * 4;
    if (png_get_rowbytes(png, info) != rowBytes) {
        png_error(png, "unexpected row layout after conversion");
    }
    // The failure is only noted inside the handler and raised after it, so that longjmp does not
    // leave a catch block midway.
    bool allocated = true;
    try {
        pixels.resize(rowBytes * height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        png_error(png, "out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels.data() + rowBytes * y;
    }
    png_read_image(png, rows.data());
    // Reads on to the end of the file's chunks, so an error behind the pixel data also fails the
    // decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

SurfacePtr decodePng(std::span<const unsigned char> bytes, std::string& error) {
    Reader reader;
    reader.bytes = bytes;
    std::vector<unsigned char> pixels;
    // Points into pixels, which therefore must not be resized until the copy below is done.
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!readPicture(reader, pixels, rows, width, height)) {
        error = "damaged PNG (" + reader.message + ")";
        return nullptr;
    }
    SurfacePtr surface = createSurface(static_cast<int>(width), static_cast<int>(height));
    if (!surface) {
        error =
            "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
        return nullptr;
    }
    // Copied row by row, because the surface's pitch may be wider than the tightly packed buffer.
    for (png_uint_32 y = 0; y < height; ++y) {
        const unsigned char* in = rows[y];
        auto* out =
            reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                             static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (png_uint_32 x = 0; x < width; ++x, in += 4) {
            out[x] = packArgb({in[0], in[1], in[2], in[3]});
        }
    }
    return surface;
}

}  // namespace engine
