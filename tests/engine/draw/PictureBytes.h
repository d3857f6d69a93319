#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/draw/PictureProbe.h"

// Pictures built byte by byte, so a test can damage exactly one field of a file that is
// otherwise valid.
namespace picturebytes {

using Bytes = std::vector<unsigned char>;

inline void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

inline void put16(Bytes& out, int value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One PNG chunk with a correct CRC.
inline Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out;
    put32(out, static_cast<std::uint32_t>(data.size()));
    const Bytes body = text(type) + data;
    out.insert(out.end(), body.begin(), body.end());
    put32(out, engine::pngCrc(body));
    return out;
}

inline Bytes pngSignature() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
}

inline Bytes ihdr(std::uint32_t width, std::uint32_t height, int depth = 8, int colourType = 6) {
    Bytes data;
    put32(data, width);
    put32(data, height);
    data.push_back(static_cast<unsigned char>(depth));
    data.push_back(static_cast<unsigned char>(colourType));
    data.insert(data.end(), {0, 0, 0});
    return chunk("IHDR", data);
}

// A zlib stream of uncompressed deflate blocks: no compressor needed to make valid data.
inline Bytes storedZlib(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<unsigned char>(n));
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(~n));
        out.push_back(static_cast<unsigned char>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                   raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

// Filtered scanlines (filter 0) of an RGBA picture.
inline Bytes rgbaRows(int width, int height,
                      const std::function<engine::Color4B(int, int)>& colourAt) {
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const engine::Color4B c = colourAt(x, y);
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return raw;
}

inline engine::Color4B gradient(int x, int y) {
    return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 20),
            static_cast<std::uint8_t>(255 - x * 8), static_cast<std::uint8_t>(128 + y * 10)};
}

// A valid 16 x 12 RGBA PNG of `gradient`, its pixels in one IDAT chunk.
inline Bytes smallPng() {
    return pngSignature() + ihdr(16, 12) + chunk("IDAT", storedZlib(rgbaRows(16, 12, gradient))) +
           chunk("IEND", {});
}

// A baseline JPEG's markers up to and including its frame header, then one scan header, a
// few bytes of coded data and the end marker; enough for the structure walk.
inline Bytes jpegSkeleton(int width, int height, int precision = 8) {
    Bytes out = {0xff, 0xd8};
    out.insert(out.end(), {0xff, 0xe0});
    put16(out, 16);
    const Bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), jfif.begin(), jfif.end());
    out.insert(out.end(), {0xff, 0xc0});
    put16(out, 17);
    out.push_back(static_cast<unsigned char>(precision));
    put16(out, height);
    put16(out, width);
    out.push_back(3);
    out.insert(out.end(), {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    out.insert(out.end(), {0xff, 0xda});
    put16(out, 12);
    out.insert(out.end(), {3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0});
    out.insert(out.end(), {0x12, 0x34, 0xff, 0x00, 0x56, 0xff, 0xd9});
    return out;
}

}  // namespace picturebytes
