/*
 * Scales and tints ARGB8888 pictures and composites them onto 32-bit targets in software.
 * scaleAndTint resamples in two passes, across and then down, and can return premultiplied
 * colours, the form the blending functions need. Pictures placed at whole pixels go row by row
 * through forEachClippedRow to blendRow or addRow; blendTransformed instead walks the target's
 * pixels and samples the picture through the inverse transform. blendRow and sampleAndBlend have
 * SSE2 and plain versions, built on the same rounding division by 255. Nothing is kept between
 * calls, and a draw with an unsupported surface format does nothing.
 */
#include "engine/draw/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

struct Tap {
    int index;
    float weight;
};

// For each output position along one axis, the source positions it draws from.
struct AxisFilter {
    // Output d uses taps first[d] up to but not including first[d + 1]; the extra last entry
    // closes the range of the last output.
    std::vector<int> first;  // into taps, one more entry than outputs
    std::vector<Tap> taps;
};

// Builds the weights for one axis, which add up to 1 for each output, give or take rounding.
// Enlarging mixes the two nearest source pixels; shrinking averages the source pixels an output
// covers, each by the share covered.
AxisFilter makeFilter(int sourceLength, int outputLength) {
    AxisFilter filter;
    filter.first.reserve(static_cast<std::size_t>(outputLength) + 1);
    const double factor = static_cast<double>(outputLength) / sourceLength;
    for (int d = 0; d < outputLength; ++d) {
        filter.first.push_back(static_cast<int>(filter.taps.size()));
        if (factor >= 1.0) {
            // Pixel centres sit at half positions. Going from 2 to 4, output 1 has centre 0.25, so
            // source 0 weighs 0.75 and source 1 weighs 0.25; output 0 has centre -0.25, and
            // clamping sends both taps to source 0.
            const double centre = (d + 0.5) / factor - 0.5;
            const int i0 = static_cast<int>(std::floor(centre));
            const float t = static_cast<float>(centre - i0);
            filter.taps.push_back({std::clamp(i0, 0, sourceLength - 1), 1.0f - t});
            filter.taps.push_back({std::clamp(i0 + 1, 0, sourceLength - 1), t});
            continue;
        }
        const double from = d / factor;
        const double to = (d + 1) / factor;
        // Rounding can lift the upper end just past the source, so it is capped at the last pixel.
        const int last = std::min(sourceLength, static_cast<int>(std::ceil(to)));
        for (int i = static_cast<int>(std::floor(from)); i < last; ++i) {
            // Going from 3 to 2, output 0 spans 0 to 1.5: source 0 is covered by 1 and source 1 by
            // 0.5, which the factor 2/3 turns into weights 2/3 and 1/3.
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
    // Adding a half makes the cast round to nearest: 50.2 becomes 50 and 50.6 becomes 51. Clamping
    // comes first because converting an out-of-range float is undefined.
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

}  // namespace

// RGB888 has the same 32-bit layout as ARGB8888 with an unused top byte, so both take the same
// pixel writes.
bool isDirectTarget(const SDL_Surface* surface) {
    return surface != nullptr && (surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                  surface->format->format == SDL_PIXELFORMAT_RGB888);
}

// False can also mean not examined: a null surface or another format, RGB888 included, is turned
// down without a look at its pixels.
bool isOpaque(const SDL_Surface* surface) {
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(surface->pixels) +
            static_cast<std::ptrdiff_t>(y) * surface->pitch);
        if (!std::all_of(row, row + surface->w,
                         [](std::uint32_t pixel) { return (pixel >> 24) == 0xff; })) {
            return false;
        }
    }
    return true;
}

