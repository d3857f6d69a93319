#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/draw/Texture.h"

namespace engine {

// A rectangle of a texture (pixels, origin at the picture's top-left) shown as a unit.
class SpriteFrame : public Ref {
public:
    // nullptr (with a log line) when the texture is missing or the rectangle is empty or
    // not inside it.
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect);
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    Size getOriginalSize() const { return rect_.size; }

    SpriteFrame() = default;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
};

// Named frames, mostly from atlas files. Atlas files are JSON:
//   {"format": "orchard-atlas-1", "texture": "sheet.png",
//    "frames": {"name.png": {"x": 0, "y": 0, "width": 76, "height": 98}, ...}}
// The texture is looked for beside the atlas first, then through the file lookup.
class SpriteFrameCache {
public:
    // Loads every frame of the atlas; a file already loaded is not read again. A malformed
    // file adds nothing and logs one line naming the file and the field.
    bool addSpriteFramesWithFile(const std::string& atlasFile);
    bool isSpriteFramesWithFileLoaded(const std::string& atlasFile) const;
    // A frame of the same name is replaced.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // nullptr and one log line per unknown name.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    // Quiet lookup, for names that may be absent.
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& atlasFile);
    void removeSpriteFrames();
    std::size_t size() const { return frames_.size(); }

private:
    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    // Atlas file (as asked for) to the names it added.
    std::map<std::string, std::vector<std::string>> loadedFiles_;
    std::set<std::string> reportedMissing_;
};

// The process-wide sprite-frame cache.
SpriteFrameCache& spriteFrames();

}  // namespace engine
