/*
 * Reads armature files into plain data and evaluates that data at a given frame. Parsing goes top
 * down from root to armatures, bones and movements, and stops at the first fault, whose field path
 * ends up in the caller's error string. Bones are read before movements, because tracks name bones
 * and keyframes pick among a bone's pictures. The checks made here, such as strictly rising
 * keyframes, a duration of at least 1 and parents without loops, are what the evaluation functions
 * and the playing code depend on without testing again.
 */
#include "engine/media/ArmatureData.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <set>
#include <sstream>
#include <utility>

#include "engine/store/JsonReader.h"

namespace engine {

namespace {

constexpr const char* kFormat = "orchard-armature-1";
// 1048576, below 2^24, so a frame number up to this limit converts to float exactly.
constexpr int kMaxFrames = 1 << 20;

struct EasingName {
    Easing easing;
    const char* name;
};
// Names are matched exactly, including case. A new Easing value needs a row here to be usable in
// files and a case in applyEasing to have its own curve.
constexpr EasingName kEasings[] = {
    {Easing::Linear, "linear"},   {Easing::Step, "step"},           {Easing::EaseIn, "easeIn"},
    {Easing::EaseOut, "easeOut"}, {Easing::EaseInOut, "easeInOut"}, {Easing::SineIn, "sineIn"},
    {Easing::SineOut, "sineOut"}, {Easing::SineInOut, "sineInOut"},
};

// Reads one file, remembering the first fault with the path of the field at fault.
class FileReader {
public:
    explicit FileReader(const std::string& fileName) : fileName_(fileName) {}

    // Returns false in every case, so checks can be written as "condition || fail(...)" and the
    // result passed straight up. An error already stored is not overwritten.
    bool fail(const std::string& path, const std::string& why) {
        if (error_.empty()) {
            error_ = "armature file \"" + fileName_ + "\" rejected: " + path + ": " + why;
        }
        return false;
    }
    const std::string& error() const { return error_; }

