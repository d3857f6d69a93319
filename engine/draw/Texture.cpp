/*
 * Makes textures from surfaces or encoded pictures and shares them by file path. Every surface is
 * brought to ARGB8888 on its way in, so users of a texture meet a single pixel format. The cache
 * resolves a name to the file found, returns the texture already made for it or decodes the file
 * once, and remembers failures so that they are neither logged nor decoded again.
 */
#include "engine/draw/Texture.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/store/FileLookup.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "draw";

// Ids start at 1 and are not reused when a texture dies, so data kept under an old id cannot be
// taken for a new texture's. The atomic counter keeps them distinct across threads.
std::uint64_t nextTextureId() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace

Texture::Texture() : id_(nextTextureId()), token_(std::make_shared<int>(0)) {}

Texture* Texture::createWithSurface(SurfacePtr surface) {
    if (!surface) {
        return nullptr;
    }
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = convertToArgb(surface.get());
        if (!surface) {
            return nullptr;
        }
    }
    return createInitialised<Texture>([&](Texture& texture) {
        texture.surface_ = std::move(surface);
        return true;
    });
}

Texture* Texture::createWithImageData(const unsigned char* data, std::size_t size,
                                      const std::string& nameForLog) {
    std::string error;
    SurfacePtr surface = decodeImage(data, size, error);
    if (!surface) {
        log(LogLevel::Error, kTag, "picture \"" + nameForLog + "\" not loaded: " + error);
        return nullptr;
    }
    Texture* texture = createWithSurface(std::move(surface));
    if (texture != nullptr) {
        texture->setPath(nameForLog);
    }
    return texture;
}

// The id stays and the version goes up, which lets copies stored with a version be told from the
// new pixels. If the surface is null or cannot be converted, the old pixels and version remain.
void Texture::replaceSurface(SurfacePtr surface) {
    if (!surface) {
        return;
    }
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = convertToArgb(surface.get());
        if (!surface) {
            return;
        }
    }
    surface_ = std::move(surface);
    ++version_;
}

std::string TextureCache::keyFor(const std::string& name) const {
    // Keyed by the file found, so the same picture under two search paths (a language
    // folder and the common one) stays two textures, as it is two files.
    return files().exists(name) ? files().fullPath(name) : "";
}

Texture* TextureCache::addImage(const std::string& name) {
    const std::string path = keyFor(name);
    if (path.empty()) {
        // This failure is stored under the name asked for, as there is no path. It only silences
        // the log: the file is looked for again on each call.
        if (failed_.insert(name).second) {
            log(LogLevel::Error, kTag,
                "picture \"" + name + "\" not found; nothing is drawn for it");
        }
        return nullptr;
    }
    if (auto it = byPath_.find(path); it != byPath_.end()) {
        return it->second.get();
    }
    // A file that was found but could not be read or decoded is not tried again until
    // removeAllTextures clears the set.
    if (failed_.count(path) != 0) {
        return nullptr;
    }
    const auto bytes = files().readBytes(name);
    Texture* texture =
        bytes ? Texture::createWithImageData(bytes->data(), bytes->size(), path) : nullptr;
    if (texture == nullptr) {
        // Logged already by the reader or the decoder.
        failed_.insert(path);
        return nullptr;
    }
    byPath_[path] = texture;
    return texture;
}

Texture* TextureCache::getTextureForKey(const std::string& name) const {
    // The name is tried as a stored key first, which finds textures put in by addTexture under
    // keys that are not files; only then is it resolved to a path. Nothing is loaded here.
    if (auto it = byPath_.find(name); it != byPath_.end()) {
        return it->second.get();
    }
    const std::string path = keyFor(name);
    auto it = byPath_.find(path);
    return it != byPath_.end() ? it->second.get() : nullptr;
}

void TextureCache::addTexture(const std::string& key, Texture* texture) {
    if (texture != nullptr && !key.empty()) {
        byPath_[key] = texture;
    }
}

// Only the cache's reference goes, so sprites showing the texture keep it. A later addImage of the
// same file decodes it into a separate texture with a new id.
void TextureCache::removeTextureForKey(const std::string& name) {
    if (byPath_.erase(name) == 0) {
        byPath_.erase(keyFor(name));
    }
}

void TextureCache::removeAllTextures() {
    byPath_.clear();
    failed_.clear();
}

TextureCache& textures() {
    static TextureCache cache;
    return cache;
}

}  // namespace engine
