#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine {

// The picture formats the game ships. Nothing else is ever handed to a decoder.
enum class PictureKind { PNG, JPEG };

// Decoded pictures stay within these, so a header claiming a huge size is refused before
// any pixel memory is asked for. The largest shipped picture is under a million pixels;
// the budget (64 MB as ARGB) leaves room for a 4096 x 4096 sheet.
constexpr int kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = std::int64_t{4096} * 4096;
// A PNG is split into chunks and a progressive JPEG into scans; far more of either than a
// real picture has only serves to make decoding slow.
constexpr int kMaxPngChunks = 65536;
constexpr int kMaxJpegSegments = 4096;
constexpr int kMaxJpegScans = 100;

struct PictureHeader {
    PictureKind kind = PictureKind::PNG;
    int width = 0;
    int height = 0;
};

// Reads the signature and walks the file's structure (PNG chunks with their CRCs, JPEG
// markers) on the bytes in memory, without decoding any pixel. Returns the format and
// size of a picture that is safe to decode; otherwise nullopt and a short reason in
// `error`.
std::optional<PictureHeader> probePicture(std::span<const unsigned char> bytes, std::string& error);

// The CRC-32 PNG chunks carry (ISO 3309), over the chunk's type and data.
std::uint32_t pngCrc(std::span<const unsigned char> bytes);

}  // namespace engine