    // A misspelt optional field would otherwise go unnoticed and leave its default in place.
    // getMemberNames needs an object, so callers check the type first.
    bool onlyKeys(const Json::Value& object, const std::string& path,
                  std::initializer_list<const char*> allowed) {
        for (const std::string& key : object.getMemberNames()) {
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const char* name) { return key == name; })) {
                return fail(json::path(path, key), "unknown field");
            }
        }
        return true;
    }

    bool object(const Json::Value& value, const std::string& path) {
        return value.isObject() || fail(path, "must be an object");
    }

    // An absent optional field leaves `out` untouched, so the caller sets the default beforehand,
    // as keyframes does with "linear".
    bool string(const Json::Value& parent, const char* key, const std::string& path,
                std::string& out, bool required) {
        const Json::Value* value = json::member(parent, key);
        if (value == nullptr) {
            return !required || fail(json::path(path, key), "missing");
        }
        std::optional<std::string> text = json::toString(*value);
        if (!text) {
            return fail(json::path(path, key), "must be a string");
        }
        out = std::move(*text);
        return true;
    }

    bool nonEmptyString(const Json::Value& parent, const char* key, const std::string& path,
                        std::string& out) {
        if (!string(parent, key, path, out, true)) {
            return false;
        }
        return !out.empty() || fail(json::path(path, key), "must not be empty");
    }

    // A finite number within [low, high]; absent leaves `out` as it is.
    bool number(const Json::Value& parent, const char* key, const std::string& path, float& out,
                double low = -1e9, double high = 1e9) {
        const Json::Value* value = json::member(parent, key);
        if (value == nullptr) {
            return true;
        }
        const std::optional<double> number = json::toNumber(*value);
        if (!number) {
            return fail(json::path(path, key), "must be a number");
        }
        // Both bounds are allowed. The range is tested in double, before the value is narrowed to
        // float.
        if (*number < low || *number > high) {
            std::ostringstream range;
            range << "must lie between " << low << " and " << high;
            return fail(json::path(path, key), range.str());
        }
        out = static_cast<float>(*number);
        return true;
    }

    // The bounds are inclusive, and an absent optional field keeps the value already in `out`.
    bool integer(const Json::Value& parent, const char* key, const std::string& path, int& out,
                 int low, int high, bool required) {
        const Json::Value* value = json::member(parent, key);
        if (value == nullptr) {
            return !required || fail(json::path(path, key), "missing");
        }
        const std::optional<int> number = json::toInt(*value);
        if (!number) {
            return fail(json::path(path, key), "must be an integer");
        }
        if (*number < low || *number > high) {
            return fail(json::path(path, key),
                        "must lie between " + std::to_string(low) + " and " + std::to_string(high));
        }
        out = *number;
        return true;
    }

    bool boolean(const Json::Value& parent, const char* key, const std::string& path, bool& out) {
        const Json::Value* value = json::member(parent, key);
        if (value == nullptr) {
            return true;
        }
        const std::optional<bool> flag = json::toBool(*value);
        if (!flag) {
            return fail(json::path(path, key), "must be true or false");
        }
        out = *flag;
        return true;
    }

    // Checks the field without handing it back; callers then index the parent themselves. For an
    // absent optional array, a const Json::Value yields a null value of size 0, so their loops
    // simply do not run.
    bool array(const Json::Value& parent, const char* key, const std::string& path, bool required,
               bool nonEmpty) {
        const Json::Value* value = json::member(parent, key);
        if (value == nullptr) {
            return !required || fail(json::path(path, key), "missing");
        }
        if (!value->isArray()) {
            return fail(json::path(path, key), "must be an array");
        }
        return !nonEmpty || value->size() > 0 || fail(json::path(path, key), "must not be empty");
    }

    // The pose fields a bone and a keyframe share.
    bool pose(const Json::Value& value, const std::string& path, BonePose& pose, int displayCount) {
        // Absent fields keep what `pose` already holds, so the caller decides the defaults: a bone
        // starts from its initial rest pose, a keyframe from the keyframe before it. With two
        // pictures, display may be -1, 0 or 1; with none, only -1.
        return number(value, "x", path, pose.x) && number(value, "y", path, pose.y) &&
               number(value, "rotation", path, pose.rotation) &&
               number(value, "scaleX", path, pose.scaleX) &&
               number(value, "scaleY", path, pose.scaleY) &&
               number(value, "opacity", path, pose.opacity, 0.0, 255.0) &&
               integer(value, "display", path, pose.display, -1, displayCount - 1, false);
    }

    bool display(const Json::Value& value, const std::string& path, DisplayData& display) {
        if (!object(value, path) ||
            !onlyKeys(value, path, {"frame", "file", "x", "y", "rotation", "scaleX", "scaleY"})) {
            return false;
        }
        // The two flags are equal when both fields are present or both are absent, and either case
        // is a fault. Armature relies on this when it takes an empty frame name to mean a file.
        if (value.isMember("frame") == value.isMember("file")) {
            return fail(path, "needs exactly one of \"frame\" and \"file\"");
        }
        if (value.isMember("frame") ? !nonEmptyString(value, "frame", path, display.frame)
                                    : !nonEmptyString(value, "file", path, display.file)) {
            return false;
        }
        return number(value, "x", path, display.x) && number(value, "y", path, display.y) &&
               number(value, "rotation", path, display.rotation) &&
               number(value, "scaleX", path, display.scaleX) &&
               number(value, "scaleY", path, display.scaleY);
    }

    // Works in two passes, so that a bone may name a parent that comes later in the file. The
    // first pass reads the bones and notes parent names; the second turns the names into indices
    // once the whole list is known.
    bool bones(const Json::Value& list, const std::string& path, ArmatureData& armature) {
        std::vector<std::string> parentNames;
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const Json::Value& value = list[i];
            const std::string at = json::path(path, i);
            if (!object(value, at) ||
                !onlyKeys(value, at,
                          {"name", "parent", "z", "x", "y", "rotation", "scaleX", "scaleY",
                           "opacity", "display", "displays"})) {
                return false;
            }
            BoneData bone;
            std::string parent;
            if (!nonEmptyString(value, "name", at, bone.name) ||
                !string(value, "parent", at, parent, false) ||
                !integer(value, "z", at, bone.z, -100000, 100000, false) ||
                !array(value, "displays", at, false, false)) {
                return false;
            }
            // Tested before the bone is added, so it cannot match itself. Unique names matter
            // because parents, tracks and lookups all find bones by name.
            if (armature.boneIndex(bone.name) >= 0) {
                return fail(at + ".name", "a second bone named \"" + bone.name + "\"");
            }
            const Json::Value& displays = value["displays"];
            for (Json::ArrayIndex d = 0; d < displays.size(); ++d) {
                DisplayData display;
                if (!this->display(displays[d], at + ".displays[" + std::to_string(d) + "]",
                                   display)) {
                    return false;
                }
                bone.displays.push_back(display);
            }
            // The first picture is the default, or none when there are no pictures. This must come
            // after the displays are read and before pose, which may replace it and needs their
            // count as its limit.
            bone.rest.display = bone.displays.empty() ? -1 : 0;
            if (!pose(value, at, bone.rest, static_cast<int>(bone.displays.size()))) {
                return false;
            }
            armature.bones.push_back(std::move(bone));
            // Kept in step with armature.bones, so index i means the same bone in both lists.
            parentNames.push_back(parent);
        }
        for (std::size_t i = 0; i < parentNames.size(); ++i) {
            // A missing or empty parent leaves the bone with the parent index BoneData starts
            // with.
            if (parentNames[i].empty()) {
                continue;
            }
            const int parent = armature.boneIndex(parentNames[i]);
            if (parent < 0) {
                return fail(json::path(json::path(path, i), "parent"),
                            "no bone named \"" + parentNames[i] + "\"");
            }
            armature.bones[i].parent = parent;
        }
        // Runs last because it follows the parent indices set just above.
        return orderBones(path, armature);
    }

    // Parents before children; a loop of parents has no such order.
    bool orderBones(const std::string& path, ArmatureData& armature) {
        const std::size_t count = armature.bones.size();
        std::vector<int> state(count, 0);  // 0 new, 1 on the current walk, 2 placed
        for (std::size_t start = 0; start < count; ++start) {
            // Holds the bones climbed from `start`, child first.
            std::vector<int> chain;
            int bone = static_cast<int>(start);
            // Climbs towards the root and stops past it, or at a bone that was met before.
            while (bone >= 0 && state[bone] == 0) {
                state[bone] = 1;
                chain.push_back(bone);
                bone = armature.bones[bone].parent;
            }
            // Earlier walks left their bones in state 2, so a 1 here means this walk came back to
            // itself. A bone that names itself as parent is caught the same way.
            if (bone >= 0 && state[bone] == 1) {
                return fail(json::path(json::path(path, static_cast<std::size_t>(bone)), "parent"),
                            "bone \"" + armature.bones[bone].name + "\" is its own ancestor");
            }
            // Written out backwards so the topmost ancestor comes first. If bone 0 has parent 1,
            // and 1 has parent 2, the chain is 0, 1, 2 and the placed order 2, 1, 0. A walk that
            // stopped at a placed bone is right too, since that ancestor is already in the list.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                state[*it] = 2;
                armature.parentsFirst.push_back(*it);
            }
        }
        return true;
    }

    bool keyframes(const Json::Value& list, const std::string& path, const ArmatureData& armature,
                   int bone, int duration, std::vector<KeyFrame>& track) {
        const BoneData& boneData = armature.bones[bone];
        // Each keyframe starts from the full pose of the one before, and the first from the bone's
        // rest pose. If frame 0 sets x to 10 and frame 5 sets only y, x is still 10 at frame 5.
        BonePose carried = boneData.rest;
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const Json::Value& value = list[i];
            const std::string at = json::path(path, i);
            if (!object(value, at) || !onlyKeys(value, at,
                                                {"frame", "x", "y", "rotation", "scaleX", "scaleY",
                                                 "opacity", "display", "easing"})) {
                return false;
            }
            KeyFrame key;
            // A key may sit on the duration itself, which is the frame a movement that plays once
            // ends on.
            if (!integer(value, "frame", at, key.frame, 0, duration, true)) {
                return false;
            }
            // Strictly rising frames keep the track sorted for the binary search in evaluateTrack
            // and make the span it divides by at least 1.
            if (!track.empty() && key.frame <= track.back().frame) {
                return fail(at + ".frame", "must be later than the keyframe before");
            }
            key.pose = carried;
            if (!pose(value, at, key.pose, static_cast<int>(boneData.displays.size()))) {
                return false;
            }
            // Unlike the pose, easing is not carried over: a keyframe without one is linear
            // whatever came before.
            std::string easing = "linear";
            if (!string(value, "easing", at, easing, false)) {
                return false;
            }
            const std::optional<Easing> known = easingFromName(easing);
            if (!known) {
                return fail(at + ".easing", "unknown easing \"" + easing + "\"");
            }
            key.easing = *known;
            carried = key.pose;
            track.push_back(key);
        }
        return true;
    }

    bool movements(const Json::Value& list, const std::string& path, ArmatureData& armature) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const Json::Value& value = list[i];
            const std::string at = json::path(path, i);
            if (!object(value, at) ||
                !onlyKeys(value, at, {"name", "duration", "loop", "blend", "bones"})) {
                return false;
            }
            MovementData movement;
            // The minimum of 1 matters for playback, where looping divides by the duration.
            if (!nonEmptyString(value, "name", at, movement.name) ||
                !integer(value, "duration", at, movement.duration, 1, kMaxFrames, true) ||
                !boolean(value, "loop", at, movement.loop) ||
                !integer(value, "blend", at, movement.blendFrames, 0, kMaxFrames, false)) {
                return false;
            }
            // play finds movements by name, so a second one of the same name could not be reached.
            if (armature.findMovement(movement.name) != nullptr) {
                return fail(at + ".name", "a second movement named \"" + movement.name + "\"");
            }
            // The field is required, but it may be an empty object; each bone then keeps its rest
            // pose during the movement.
            if (!value.isMember("bones")) {
                return fail(at + ".bones", "missing");
            }
            const Json::Value& tracks = value["bones"];
            if (!object(tracks, at + ".bones")) {
                return false;
            }
            for (const std::string& boneName : tracks.getMemberNames()) {
                const std::string trackPath = at + ".bones." + boneName;
                const int bone = armature.boneIndex(boneName);
                if (bone < 0) {
                    return fail(trackPath, "no bone named \"" + boneName + "\"");
                }
                const Json::Value& keys = tracks[boneName];
                // An empty list is refused because evaluateTrack would answer it with a default
                // pose rather than the bone's rest pose.
                if (!keys.isArray() || keys.empty()) {
                    return fail(trackPath, "must be a non-empty array of keyframes");
                }
                std::vector<KeyFrame> track;
                if (!keyframes(keys, trackPath, armature, bone, movement.duration, track)) {
                    return false;
                }
                // Keyed by bone index. Bones without a track have no entry, which poseAt takes as
                // the sign to use the rest pose.
                movement.tracks[bone] = std::move(track);
            }
            armature.movements.push_back(std::move(movement));
        }
        return true;
    }

    bool armature(const Json::Value& value, const std::string& path,
                  const std::vector<std::string>& atlases, ArmatureData& armature) {
        if (!object(value, path) ||
            !onlyKeys(value, path, {"name", "frameRate", "bones", "movements"})) {
            return false;
        }
        armature.file = fileName_;
        armature.atlases = atlases;
        // The && chain fixes the order: each list is checked to be an array before it is read, and
        // bones are complete before movements look them up.
        return nonEmptyString(value, "name", path, armature.name) &&
               number(value, "frameRate", path, armature.frameRate, 1.0, 1000.0) &&
               array(value, "bones", path, true, true) &&
               bones(value["bones"], path + ".bones", armature) &&
               array(value, "movements", path, true, false) &&
               movements(value["movements"], path + ".movements", armature);
    }

    bool file(const Json::Value& root, ArmatureFile& out) {
        if (!root.isObject()) {
            return fail("root", "must be an object");
        }
        if (!onlyKeys(root, "root", {"format", "atlases", "armatures"})) {
            return false;
        }
        std::string format;
        if (!string(root, "format", "root", format, true)) {
            return false;
        }
        // Compared as a whole string and before atlases and armatures are read, so a file with
        // another format stops here.
        if (format != kFormat) {
            return fail("root.format", "must be \"" + std::string(kFormat) + "\"");
        }
        std::vector<std::string> atlases;
        if (!array(root, "atlases", "root", false, false)) {
            return false;
        }
        for (Json::ArrayIndex i = 0; i < root["atlases"].size(); ++i) {
            std::optional<std::string> atlas = json::toString(root["atlases"][i]);
            if (!atlas || atlas->empty()) {
                return fail(json::path("root.atlases", i), "must be a non-empty string");
            }
            // The atlas list belongs to the file, and each armature gets its own copy, so one
            // armature can load what it needs without the others.
            atlases.push_back(std::move(*atlas));
        }
        if (!array(root, "armatures", "root", true, true)) {
            return false;
        }
        const Json::Value& list = root["armatures"];
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            ArmatureData data;
            const std::string at = "armatures[" + std::to_string(i) + "]";
            if (!armature(list[i], at, atlases, data)) {
                return false;
            }
            const bool repeated = std::any_of(out.armatures.begin(), out.armatures.end(),
                                              [&](const auto& a) { return a.name == data.name; });
            if (repeated) {
                return fail(at + ".name", "a second armature named \"" + data.name + "\"");
            }
            // On a later fault `out` still holds the armatures read so far; parseArmatureFile
            // drops them, so a file is taken whole or not at all.
            out.armatures.push_back(std::move(data));
        }
        return true;
    }

