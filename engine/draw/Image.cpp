/*
 * Decodes PNG and JPEG bytes into ARGB8888 surfaces, encodes surfaces back to files, and copies or
 * reads their pixels. Decoding goes from the header probe to one decoder, then through a size
 * check against the header and a conversion to the common format. Saving works on a converted
 * copy: alpha is settled pixel by pixel, the picture is encoded into memory, and only a complete
 * result is written out. The pixel helpers rely on 32-bit ARGB8888 rows, so each public function
 * converts to that format or checks for it before using them.
 */
#include "engine/draw/Image.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>

#include "engine/draw/PictureProbe.h"
#include "engine/draw/PngDecoder.h"

namespace engine {
namespace {

// Longest side createSurface accepts. At four bytes per pixel, a square of this size already takes
// 16384 x 16384 x 4 bytes, which is 1 GiB.
constexpr int kMaxSide = 16384;
constexpr int kJpegQuality = 90;

void initImageLibrary() {
    static std::once_flag once;
    // Without the loaders registered, the JPEG loader and the PNG writer start the library
    // themselves on first use, so a failure here is not fatal.
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// Only after the probe has seen a JPEG signature and a sane frame header; SDL_image's
// JPEG loader alone is called, so none of its other formats' loaders is ever reached.
SurfacePtr decodeJpeg(std::span<const unsigned char> bytes, std::string& error) {
    initImageLibrary();
    // SDL takes the length as an int, so a larger size would be cut short by the cast.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "the file is too large";
        return nullptr;
    }
    // The stream reads straight from the caller's bytes without copying them, so they must stay
    // alive until it is closed.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SurfacePtr decoded(IMG_LoadJPG_RW(stream));
    // IMG_LoadJPG_RW leaves the stream open, on success and on failure, so it is closed here
    // before the result is looked at.
    SDL_RWclose(stream);
    if (!decoded) {
        error = std::string("damaged JPEG (") + IMG_GetError() + ")";
    }
    return decoded;
}

// Turns a premultiplied colour back into a straight one by dividing by alpha, rounded to nearest:
// at alpha 128, a channel of 64 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero
// and alpha 255 changes nothing, so both return early. A channel larger than its alpha is capped
// at 255.
Color4B straightColour(Color4B c) {
    if (c.a == 0 || c.a == 255) {
        return c;
    }
    auto straight = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
    };
    return {straight(c.r), straight(c.g), straight(c.b), c.a};
}

// Steps by pitch, which is in bytes and may include padding after the last pixel, so rows must not
// be addressed as y * width. The surface must have 32-bit pixels.
std::uint32_t* row(SDL_Surface* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

// An SDL stream that grows a byte vector, so a picture is encoded whole before any of it
// reaches the disk.
struct GrowingBuffer {
    // Borrowed, not owned: saveSurface keeps both the vector and this struct on its stack until
    // the stream is closed.
    std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

Sint64 bufferSize(SDL_RWops* stream) {
    return static_cast<Sint64>(
        static_cast<GrowingBuffer*>(stream->hidden.unknown.data1)->bytes->size());
}

Sint64 bufferSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    auto* buffer = static_cast<GrowingBuffer*>(stream->hidden.unknown.data1);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<Sint64>(buffer->at);
    } else if (whence == RW_SEEK_END) {
        base = static_cast<Sint64>(buffer->bytes->size());
    }
    // RW_SEEK_SET keeps the base at 0. Seeking past the end is allowed; the next write fills the
    // gap with zeros when it resizes the vector. SDL_SetError returns -1, the failure value of a
    // seek.
    if (base + offset < 0) {
        return SDL_SetError("seek before the start");
    }
    buffer->at = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(buffer->at);
}

// The stream is for writing only, so every read reports that nothing was read.
std::size_t bufferRead(SDL_RWops*, void*, std::size_t, std::size_t) {
    return 0;
}

std::size_t bufferWrite(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    auto* buffer = static_cast<GrowingBuffer*>(stream->hidden.unknown.data1);
    // Rules out a division by zero and a product that would wrap around to a small length.
    if (size == 0 || count > SIZE_MAX / size) {
        return 0;
    }
    const std::size_t length = size * count;
    // Grows only when the write passes the end, so an encoder that seeks back overwrites bytes in
    // place.
    if (buffer->bytes->size() < buffer->at + length) {
        buffer->bytes->resize(buffer->at + length);
    }
    std::memcpy(buffer->bytes->data() + buffer->at, data, length);
    buffer->at += length;
    return count;
}

int bufferClose(SDL_RWops* stream) {
    // Frees the SDL stream alone; the encoded bytes must outlive it, since they are written to
    // disk afterwards.
    SDL_FreeRW(stream);
    return 0;
}

// Writes all of bytes to path or nothing: a file left short (a full disk, a failed close)
// is removed, so no truncated picture passes for a good one.
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes,
                    std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("cannot open it (") + std::strerror(errno) + ")";
        return false;
    }
    int fault = 0;
    std::size_t done = 0;
    while (done < bytes.size() && fault == 0) {
        // A write may take only part of the data, so the loop goes on from done until all of it is
        // out.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that takes nothing and sets no error is treated as a full disk; otherwise
            // the loop could spin for ever.
            fault = wrote < 0 ? errno : ENOSPC;
        }
    }
    struct stat info {};
    // Asked while the descriptor is still open, because the answer is needed after close to decide
    // whether the path may be removed.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Close can report a write error that was held back until now. An earlier fault is kept, as it
    // is the first cause.
    if (::close(fd) != 0 && fault == 0) {
        fault = errno;
    }
    if (fault == 0) {
        return true;
    }
    error = std::string("cannot write it (") + std::strerror(fault) + ")";
    if (regular) {
        ::unlink(path.c_str());  // never a device or a pipe
    }
    return false;
}

}  // namespace

