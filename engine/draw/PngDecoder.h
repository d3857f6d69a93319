#pragma once

#include <span>
#include <string>

#include "engine/draw/Image.h"

namespace engine {

// Decodes a PNG (any colour type, bit depth and interlacing) to ARGB8888, through libpng
// with the engine's own reader, so a file that ends early is an error rather than a read
// of stale bytes, and libpng's warnings never reach standard error. Gamma and colour
// profiles are ignored, as the content is authored for the screen as stored. On failure
// returns nullptr and says why in `error`.
SurfacePtr decodePng(std::span<const unsigned char> bytes, std::string& error);

}  // namespace engine