private:
    std::string fileName_;
    std::string error_;
};

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

float applyEasing(Easing easing, float t) {
    // Keeps the curves within their ends: at or below 0 they give 0, and at or above 1 they give
    // 1, apart from float rounding in the sine forms.
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (easing) {
        case Easing::Linear:
            return t;
        case Easing::Step:
            // Holds the earlier pose for the whole span and jumps only at its end.
            return t >= 1.0f ? 1.0f : 0.0f;
        case Easing::EaseIn:
            return t * t;
        case Easing::EaseOut:
            // Fast at first, then slowing: 0.5 gives 0.75, where EaseIn gives 0.25.
            return t * (2.0f - t);
        case Easing::EaseInOut:
            // Two parabolas that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Easing::SineIn:
            return 1.0f - std::cos(t * pi / 2.0f);
        case Easing::SineOut:
            return std::sin(t * pi / 2.0f);
        case Easing::SineInOut:
            return 0.5f * (1.0f - std::cos(t * pi));
    }
    // Only a value outside the enumerators gets here, and it is treated as linear.
    return t;
}

std::optional<Easing> easingFromName(const std::string& name) {
    for (const EasingName& entry : kEasings) {
        if (name == entry.name) {
            return entry.easing;
        }
    }
    return std::nullopt;
}

