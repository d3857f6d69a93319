#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/draw/Image.h"

namespace engine {

// A picture in memory (ARGB8888, one unit per pixel). Renderers upload it on first use
// and again whenever its version changes; any number of renderers may draw it.
class Texture : public Ref {
public:
    // Takes the surface over (converted to ARGB8888 when it is another format); nullptr
    // when there is no surface.
    static Texture* createWithSurface(SurfacePtr surface);
    // Decodes PNG or JPEG bytes; nullptr with one log line naming `nameForLog` on failure.
    static Texture* createWithImageData(const unsigned char* data, std::size_t size,
                                        const std::string& nameForLog);

    int getPixelsWide() const { return surface_ ? surface_->w : 0; }
    int getPixelsHigh() const { return surface_ ? surface_->h : 0; }
    Size getContentSize() const {
        return {static_cast<float>(getPixelsWide()), static_cast<float>(getPixelsHigh())};
    }
    SDL_Surface* getSurface() const { return surface_.get(); }
    Color4B getPixel(int x, int y) const { return surfacePixel(surface_.get(), x, y); }

    // Never reused within a process, unlike addresses, so renderers key uploads by it.
    std::uint64_t getId() const { return id_; }
    std::uint64_t getVersion() const { return version_; }
    // Goes out of date when the texture is destroyed; renderers watch it to free uploads.
    std::weak_ptr<const void> lifeToken() const { return token_; }

    // New pixels (a label's text changed, a render target finished a pass).
    void replaceSurface(SurfacePtr surface);
    // Where the picture came from, for log lines; empty for generated pictures.
    const std::string& getPath() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

    Texture();

private:
    SurfacePtr surface_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
    std::shared_ptr<const void> token_;
    std::string path_;
};

// Pictures loaded from content files, shared by everything that shows them.
class TextureCache {
public:
    // The texture of the picture file `name` (found through the file lookup), loaded on
    // first use. A missing or unreadable picture gives nullptr and one log line per name.
    Texture* addImage(const std::string& name);
    // The cached texture for `name`, or nullptr; never loads and never logs.
    Texture* getTextureForKey(const std::string& name) const;
    // Keeps a generated texture under a key of the caller's choosing.
    void addTexture(const std::string& key, Texture* texture);
    void removeTextureForKey(const std::string& name);
    void removeAllTextures();
    std::size_t size() const { return byPath_.size(); }

private:
    std::string keyFor(const std::string& name) const;

    std::unordered_map<std::string, RefPtr<Texture>> byPath_;
    // Names (and paths) already reported, so a missing picture asked for every frame
    // fills the log once.
    std::set<std::string> failed_;
};

// The process-wide texture cache.
TextureCache& textures();

}  // namespace engine
