#pragma once

#include "engine/core/Geometry.h"
#include "engine/draw/Image.h"

namespace engine {

// Surfaces the blending functions below can draw onto: ARGB8888, and XRGB8888 (a window's
// pixels), whose unused byte they fill with something meaningless.
bool isDirectTarget(const SDL_Surface* surface);

// Whether every pixel of an ARGB8888 surface is fully opaque; false for other formats.
bool isOpaque(const SDL_Surface* surface);

// A copy of `part` of an ARGB8888 surface at width × height pixels, its colours multiplied
// by `tint` (alpha too). Shrinking averages the covered area, enlarging interpolates;
// both weight colours by alpha, so transparent pixels do not darken the edges.
// `output` chooses whether the copy holds straight or premultiplied colours.
SurfacePtr scaleAndTint(SDL_Surface* source, const SDL_Rect& part, int width, int height,
                        Color4B tint, AlphaKind output = AlphaKind::Straight);

// Blends a premultiplied ARGB8888 picture onto an ARGB8888 surface with its top-left at
// (x, y), clipped to the surface: the same result as SDL's blend mode on straight
// colours (dst = src·a + dst·(1 − a), alpha = a + dstAlpha·(1 − a)), done four pixels at
// a time. A `clip` (in the target's pixels) leaves every pixel outside it alone and gives
// those inside exactly what an unclipped draw would.
void blendPremultiplied(SDL_Surface* target, int x, int y, SDL_Surface* picture,
                        const SDL_Rect* clip = nullptr);

// Adds a premultiplied ARGB8888 picture onto an ARGB8888 surface with its top-left at
// (x, y), clipped to the surface, as SDL's additive mode does on straight colours:
// dst = dst + src·a per colour (saturating), the target's alpha kept.
void addPremultiplied(SDL_Surface* target, int x, int y, SDL_Surface* picture,
                      const SDL_Rect* clip = nullptr);

// Blends a premultiplied ARGB8888 picture through an affine map from picture pixels
// (origin at its top-left corner, y down) to target pixels, sampling bilinearly, so that
// rotated and skewed pictures keep smooth insides and soft edges. Clipped to the target.
void blendTransformed(SDL_Surface* target, SDL_Surface* picture,
                      const AffineTransform& pictureToTarget, const SDL_Rect* clip = nullptr);

}  // namespace engine