// A linear search that gives -1 for an unknown name. The parser also calls it while the list is
// still growing, to catch duplicates.
int ArmatureData::boneIndex(const std::string& boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The result points into `movements`, so it is valid only while that list is alive and unchanged.
const MovementData* ArmatureData::findMovement(const std::string& movementName) const {
    for (const MovementData& movement : movements) {
        if (movement.name == movementName) {
            return &movement;
        }
    }
    return nullptr;
}

// `bone` is used as an index without a range check, so it must come from this same armature.
// `frame` may lie outside the track, whose end poses then hold.
BonePose ArmatureData::poseAt(const MovementData& movement, int bone, float frame) const {
    const auto track = movement.tracks.find(bone);
    if (track == movement.tracks.end()) {
        return bones[bone].rest;
    }
    return evaluateTrack(track->second, frame);
}

// Serves both tweens between keyframes and the cross-fade between movements. Rotation is mixed as
// a plain number, so going from 0 to 720 makes two full turns.
BonePose blendPoses(const BonePose& a, const BonePose& b, float t) {
    BonePose result;
    result.x = lerp(a.x, b.x, t);
    result.y = lerp(a.y, b.y, t);
    result.rotation = lerp(a.rotation, b.rotation, t);
    result.scaleX = lerp(a.scaleX, b.scaleX, t);
    result.scaleY = lerp(a.scaleY, b.scaleY, t);
    result.opacity = lerp(a.opacity, b.opacity, t);
    // A picture cannot be mixed, so b's takes over as soon as t leaves 0. This shows in
    // cross-fades; evaluateTrack replaces the choice with its own.
    result.display = t > 0.0f ? b.display : a.display;
    return result;
}

BonePose evaluateTrack(const std::vector<KeyFrame>& track, float frame) {
    if (track.empty()) {
        return {};
    }
    // Also ensures that the search below cannot return the first keyframe, so the step back to
    // `next - 1` stays inside the track.
    if (frame <= static_cast<float>(track.front().frame)) {
        return track.front().pose;
    }
    // The first keyframe later than `frame`.
    const auto next = std::upper_bound(
        track.begin(), track.end(), frame,
        [](float value, const KeyFrame& key) { return value < static_cast<float>(key.frame); });
    // At or after the last keyframe its pose holds, for instance when the track ends before the
    // movement does.
    if (next == track.end()) {
        return track.back().pose;
    }
    const KeyFrame& from = *(next - 1);
    const float span = static_cast<float>(next->frame - from.frame);
    // The easing of the earlier keyframe shapes the span. With keys at frames 10 and 20 and
    // easeIn, frame 15 is halfway, which eases to 0.25, so x going from 0 to 100 is at 25.
    const float t = applyEasing(from.easing, (frame - static_cast<float>(from.frame)) / span);
    BonePose pose = blendPoses(from.pose, next->pose, t);
    // Pictures switch on keyframes, not part-way through a tween.
    pose.display = from.pose.display;
    return pose;
}

std::optional<ArmatureFile> parseArmatureFile(const std::string& text, const std::string& fileName,
                                              std::string& error) {
    FileReader reader(fileName);
    json::Fault fault;
    const std::optional<Json::Value> root = json::parse(text, json::Limits{}, fault);
    if (!root) {
        // A text over the size limits is reported by its own detail alone, without the claim that
        // it is not JSON.
        error = "armature file \"" + fileName + "\" rejected: " +
                (fault.kind == json::Fault::Kind::TooLarge ? fault.detail
                                                           : "not JSON: " + fault.detail);
        return std::nullopt;
    }
    ArmatureFile file;
    if (!reader.file(*root, file)) {
        error = reader.error();
        return std::nullopt;
    }
    // Clears what an earlier call may have left, so after a success the error string is empty.
    error.clear();
    return file;
}

}  // namespace engine
