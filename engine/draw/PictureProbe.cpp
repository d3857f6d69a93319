/*
 * Checks a PNG or JPEG in memory and reads its size without decoding any pixels. probePicture()
 * picks the format by its first bytes, then probePng() or probeJpeg() walks the chunks or segments
 * up to the end marker. Both compare lengths with the bytes left before reading, and limit the
 * number of parts and the picture size. The first problem found ends the walk with a message in
 * error and an empty result; on success error is left untouched.
 */
#include "engine/draw/PictureProbe.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kPngChunkOverhead = 12;  // length, type and CRC
constexpr std::uint32_t kPngMaxLength = 0x7fffffffu;

// Each entry is the CRC remainder of one byte value after eight single-bit steps, lowest bit
// first, so pngCrc() needs one lookup per byte. Value 128 shifts down to 1 in seven steps, and the
// eighth turns it into 0xedb88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// Widened before shifting, because a byte of 128 or more shifted by 24 would not fit a signed int.
// The caller makes sure four bytes are there.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

int be16(const unsigned char* p) {
    return (p[0] << 8) | p[1];
}

// Takes 64-bit values so that a PNG's unsigned 32-bit sides arrive unchanged. The sides are
// checked before the product is formed, which keeps the multiplication small.
bool sizeAllowed(std::int64_t width, std::int64_t height, std::string& error) {
    if (width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        width * height <= kMaxPicturePixels) {
        return true;
    }
    error = "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; pictures are at most " + std::to_string(kMaxPictureSide) + " a side and " +
            std::to_string(kMaxPicturePixels) + " pixels in all";
    return false;
}