SurfacePtr scaleAndTint(SDL_Surface* source, const SDL_Rect& part, int width, int height,
                        Color4B tint, AlphaKind output) {
    if (source == nullptr || source->format->format != SDL_PIXELFORMAT_ARGB8888 || part.w < 1 ||
        part.h < 1 || part.x < 0 || part.y < 0 || part.x + part.w > source->w ||
        part.y + part.h > source->h) {
        return nullptr;
    }
    SurfacePtr out = createSurface(width, height);
    if (!out) {
        return nullptr;
    }
    const float tr = tint.r / 255.0f, tg = tint.g / 255.0f, tb = tint.b / 255.0f,
                ta = tint.a / 255.0f;
    if (part.w == width && part.h == height) {
        // At its own size every pixel is its own only sample (the filters' second tap
        // weighs 0), so the passes below reduce to this, to the last bit, without their
        // buffer of floats (four times the picture's size).
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* in = sourceRow(source, part.y + y) + part.x;
            auto* dst =
                reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(out->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * out->pitch);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = in[x];
                if ((p >> 24) == 0u) {
                    dst[x] = 0;
                    continue;
                }
                // Alpha 128 under a tint alpha of 128 gives 64.25, stored as 64; an untinted red
                // of 200 then becomes 200 * 64 / 255, stored as 50, when the output is
                // premultiplied.
                const std::uint8_t alpha = toByte(static_cast<float>(p >> 24) * ta);
                const float keep = output == AlphaKind::Premultiplied ? alpha / 255.0f : 1.0f;
                dst[x] = packArgb({toByte(static_cast<float>((p >> 16) & 0xff) * tr * keep),
                                   toByte(static_cast<float>((p >> 8) & 0xff) * tg * keep),
                                   toByte(static_cast<float>(p & 0xff) * tb * keep), alpha});
            }
        }
        return out;
    }
    const AxisFilter across = makeFilter(part.w, width);
    const AxisFilter down = makeFilter(part.h, height);

    // Horizontal pass into premultiplied floats, one row per source row.
    std::vector<float> rows(static_cast<std::size_t>(width) * part.h * 4);
    for (int y = 0; y < part.h; ++y) {
        // Tap indices count from the part's left edge and stay within its width, so neighbouring
        // pictures in the same sheet never bleed in.
        const std::uint32_t* in = sourceRow(source, part.y + y) + part.x;
        float* dst = &rows[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = across.first[x]; k < across.first[x + 1]; ++k) {
                const std::uint32_t p = in[across.taps[k].index];
                // Weighting colour by alpha keeps the hidden colour of transparent pixels out.
                // Opaque red next to a transparent pixel, half each, sums to 255 * 127.5 red and
                // 127.5 alpha, and the division after the second pass gives full red at half
                // alpha.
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
            const std::uint8_t alpha = toByte(a * ta);
            // Premultiplied by the alpha as stored, so that an opaque pixel stays exact.
            const float keep = output == AlphaKind::Premultiplied ? alpha / 255.0f : 1.0f;
            dst[x] = packArgb({toByte(r / a * tr * keep), toByte(g / a * tg * keep),
                               toByte(b / a * tb * keep), alpha});
        }
    }
    return out;
}

namespace {

// dst·(255 − a)/255 + src on each 8-bit channel of one pixel, rounded.
inline std::uint32_t blendPixel(std::uint32_t src, std::uint32_t dst) {
    // Two channels share each word below, 16 bits apiece. The largest value, 255 * 255 + 128 plus
    // its own high byte, is 65407, so nothing carries into the neighbour.
    const std::uint32_t keep = 255u - (src >> 24);
    std::uint32_t rb = (dst & 0x00FF00FFu) * keep + 0x00800080u;
    std::uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
    // Adding the high byte back before the shift divides by 255 with rounding. Channel 200 with
    // keep 127 gives 25528, plus 99 is 25627, shifted 100; the exact value is 99.6.
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    // The plain addition relies on premultiplied input. With no colour above its alpha a, a
    // channel is at most a + (255 - a), so it cannot spill into the next one.
    return src + (rb | ag);
}

void blendRow(const std::uint32_t* src, std::uint32_t* dst, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const int opaque =
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask));
        // The mask has one bit per byte, so 0xFFFF means all four pixels are opaque and can be
        // copied without reading the target.
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xFFFF) {
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        auto blendHalf = [&](__m128i s16, __m128i d16) {
            // Each half holds two pixels in 16-bit lanes. The shuffles copy lane 3, the alpha,
            // over its pixel's four lanes so that every channel is scaled by the same amount.
            __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
            // The arithmetic matches blendPixel. Products with the half added reach 65153, which
            // fits only as unsigned, so the shifts must be the logical kind.
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a)), half);
            t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            return _mm_add_epi16(s16, t);
        };
        const __m128i low = blendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = blendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
