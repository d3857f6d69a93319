#pragma once

#include "engine/draw/Image.h"

namespace engine {

// A copy of `part` of an ARGB8888 surface at width × height pixels, its colours multiplied
// by `tint` (alpha too). Shrinking averages the covered area, enlarging interpolates;
// both weight colours by alpha, so transparent pixels do not darken the edges.
SurfacePtr scaleAndTint(SDL_Surface* source, const SDL_Rect& part, int width, int height,
                        Color4B tint);

}  // namespace engine