// Palette pictures (type 3) have no 16-bit form, and the types with several channels start at 8
// bits.
bool validPngDepth(int colourType, int depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Expects the signature to have been matched already, so at least 8 bytes exist and pos starts
// within the data.
std::optional<PictureHeader> probePng(std::span<const unsigned char> bytes, std::string& error) {
    PictureHeader header{PictureKind::PNG, 0, 0};
    const unsigned char* data = bytes.data();
    std::size_t pos = kPngSignature.size();
    int colourType = 0;
    bool sawHeader = false;
    bool sawPalette = false;
    bool sawData = false;
    bool dataEnded = false;
    for (int chunks = 1;; ++chunks) {
        if (chunks > kMaxPngChunks) {
            error = "PNG with more than " + std::to_string(kMaxPngChunks) + " chunks";
            return std::nullopt;
        }
        // pos does not pass the end, so this subtraction cannot wrap. Once it holds, the length,
        // type and CRC fields fit.
        if (bytes.size() - pos < kPngChunkOverhead) {
            error = "the PNG file ends inside a chunk (truncated at byte " +
                    std::to_string(bytes.size()) + ")";
            return std::nullopt;
        }
        const std::uint32_t length = be32(data + pos);
        // Compares with what is left instead of adding to pos, which avoids overflow. In a
        // 100-byte file a chunk at byte 33 may hold at most 100 - 33 - 12 = 55 bytes.
        if (length > kPngMaxLength || length > bytes.size() - pos - kPngChunkOverhead) {
            error = "PNG chunk at byte " + std::to_string(pos) +
                    " runs past the end of the file (" + std::to_string(length) +
                    " bytes long; truncated or damaged)";
            return std::nullopt;
        }
        const unsigned char* type = data + pos + 4;
        if (!std::all_of(type, type + 4, isLetter)) {
            error = "PNG chunk at byte " + std::to_string(pos) + " has no valid name (damaged)";
            return std::nullopt;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const std::uint32_t stored = be32(type + 4 + length);
        // The checksum covers the type and the body but not the length field, hence length + 4
        // bytes from type.
        if (pngCrc({type, std::size_t{length} + 4}) != stored) {
            error = "PNG chunk " + name + " at byte " + std::to_string(pos) +
                    " fails its checksum (damaged)";
            return std::nullopt;
        }
        const unsigned char* body = type + 4;
        // Moved on before the chunk is judged, so each continue below lands on the next chunk;
        // body still points into this one.
        pos += kPngChunkOverhead + length;
        if (!sawHeader) {
            // The exact length of 13 is also what makes reading up to body[12] valid.
            if (name != "IHDR" || length != 13) {
                error = "the PNG does not start with a valid IHDR header";
                return std::nullopt;
            }
            const std::uint32_t width = be32(body);
            const std::uint32_t height = be32(body + 4);
            const int depth = body[8];
            colourType = body[9];
            if (!validPngDepth(colourType, depth) || body[10] != 0 || body[11] != 0 ||
                body[12] > 1) {
                error = "the PNG header has an invalid bit depth (" + std::to_string(depth) +
                        "), colour type (" + std::to_string(colourType) +
                        "), compression, filter or interlace";
                return std::nullopt;
            }
            // Must pass before the casts to int below, which a side above the int range would not
            // survive.
            if (!sizeAllowed(width, height, error)) {
                return std::nullopt;
            }
            header.width = static_cast<int>(width);
            header.height = static_cast<int>(height);
            sawHeader = true;
            continue;
        }
        if (name == "IDAT") {
            if (dataEnded) {
                error = "the PNG's IDAT chunks are not together (damaged)";
                return std::nullopt;
            }
            sawData = true;
            continue;
        }
        // Any other chunk after image data closes the run, so IDAT, tEXt, IDAT is refused at the
        // second IDAT.
        dataEnded = sawData;
        if (name == "IEND") {
            break;
        }
        if (name == "PLTE") {
            // A palette may appear once and has to come before the image data.
            if (sawData || sawPalette) {
                error = "the PNG has a misplaced PLTE chunk (damaged)";
                return std::nullopt;
            }
            sawPalette = true;
        } else if (name == "IHDR" || (type[0] & 0x20) == 0) {
            // An uppercase first letter marks a chunk a decoder must understand.
            error = "the PNG has an unexpected critical chunk " + name;
            return std::nullopt;
        }
    }
    if (!sawData) {
        error = "the PNG has no image data (no IDAT chunk)";
        return std::nullopt;
    }
    // Can be decided only after the walk, when it is known whether a PLTE came. The other colour
    // types may carry one or not.
    if (colourType == 3 && !sawPalette) {
        error = "the PNG is a palette picture without a palette";
        return std::nullopt;
    }
    return header;
}

bool isFrameMarker(int marker) {
    // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool isRestartMarker(int marker) {
    return marker >= 0xd0 && marker <= 0xd7;
}

std::optional<PictureHeader> probeJpeg(std::span<const unsigned char> bytes, std::string& error) {
    PictureHeader header{PictureKind::JPEG, 0, 0};
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    const std::string truncated = "the JPEG file ends before its end marker (truncated)";
    // Starts behind the two-byte start marker; the 0xff that probePicture() also checked is the
    // first byte read here.
    std::size_t pos = 2;
    int scans = 0;
    bool sawFrame = false;
    for (int segments = 1;; ++segments) {
        if (segments > kMaxJpegSegments) {
            error = "JPEG with more than " + std::to_string(kMaxJpegSegments) + " segments";
            return std::nullopt;
        }
        if (pos >= size) {
            error = truncated;
            return std::nullopt;
        }
        if (data[pos] != 0xff) {
            error = "the JPEG has no marker at byte " + std::to_string(pos) + " (damaged)";
            return std::nullopt;
        }
        // A marker may be preceded by any number of 0xff fill bytes, so all of them are passed to
        // reach its code.
        while (pos < size && data[pos] == 0xff) {
            ++pos;
        }
        if (pos >= size) {
            error = truncated;
            return std::nullopt;
        }
        const int marker = data[pos++];
        if (marker == 0xd9) {
            break;
        }
        // These markers stand alone. Reading a length after them would take unrelated bytes for
        // one.
        if (marker == 0x01 || isRestartMarker(marker)) {
            continue;
        }
        if (marker == 0x00 || marker == 0xd8) {
            error =
                "the JPEG has a misplaced marker at byte " + std::to_string(pos - 1) + " (damaged)";
            return std::nullopt;
        }
        if (size - pos < 2) {
            error = truncated;
            return std::nullopt;
        }
        const int length = be16(data + pos);
        // The length counts its own two bytes, so 2 means an empty body and anything smaller is
        // impossible.
        if (length < 2 || static_cast<std::size_t>(length) > size - pos) {
            error = truncated;
            return std::nullopt;
        }
        const unsigned char* body = data + pos + 2;
        const int bodyLength = length - 2;
        pos += static_cast<std::size_t>(length);
        if (isFrameMarker(marker)) {
            if (sawFrame) {
                error = "the JPEG has two frame headers (damaged)";
                return std::nullopt;
            }
            // The component count is read only when the body reaches it. Each component takes 3
            // bytes: a length of 17 leaves 15, which is 6 + 3 * 3 for three components.
            const int components = bodyLength >= 6 ? body[5] : 0;
            if (bodyLength < 6 || components < 1 || components > 4 ||
                bodyLength != 6 + 3 * components) {
                error = "the JPEG frame header is malformed";
                return std::nullopt;
            }
            // Height is stored before width. A height of zero is refused here like any other size
            // below 1.
            if (!sizeAllowed(be16(body + 3), be16(body + 1), error)) {
                return std::nullopt;
            }
            header.width = be16(body + 3);
            header.height = be16(body + 1);
            sawFrame = true;
        } else if (marker == 0xda) {
            if (!sawFrame) {
                error = "the JPEG has image data before its frame header (damaged)";
                return std::nullopt;
            }
            if (++scans > kMaxJpegScans) {
                error = "JPEG with more than " + std::to_string(kMaxJpegScans) + " scans";
                return std::nullopt;
            }
            // The coded data runs to the next marker that is not a stuffed zero, a
            // restart or a fill byte.
            while (pos + 1 < size && !(data[pos] == 0xff && data[pos + 1] != 0x00 &&
                                       data[pos + 1] != 0xff && !isRestartMarker(data[pos + 1]))) {
                // In the bytes ff ff d9 the first ff is passed as fill and the loop stops at the
                // second, where the next turn expects its marker.
                ++pos;
            }
            // Even the end marker needs two bytes, so reaching the last byte means the file stops
            // early.
            if (pos + 1 >= size) {
                error = truncated;
                return std::nullopt;
            }
        }
    }
    // A counted scan implies a frame header was seen, so width and height are set once this
    // passes.
    if (scans == 0) {
        error = "the JPEG has no image data";
        return std::nullopt;
    }
    return header;
}

}  // namespace

// Starts from all ones and inverts the result, as PNG stores it; the four bytes "IEND" give
// 0xae426082 and an empty span gives 0.
std::uint32_t pngCrc(std::span<const unsigned char> bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char byte : bytes) {
        c = kCrcTable[(c ^ byte) & 0xffu] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

std::optional<PictureHeader> probePicture(std::span<const unsigned char> bytes,
                                          std::string& error) {
    if (bytes.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    // The size test comes first, since std::equal would otherwise read past the end of a shorter
    // file.
    if (bytes.size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        return probePng(bytes, error);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        return probeJpeg(bytes, error);
    }
    error = "not a PNG or JPEG picture (unknown signature)";
    return std::nullopt;
}

}  // namespace engine