std::optional<ImageFormat> imageFormatForName(std::string_view path) {
    // Looks for the last dot or slash together, so a dot in a directory name is not taken for an
    // extension: "shots.png/one" gives nullopt, while "shots/one.PNG" gives PNG.
    const auto dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] != '.') {
        return std::nullopt;
    }
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "png") {
        return ImageFormat::PNG;
    }
    if (extension == "jpg" || extension == "jpeg") {
        return ImageFormat::JPEG;
    }
    return std::nullopt;
}

// Pixels are stored row by row with no padding. Positions outside the picture read as transparent
// black instead of touching the vector, and the index is computed in size_t so that large pictures
// do not overflow int.
Color4B Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {0, 0, 0, 0};
    }
    return unpackArgb(argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)]);
}

SurfacePtr createSurface(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    SurfacePtr surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (surface) {
        // Every new surface starts fully transparent.
        SDL_FillRect(surface.get(), nullptr, 0);
    }
    return surface;
}

// Returns a new surface even when the format already matches, so callers may change the result
// without touching the source.
SurfacePtr convertToArgb(SDL_Surface* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    return SurfacePtr(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
}

SurfacePtr decodeImage(const unsigned char* data, std::size_t size, std::string& error) {
    if (data == nullptr || size == 0) {
        error = "the file is empty";
        return nullptr;
    }
    const std::span<const unsigned char> bytes(data, size);
    // The header is checked on the bytes first, so a picture that claims a huge size, or
    // is not one of ours, never reaches a decoder.
    const std::optional<PictureHeader> header = probePicture(bytes, error);
    if (!header) {
        return nullptr;
    }
    SurfacePtr decoded =
        header->kind == PictureKind::PNG ? decodePng(bytes, error) : decodeJpeg(bytes, error);
    if (!decoded) {
        return nullptr;
    }
    // Callers get the size the header was checked for or nothing; a decoder that disagrees with
    // the header counts as a failure.
    if (decoded->w != header->width || decoded->h != header->height) {
        error = "the picture decoded to " + std::to_string(decoded->w) + " x " +
                std::to_string(decoded->h) + " pixels, not the " + std::to_string(header->width) +
                " x " + std::to_string(header->height) + " its header says";
        return nullptr;
    }
    SurfacePtr argb = convertToArgb(decoded.get());
    if (!argb) {
        error = std::string("cannot convert the picture (") + SDL_GetError() + ")";
    }
    return argb;
}

bool saveSurface(SDL_Surface* surface, const std::string& path, ImageFormat format, bool withAlpha,
                 AlphaKind kind, std::string& error) {
    initImageLibrary();
    SurfacePtr copy = convertToArgb(surface);
    if (!copy) {
        error = "nothing to save";
        return false;
    }
    // JPEG has no alpha channel, so the request for alpha counts only for PNG.
    const bool keepAlpha = withAlpha && format == ImageFormat::PNG;
    for (int y = 0; y < copy->h; ++y) {
        std::uint32_t* pixels = row(copy.get(), y);
        for (int x = 0; x < copy->w; ++x) {
            Color4B c = unpackArgb(pixels[x]);
            if (keepAlpha && kind == AlphaKind::Premultiplied) {
                c = straightColour(c);
            }
            if (!keepAlpha) {
                // Premultiplied colours are already the picture over black; straight
                // ones are put over black here so both read the same without alpha.
                if (kind == AlphaKind::Straight) {
                    // Puts the colour over black: a channel of 200 at alpha 128 becomes 200 * 128
                    // / 255 = 100.
                    c = {static_cast<std::uint8_t>(c.r * c.a / 255),
                         static_cast<std::uint8_t>(c.g * c.a / 255),
                         static_cast<std::uint8_t>(c.b * c.a / 255), 255};
                }
                c.a = 255;
            }
            pixels[x] = packArgb(c);
        }
    }
    std::vector<unsigned char> bytes;
    GrowingBuffer buffer{&bytes};
    SDL_RWops* stream = SDL_AllocRW();
    if (stream == nullptr) {
        error = SDL_GetError();
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = bufferSize;
    stream->seek = bufferSeek;
    stream->read = bufferRead;
    stream->write = bufferWrite;
    stream->close = bufferClose;
    // SDL passes the stream to each callback, and this pointer is how they find the buffer again.
    stream->hidden.unknown.data1 = &buffer;
    int result = 0;
    if (format == ImageFormat::PNG) {
        if (keepAlpha) {
            result = IMG_SavePNG_RW(copy.get(), stream, 1);
        } else {
            SurfacePtr rgb(SDL_ConvertSurfaceFormat(copy.get(), SDL_PIXELFORMAT_RGB24, 0));
            // The savers are told to close the stream themselves (the argument 1). When the RGB
            // conversion fails no saver runs, so the stream is closed here and -1 stands for the
            // failure.
            result = rgb ? IMG_SavePNG_RW(rgb.get(), stream, 1) : (SDL_RWclose(stream), -1);
        }
    } else {
        result = IMG_SaveJPG_RW(copy.get(), stream, 1, kJpegQuality);
    }
    // Checked before the file is opened, so a failed encoding leaves an existing file at that path
    // untouched.
    if (result != 0 || bytes.empty()) {
        error = std::string("cannot encode the picture (") + IMG_GetError() + ")";
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

// Copies row by row because the surface may pad its rows while Image does not. A null surface or a
// failed conversion gives back a default Image.
Image readSurface(SDL_Surface* surface) {
    Image image;
    SurfacePtr copy = convertToArgb(surface);
    if (!copy) {
        return image;
    }
    image.width = copy->w;
    image.height = copy->h;
    image.argb.resize(static_cast<std::size_t>(copy->w) * static_cast<std::size_t>(copy->h));
    for (int y = 0; y < copy->h; ++y) {
        std::copy_n(row(copy.get(), y), copy->w,
                    image.argb.begin() + static_cast<std::ptrdiff_t>(y) * copy->w);
    }
    return image;
}

// Works in place and does nothing for other formats. It must run once per surface: at alpha 128 a
// channel of 64 becomes 128, and a second pass would push it to 255.
void unpremultiply(SDL_Surface* surface) {
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return;
    }
    for (int y = 0; y < surface->h; ++y) {
        std::uint32_t* pixels = row(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            pixels[x] = packArgb(straightColour(unpackArgb(pixels[x])));
        }
    }
}

// The format is checked as well as the position, since row reads each pixel as a 32-bit ARGB
// value.
Color4B surfacePixel(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || x < 0 ||
        y < 0 || x >= surface->w || y >= surface->h) {
        return {0, 0, 0, 0};
    }
    return unpackArgb(row(surface, y)[x]);
}

}  // namespace engine
