// Any bytes as a picture file: the probe and the decoders must refuse or decode them in
// bounded time and memory. A picture that loads keeps within the size budget and is the
// size its header claimed; the PNG decoder on its own (without the probe in front) must
// also stop cleanly wherever the bytes end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Ref.h"
#include "engine/draw/PictureProbe.h"
#include "engine/draw/PngDecoder.h"
#include "engine/draw/Texture.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    const std::span<const unsigned char> bytes(data, size);
    std::string probeError;
    const auto header = engine::probePicture(bytes, probeError);
    require(header.has_value() == probeError.empty());

    engine::RefPtr<engine::Texture> texture(
        engine::Texture::createWithImageData(data, size, "fuzz-picture"));
    if (texture) {
        require(header.has_value());
        require(texture->getPixelsWide() == header->width);
        require(texture->getPixelsHigh() == header->height);
        require(std::int64_t{texture->getPixelsWide()} * texture->getPixelsHigh() <=
                engine::kMaxPicturePixels);
    }

    std::string pngError;
    engine::SurfacePtr png = engine::decodePng(bytes, pngError);
    require((png != nullptr) == pngError.empty());
    if (png) {
        require(std::int64_t{png->w} * png->h <= engine::kMaxPicturePixels);
    }
    engine::drainAutoreleasePool();
    return 0;
}