#endif
    // Takes the pixels left over after the groups of four, or the whole row without SSE2: for a
    // count of 10, SSE2 leaves pixels 8 and 9.
    for (; i < count; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t alpha = s >> 24;
        if (alpha == 255u) {
            dst[i] = s;
        } else if (alpha != 0u) {
            dst[i] = blendPixel(s, dst[i]);
        }
    }
}

}  // namespace

namespace {

// The part of the target a draw may touch.
SDL_Rect clipArea(const SDL_Surface* target, const SDL_Rect* clip) {
    const SDL_Rect whole{0, 0, target->w, target->h};
    SDL_Rect area = whole;
    // A clip that misses the target must give an empty area rather than whatever the intersection
    // left behind.
    if (clip != nullptr && SDL_IntersectRect(&whole, clip, &area) == SDL_FALSE) {
        area = {0, 0, 0, 0};
    }
    return area;
}

// Calls rowFn(src, dst, count) for every row of `picture` placed with its top-left at
// (x, y) on `target`, clipped to the target and to `clip`; both must be ARGB8888.
template <class RowFn>
void forEachClippedRow(SDL_Surface* target, int x, int y, SDL_Surface* picture,
                       const SDL_Rect* clip, RowFn&& rowFn) {
    if (!isDirectTarget(target) || picture == nullptr ||
        picture->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return;
    }
    const SDL_Rect area = clipArea(target, clip);
    // A picture 10 wide at x = -3 on a target 100 wide gives x0 = 0 and x1 = 7, so seven pixels
    // are drawn starting at picture column 3.
    const int x0 = std::max(area.x, x);
    const int y0 = std::max(area.y, y);
    const int x1 = std::min(area.x + area.w, x + picture->w);
    const int y1 = std::min(area.y + area.h, y + picture->h);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    for (int row = y0; row < y1; ++row) {
        const std::uint32_t* src = sourceRow(picture, row - y) + (x0 - x);
        auto* dst =
            reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(target->pixels) +
                                             static_cast<std::ptrdiff_t>(row) * target->pitch) +
            x0;
        rowFn(src, dst, x1 - x0);
    }
}

void addRow(const std::uint32_t* src, std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t d = dst[i];
        auto add = [&](int shift) {
            const std::uint32_t sum = ((s >> shift) & 0xFFu) + ((d >> shift) & 0xFFu);
            return std::min<std::uint32_t>(sum, 255u) << shift;
        };
        // The target keeps its alpha and the source's is not used, as premultiplied colours
        // already carry it. Channels stop at 255: 200 + 100 gives 255.
        dst[i] = (d & 0xFF000000u) | add(16) | add(8) | add(0);
    }
}

}  // namespace

void blendPremultiplied(SDL_Surface* target, int x, int y, SDL_Surface* picture,
                        const SDL_Rect* clip) {
    forEachClippedRow(target, x, y, picture, clip, blendRow);
}

void addPremultiplied(SDL_Surface* target, int x, int y, SDL_Surface* picture,
                      const SDL_Rect* clip) {
    forEachClippedRow(target, x, y, picture, clip, addRow);
}

