#include "engine/draw/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

struct Tap {
    int index;
    float weight;
};

// For each output position along one axis, the source positions it draws from.
struct AxisFilter {
    std::vector<int> first;  // into taps, one more entry than outputs
    std::vector<Tap> taps;
};

AxisFilter makeFilter(int sourceLength, int outputLength) {
    AxisFilter filter;
    filter.first.reserve(static_cast<std::size_t>(outputLength) + 1);
    const double factor = static_cast<double>(outputLength) / sourceLength;
    for (int d = 0; d < outputLength; ++d) {
        filter.first.push_back(static_cast<int>(filter.taps.size()));
        if (factor >= 1.0) {
            const double centre = (d + 0.5) / factor - 0.5;
            const int i0 = static_cast<int>(std::floor(centre));
            const float t = static_cast<float>(centre - i0);
            filter.taps.push_back({std::clamp(i0, 0, sourceLength - 1), 1.0f - t});
            filter.taps.push_back({std::clamp(i0 + 1, 0, sourceLength - 1), t});
            continue;
        }
        const double from = d / factor;
        const double to = (d + 1) / factor;
        const int last = std::min(sourceLength, static_cast<int>(std::ceil(to)));
        for (int i = static_cast<int>(std::floor(from)); i < last; ++i) {
            const double cover = std::min<double>(i + 1, to) - std::max<double>(i, from);
            if (cover > 0.0) {
                filter.taps.push_back({i, static_cast<float>(cover * factor)});
            }
        }
    }
    filter.first.push_back(static_cast<int>(filter.taps.size()));
    return filter;
}

const std::uint32_t* sourceRow(SDL_Surface* surface, int y) {
    return reinterpret_cast<const std::uint32_t*>(
        static_cast<const unsigned char*>(surface->pixels) +
        static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

}  // namespace

SurfacePtr scaleAndTint(SDL_Surface* source, const SDL_Rect& part, int width, int height,
                        Color4B tint) {
    if (source == nullptr || source->format->format != SDL_PIXELFORMAT_ARGB8888 || part.w < 1 ||
        part.h < 1 || part.x < 0 || part.y < 0 || part.x + part.w > source->w ||
        part.y + part.h > source->h) {
        return nullptr;
    }
    SurfacePtr out = createSurface(width, height);
    if (!out) {
        return nullptr;
    }
    const AxisFilter across = makeFilter(part.w, width);
    const AxisFilter down = makeFilter(part.h, height);

    // Horizontal pass into premultiplied floats, one row per source row.
    std::vector<float> rows(static_cast<std::size_t>(width) * part.h * 4);
    for (int y = 0; y < part.h; ++y) {
        const std::uint32_t* in = sourceRow(source, part.y + y) + part.x;
        float* dst = &rows[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = across.first[x]; k < across.first[x + 1]; ++k) {
                const std::uint32_t p = in[across.taps[k].index];
                const float alpha = static_cast<float>(p >> 24) * across.taps[k].weight;
                r += static_cast<float>((p >> 16) & 0xff) * alpha;
                g += static_cast<float>((p >> 8) & 0xff) * alpha;
                b += static_cast<float>(p & 0xff) * alpha;
                a += alpha;
            }
            dst[x * 4 + 0] = r;
            dst[x * 4 + 1] = g;
            dst[x * 4 + 2] = b;
            dst[x * 4 + 3] = a;
        }
    }

    // Vertical pass, then back to straight colours with the tint applied.
    const float tr = tint.r / 255.0f, tg = tint.g / 255.0f, tb = tint.b / 255.0f,
                ta = tint.a / 255.0f;
    for (int y = 0; y < height; ++y) {
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(out->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * out->pitch);
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = down.first[y]; k < down.first[y + 1]; ++k) {
                const float* p =
                    &rows[(static_cast<std::size_t>(down.taps[k].index) * width + x) * 4];
                const float w = down.taps[k].weight;
                r += p[0] * w;
                g += p[1] * w;
                b += p[2] * w;
                a += p[3] * w;
            }
            if (a <= 0.0f) {
                dst[x] = 0;
                continue;
            }
            dst[x] = packArgb(
                {toByte(r / a * tr), toByte(g / a * tg), toByte(b / a * tb), toByte(a * ta)});
        }
    }
    return out;
}

}  // namespace engine
