// Any text as an atlas file beside a small sheet: loading adds frames only when it says it
// loaded, a second load reads nothing new, and removing the file takes them all away.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/draw/Image.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/draw/Texture.h"
#include "engine/store/FileLookup.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

namespace {

// A 64 x 32 sheet, written once per input beside the atlas.
const std::string& sheetPng() {
    static const std::string bytes = [] {
        fuzzsupport::ScratchFolder folder("atlas-sheet");
        const std::string path = folder.path() / "sheet.png";
        engine::SurfacePtr surface = engine::createSurface(64, 32);
        std::string error;
        require(engine::saveSurface(surface.get(), path, engine::ImageFormat::PNG, true,
                                    engine::AlphaKind::Straight, error));
        auto read = engine::FileLookup().readText(path);
        require(read.has_value());
        return *read;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    const fuzzsupport::ScratchFolder folder("atlas-fuzz");
    fuzzsupport::writeFile(folder.path() / "sheet.png", sheetPng());
    fuzzsupport::writeFile(folder.path() / "atlas.plist",
                           std::string_view(reinterpret_cast<const char*>(data), size));
    engine::files().setAssetRoots({folder.path().string()});
    engine::files().setSearchPaths({});

    engine::SpriteFrameCache& frames = engine::spriteFrames();
    const bool loaded = frames.addSpriteFramesWithFile("atlas.plist");
    require(loaded == frames.isSpriteFramesWithFileLoaded("atlas.plist"));
    if (!loaded) {
        require(frames.size() == 0);
    }
    // Asking again reads nothing new.
    const std::size_t count = frames.size();
    require(frames.addSpriteFramesWithFile("atlas.plist") == loaded);
    require(frames.size() == count);
    frames.removeSpriteFramesFromFile("atlas.plist");
    require(frames.size() == 0);
    require(!frames.isSpriteFramesWithFileLoaded("atlas.plist"));

    frames.removeSpriteFrames();
    engine::textures().removeAllTextures();
    engine::drainAutoreleasePool();
    return 0;
}