namespace {

// p + (q − p)·f/256 on every channel, f in 0..256 (the sampler without SSE2).
[[maybe_unused]] inline std::uint32_t lerpPixel(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
    // The two weights add up to 256, so a lane reaches at most 255 * 256 = 65280 and stays in its
    // 16 bits. For 100 and 200 with f = 64 the result is (19200 + 12800) / 256 = 125.
    const std::uint32_t keep = 256u - f;
    const std::uint32_t rb = ((p & 0x00FF00FFu) * keep + (q & 0x00FF00FFu) * f) >> 8;
    const std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * keep + ((q >> 8) & 0x00FF00FFu) * f;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// The bilinear sample of four premultiplied texels (fx, fy in 0..255 of the way to the
// right and lower ones) blended over dst.
inline std::uint32_t sampleAndBlend(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01,
                                    std::uint32_t t11, std::uint32_t fx, std::uint32_t fy,
                                    std::uint32_t dst) {
#if defined(__SSE2__)
    // All channels are weighted and cut alike, so texels with no colour above their alpha give a
    // sample with none either, and the final addition stays within 255.
    const __m128i zero = _mm_setzero_si128();
    // Both columns at once: lanes 0..3 the left texels, 4..7 the right ones.
    const __m128i upper =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t00)) |
                              _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(t10)), 4),
                          zero);
    const __m128i lower =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t01)) |
                              _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(t11)), 4),
                          zero);
    const __m128i down = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i stay = _mm_set1_epi16(static_cast<short>(256 - fy));
    __m128i column = _mm_add_epi16(_mm_mullo_epi16(upper, stay), _mm_mullo_epi16(lower, down));
    column = _mm_srli_epi16(column, 8);
    const __m128i across = _mm_set_epi16(
        static_cast<short>(fx), static_cast<short>(fx), static_cast<short>(fx),
        static_cast<short>(fx), static_cast<short>(256 - fx), static_cast<short>(256 - fx),
        static_cast<short>(256 - fx), static_cast<short>(256 - fx));
    __m128i sample = _mm_mullo_epi16(column, across);
    // The left texels' products lie in the low lanes and the right ones' in the high lanes;
    // shifting down by 8 bytes lines them up for the sum. Only the low four lanes count from here
    // on.
    sample = _mm_srli_epi16(_mm_add_epi16(sample, _mm_srli_si128(sample, 8)), 8);
    // Over dst: sample + dst·(255 − a)/255.
    __m128i alpha = _mm_shufflelo_epi16(sample, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i under = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst)), zero);
    __m128i kept = _mm_add_epi16(_mm_mullo_epi16(under, _mm_sub_epi16(_mm_set1_epi16(255), alpha)),
                                 _mm_set1_epi16(128));
    kept = _mm_srli_epi16(_mm_add_epi16(kept, _mm_srli_epi16(kept, 8)), 8);
    const __m128i out = _mm_add_epi16(sample, kept);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
#else
    const std::uint32_t sample = lerpPixel(lerpPixel(t00, t10, fx), lerpPixel(t01, t11, fx), fy);
    const std::uint32_t alpha = sample >> 24;
    if (alpha == 255u) {
        return sample;
    }
    return alpha == 0u ? dst : blendPixel(sample, dst);
#endif
}

// A pixel coordinate cut to [lo, hi] before it becomes an int: an enormous picture's
// edges lie beyond what an int holds.
int pixelWithin(double value, int lo, int hi) {
    // Needs lo <= hi. With bounds 0 and 100, 3e12 gives 100 and -5 gives 0.
    return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

// The open interval of t where lo < a + b·t < hi, intersected with [from, to).
void narrow(double a, double b, double lo, double hi, double& from, double& to) {
    if (std::abs(b) < 1e-12) {
        if (a <= lo || a >= hi) {
            to = from;
        }
        return;
    }
    double t0 = (lo - a) / b;
    double t1 = (hi - a) / b;
    // A negative slope meets hi first. With a = -3, b = 0.5, lo = -0.5 and hi = 10.5 the bounds
    // are 5 and 27, which cut [0, 20) to [5, 20). Bounds that do not overlap leave from at or past
    // to.
    if (t0 > t1) {
        std::swap(t0, t1);
    }
    from = std::max(from, t0);
    to = std::min(to, t1);
}

}  // namespace

