#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Skeletal-animation data as read from an ".ExportJson" file (format "orchard-armature-1",
// see docs/formats.md). Plain values only: it is built on the background loader's thread
// and shared read-only afterwards; pictures are resolved when an armature is created.

// How a keyframe's values move towards the next keyframe's.
enum class Easing {
    Linear,
    Step,  // holds the value until the next keyframe
    EaseIn,
    EaseOut,
    EaseInOut,
    SineIn,
    SineOut,
    SineInOut,
};

// Progress 0..1 through a tween, shaped by the easing.
float applyEasing(Easing easing, float t);
std::optional<Easing> easingFromName(const std::string& name);

// A bone's local values, relative to its parent bone (or to the armature for a root bone).
struct BonePose {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;  // degrees, clockwise, like a node's
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float opacity = 255.0f;
    int display = 0;  // index into the bone's displays; -1 shows nothing

    bool operator==(const BonePose&) const = default;
};

// One picture a bone can show: an atlas frame or a picture file, placed by a fixed
// offset in the bone's space.
struct DisplayData {
    std::string frame;  // sprite-frame name, or empty
    std::string file;   // picture file name, or empty
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct BoneData {
    std::string name;
    int parent = -1;  // index into ArmatureData::bones, -1 for a root bone
    int z = 0;        // drawing order among the armature's bones
    BonePose rest;    // the pose while no movement says otherwise
    std::vector<DisplayData> displays;
};

// Every keyframe is complete: values a file leaves out were filled in from the keyframe
// before (or the bone's rest pose) while the file was read.
struct KeyFrame {
    int frame = 0;
    BonePose pose;
    Easing easing = Easing::Linear;
};

struct MovementData {
    std::string name;
    int duration = 1;  // frames
    bool loop = false;
    int blendFrames = 0;  // default cross-fade from the previous pose, in frames
    // Bone index to its keyframes, sorted by frame; bones not listed keep their rest pose.
    std::map<int, std::vector<KeyFrame>> tracks;
};

struct ArmatureData {
    std::string name;
    std::string file;  // the ".ExportJson" file it came from
    float frameRate = 60.0f;
    std::vector<BoneData> bones;
    std::vector<int> parentsFirst;        // bone indexes, every parent before its children
    std::vector<MovementData> movements;  // in file order (playWithIndex counts them)
    std::vector<std::string> atlases;     // sprite-frame atlases the displays use

    int boneIndex(const std::string& boneName) const;
    const MovementData* findMovement(const std::string& movementName) const;
    // The pose of bone `bone` at `frame` (fractional) of `movement`.
    BonePose poseAt(const MovementData& movement, int bone, float frame) const;
};

// The values of a track at `frame`: before the first keyframe the first one holds, after
// the last the last one holds, in between the two neighbours are blended by the easing
// of the earlier one; the display index never blends.
BonePose evaluateTrack(const std::vector<KeyFrame>& track, float frame);

// a + (b - a) * t for every blended value; the display switches to b's once t > 0.
BonePose blendPoses(const BonePose& a, const BonePose& b, float t);

struct ArmatureFile {
    std::vector<ArmatureData> armatures;
};

// Reads an armature file. On any fault returns nullopt and sets `error` to one line that
// names the file and the field at fault. Logs nothing, so it can run on any thread.
std::optional<ArmatureFile> parseArmatureFile(const std::string& text, const std::string& fileName,
                                              std::string& error);

}  // namespace engine
