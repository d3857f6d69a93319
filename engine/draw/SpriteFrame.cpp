/*
 * Reads atlas files into named frames and keeps them for lookup by name. AtlasReader checks the
 * JSON, loads the sheet and builds the frames into a list of its own; SpriteFrameCache takes that
 * list over only when the whole atlas has passed, so a bad file leaves the cache unchanged. Frames
 * hold their texture by reference, and the cache holds the frames. The cache also remembers which
 * files it has loaded and which missing names it has already logged.
 */
#include "engine/draw/SpriteFrame.h"

#include <json/value.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/FileLookup.h"
#include "engine/store/JsonReader.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "draw";
constexpr const char* kAtlasFormat = "orchard-atlas-1";

std::string describe(const Rect& rect) {
    std::ostringstream out;
    out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << " x "
        << rect.size.height << ")";
    return out.str();
}

// The far edges are inclusive: in a texture 64 pixels wide, x = 32 with width 32 ends at 64 and
// passes, while x = 33 ends at 65 and fails. Sizes below one pixel are refused.
bool rectInside(const Rect& rect, const Texture& texture) {
    return rect.size.width >= 1.0f && rect.size.height >= 1.0f && rect.minX() >= 0.0f &&
           rect.minY() >= 0.0f && rect.maxX() <= static_cast<float>(texture.getPixelsWide()) &&
           rect.maxY() <= static_cast<float>(texture.getPixelsHigh());
}

// Reads an atlas and says, on failure, what is wrong with which field.
class AtlasReader {
public:
    explicit AtlasReader(std::string file) : file_(std::move(file)) {}

    // Gives every frame of the atlas or nothing. The checks run from the outside in, and the first
    // one that fails ends the read, so a rejected atlas is reported for one fault at a time.
    std::optional<std::vector<std::pair<std::string, RefPtr<SpriteFrame>>>> read() {
        const auto text = files().readText(file_);
        if (!text) {
            return std::nullopt;  // the lookup has said why
        }
        Json::Value root;
        if (!parse(*text, root)) {
            return std::nullopt;
        }
        if (!root.isObject()) {
            return fail("the top level must be an object");
        }
        // Unknown fields are refused before the known ones are read, so a misspelt "frame" is
        // reported under that name instead of as a missing "frames".
        for (const std::string& key : root.getMemberNames()) {
            if (key != "format" && key != "texture" && key != "frames") {
                return fail("field \"" + key + "\" is not part of the format");
            }
        }
        // An absent or non-matching format compares unequal to the expected text, so both cases
        // end in the same message.
        if (json::toString(root["format"]) != kAtlasFormat) {
            return fail(std::string("field \"format\" must be \"") + kAtlasFormat + "\"");
        }
        const std::string textureName = json::toString(root["texture"]).value_or("");
        if (textureName.empty()) {
            return fail("field \"texture\" must be a non-empty file name");
        }
        const Json::Value& frames = root["frames"];
        if (!frames.isObject() || frames.empty()) {
            return fail("field \"frames\" must be an object with at least one frame");
        }
        // The picture is loaded only once the outer fields are in order, and before the frames,
        // because each rectangle is checked against its pixel size. It stays in the texture cache
        // even if a frame is rejected afterwards.
        Texture* texture = loadTexture(textureName);
        if (texture == nullptr) {
            return fail("field \"texture\": picture \"" + textureName + "\" cannot be loaded");
        }
        std::vector<std::pair<std::string, RefPtr<SpriteFrame>>> out;
        for (const std::string& name : frames.getMemberNames()) {
            // The name comes from getMemberNames, so the member exists and can be dereferenced.
            std::optional<Rect> rect = frameRect(name, *json::member(frames, name), *texture);
            if (!rect) {
                return std::nullopt;
            }
            SpriteFrame* frame = SpriteFrame::createWithTexture(texture, *rect);
            if (frame == nullptr) {
                return std::nullopt;
            }
            out.emplace_back(name, frame);
        }
        return out;
    }

private:
    // Returns nullopt so that read can log and leave in one statement; helpers with another return
    // type call it for the log line alone.
    std::nullopt_t fail(const std::string& why) {
        log(LogLevel::Error, kTag, "atlas \"" + file_ + "\" rejected: " + why);
        return std::nullopt;
    }

    bool parse(const std::string& text, Json::Value& root) {
        json::Fault fault;
        std::optional<Json::Value> parsed = json::parse(text, json::Limits{}, fault);
        if (!parsed) {
            fail(fault.message());
            return false;
        }
        root = std::move(*parsed);
        return true;
    }

    Texture* loadTexture(const std::string& name) {
        // Beside the atlas first: an atlas and its sheet are made and shipped together.
        if (name.front() != '/' && name.find("..") == std::string::npos) {
            const std::string atlasPath = files().exists(file_) ? files().fullPath(file_) : "";
            if (!atlasPath.empty()) {
                // An atlas found at ui/menu.json that names "sheet.png" tries ui/sheet.png.
                const std::filesystem::path beside =
                    std::filesystem::path(atlasPath).parent_path() / name;
                // The error_code overload does not throw on a file system error; it returns false,
                // and the ordinary lookup below takes over.
                std::error_code ignored;
                if (std::filesystem::is_regular_file(beside, ignored)) {
                    return textures().addImage(beside.string());
                }
            }
        }
        return textures().addImage(name);
    }