void blendTransformed(SDL_Surface* target, SDL_Surface* picture,
                      const AffineTransform& pictureToTarget, const SDL_Rect* clip) {
    if (!isDirectTarget(target) || picture == nullptr ||
        picture->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return;
    }
    const AffineTransform& m = pictureToTarget;
    // The determinant must not be near zero, or the transform has no usable inverse.
    if (std::abs(m.a * m.d - m.b * m.c) < 1e-9f) {
        return;  // squashed to a line: nothing to see
    }
    const AffineTransform inverse = m.inverse();
    const int w = picture->w;
    const int h = picture->h;
    // Half a pixel beyond the picture's edge still gets some of it (the soft edge).
    const Rect reach = m.applyToRect(
        Rect(-0.5f, -0.5f, static_cast<float>(w) + 1.0f, static_cast<float>(h) + 1.0f));
    if (!std::isfinite(reach.minX()) || !std::isfinite(reach.maxY())) {
        return;
    }
    const SDL_Rect area = clipArea(target, clip);
    const int y0 = pixelWithin(std::floor(reach.minY()), area.y, area.y + area.h);
    const int y1 = pixelWithin(std::ceil(reach.maxY()), area.y, area.y + area.h);
    // Columns are bounded by the target and not the clip, so the pixel where a row's stepping
    // begins, and its rounding, do not change with the clip.
    const int xMin = pixelWithin(std::floor(reach.minX()), 0, target->w);
    const int xMax = pixelWithin(std::ceil(reach.maxX()), 0, target->w);
    auto texel = [&](int x, int y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return 0u;
        }
        return sourceRow(picture, y)[x];
    };
    const auto* pixels = static_cast<const unsigned char*>(picture->pixels);
    const int pitch = picture->pitch;
    // Steps along a row in 32.32 fixed point: fine enough for any magnification a
    // picture of at most 16384 pixels can be drawn at.
    constexpr double kOne = 4294967296.0;
    const auto du = static_cast<std::int64_t>(std::llround(inverse.a * kOne));
    const auto dv = static_cast<std::int64_t>(std::llround(inverse.b * kOne));
    for (int py = y0; py < y1; ++py) {
        // Along the row the picture coordinates (of pixel centres) move linearly.
        const double cy = py + 0.5;
        const double u0 = inverse.a * 0.5 + inverse.c * cy + inverse.tx;
        const double v0 = inverse.b * 0.5 + inverse.d * cy + inverse.ty;
        double from = xMin;
        double to = xMax;
        // A sample touches the picture only while its coordinate is above -0.5 and below w + 0.5,
        // less than one texel from the nearest centre.
        narrow(u0, inverse.a, -0.5, w + 0.5, from, to);
        narrow(v0, inverse.b, -0.5, h + 0.5, from, to);
        // Rounded outwards; a pixel taken in too many is rejected by the tests in the loop.
        const int first = pixelWithin(std::floor(from), xMin, xMax);
        const int last = pixelWithin(std::ceil(to), xMin, xMax);
        if (first >= last) {
            continue;
        }
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(target->pixels) +
                                             static_cast<std::ptrdiff_t>(py) * target->pitch);
        // Sample positions relative to texel centres, offset by one texel so that they
        // stay positive near the left and top edges.
        std::int64_t u = std::llround((u0 + inverse.a * first - 0.5 + 1.0) * kOne);
        std::int64_t v = std::llround((v0 + inverse.b * first - 0.5 + 1.0) * kOne);
        // A clip starts the row later by whole steps, so each pixel gets the very position
        // an unclipped draw gives it.
        int start = first;
        if (start < area.x) {
            const auto skipped = static_cast<std::int64_t>(area.x - start);
            u += skipped * du;
            v += skipped * dv;
            start = area.x;
        }
        const int end = std::min(last, area.x + area.w);
        for (int px = start; px < end; ++px, u += du, v += dv) {
            // At or below 0 the sample is a full texel or more outside. Past this test i and j are
            // at least -1.
            if (u <= 0 || v <= 0) {
                continue;
            }
            // The texel index is the whole part less the one-texel offset, and the weight is the
            // top 8 bits of the fraction. Picture coordinate 0.75 is held as 1.25, giving i = 0
            // and fx = 64: a quarter of the way from texel 0 to texel 1.
            const int i = static_cast<int>(u >> 32) - 1;
            const int j = static_cast<int>(v >> 32) - 1;
            if (i >= w || j >= h) {
                continue;
            }
            const auto fx = static_cast<std::uint32_t>((u >> 24) & 0xFF);
            const auto fy = static_cast<std::uint32_t>((v >> 24) & 0xFF);
            std::uint32_t t00, t10, t01, t11;
            if (i >= 0 && j >= 0 && i + 1 < w && j + 1 < h) {
                const auto* top = reinterpret_cast<const std::uint32_t*>(pixels + j * pitch) + i;
                const auto* below =
                    reinterpret_cast<const std::uint32_t*>(pixels + (j + 1) * pitch) + i;
                t00 = top[0];
                t10 = top[1];
                t01 = below[0];
                t11 = below[1];
            } else {
                t00 = texel(i, j);
                t10 = texel(i + 1, j);
                t01 = texel(i, j + 1);
                t11 = texel(i + 1, j + 1);
            }
            row[px] = sampleAndBlend(t00, t10, t01, t11, fx, fy, row[px]);
        }
    }
}

}  // namespace engine