    std::optional<Rect> frameRect(const std::string& name, const Json::Value& value,
                                  const Texture& texture) {
        const std::string where = "frame \"" + name + "\"";
        if (name.empty()) {
            fail("a frame has an empty name");
            return std::nullopt;
        }
        if (!value.isObject()) {
            fail(where + " must be an object");
            return std::nullopt;
        }
        for (const std::string& key : value.getMemberNames()) {
            if (key != "x" && key != "y" && key != "width" && key != "height") {
                fail(where + ": field \"" + key + "\" is not part of the format");
                return std::nullopt;
            }
        }
        // The order of keys matches the order in which the Rect is built below, and the first two
        // are told apart from the last two by index.
        int numbers[4] = {};
        const char* keys[4] = {"x", "y", "width", "height"};
        for (int i = 0; i < 4; ++i) {
            // Positions may be 0 but sizes must be at least 1, so "x": 0 passes while "width": 0
            // is refused with "at least 1" in the message.
            const int least = i < 2 ? 0 : 1;
            const std::optional<int> number = json::toInt(value[keys[i]]);
            if (!number || *number < least) {
                fail(where + ": field \"" + keys[i] + "\" must be a whole number of at least " +
                     std::to_string(least));
                return std::nullopt;
            }
            numbers[i] = *number;
        }
        const Rect rect(static_cast<float>(numbers[0]), static_cast<float>(numbers[1]),
                        static_cast<float>(numbers[2]), static_cast<float>(numbers[3]));
        // Checked here as well as in createWithTexture, so that the log line can name the atlas
        // and the frame along with the texture's size.
        if (!rectInside(rect, texture)) {
            fail(where + ": rectangle " + describe(rect) + " is not inside the " +
                 std::to_string(texture.getPixelsWide()) + " x " +
                 std::to_string(texture.getPixelsHigh()) + " texture");
            return std::nullopt;
        }
        return rect;
    }

    std::string file_;
};

}  // namespace

// A null texture is passed over without a log line here; a rectangle outside the texture is
// logged.
SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect) {
    if (texture == nullptr) {
        return nullptr;
    }
    if (!rectInside(rect, *texture)) {
        log(LogLevel::Error, kTag,
            "sprite frame " + describe(rect) + " is not inside the texture \"" +
                texture->getPath() + "\"");
        return nullptr;
    }
    return createInitialised<SpriteFrame>([&](SpriteFrame& frame) {
        frame.texture_ = texture;
        frame.rect_ = rect;
        return true;
    });
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
    return createWithTexture(textures().addImage(textureFile), rect);
}

// A file counts as loaded under the exact name given, so the same file asked for by another
// spelling is read again. A failed read is not recorded, so the next call tries the file again.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& atlasFile) {
    if (isSpriteFramesWithFileLoaded(atlasFile)) {
        return true;
    }
    auto frames = AtlasReader(atlasFile).read();
    if (!frames) {
        return false;
    }
    // Creating this entry is what marks the file as loaded, so it must come after the read has
    // succeeded.
    std::vector<std::string>& names = loadedFiles_[atlasFile];
    for (auto& [name, frame] : *frames) {
        frames_[name] = std::move(frame);
        // Once the name is known, its missing report is forgotten; if the frame is removed later,
        // the next failed lookup is logged again.
        reportedMissing_.erase(name);
        names.push_back(name);
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& atlasFile) const {
    return loadedFiles_.count(atlasFile) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame != nullptr && !name.empty()) {
        frames_[name] = frame;
        reportedMissing_.erase(name);
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    if (SpriteFrame* frame = findSpriteFrame(name)) {
        return frame;
    }
    // insert reports true only for a name not yet in the set, which keeps a lookup repeated on
    // every frame from filling the log.
    if (reportedMissing_.insert(name).second) {
        log(LogLevel::Error, kTag, "sprite frame \"" + name + "\" is in no loaded atlas");
    }
    return nullptr;
}

// The pointer is borrowed from the cache; a caller that keeps it beyond the entry's removal needs
// a reference of its own.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = frames_.find(name);
    return it != frames_.end() ? it->second.get() : nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& atlasFile) {
    auto it = loadedFiles_.find(atlasFile);
    if (it == loadedFiles_.end()) {
        return;
    }
    for (const std::string& name : it->second) {
        frames_.erase(name);
    }
    // Forgetting the file lets a later addSpriteFramesWithFile read it again instead of returning
    // early.
    loadedFiles_.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    loadedFiles_.clear();
    reportedMissing_.clear();
}

// Built on the first call, so it can be used whatever the order in which other statics are
// initialised.
SpriteFrameCache& spriteFrames() {
    static SpriteFrameCache cache;
    return cache;
}

}  // namespace engine
