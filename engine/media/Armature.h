#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/draw/Sprite.h"
#include "engine/media/ArmatureData.h"

namespace engine {

class Armature;

enum class MovementEventType { Start, Complete, LoopComplete };

const char* toString(MovementEventType type);

// Plays the named movements of one armature. Time runs in the armature's frames (its
// frame rate times the seconds of each engine frame, times the speed scale).
//
// Events, each delivered during the armature's per-frame update:
// - Start: at the first frame after play() (so a handler bound right after play() sees it);
// - LoopComplete: each time a looping movement passes its last frame (one step that passes
//   it more than a hundred times, after a long stall, reports a hundred);
// - Complete: once, when a movement that does not loop reaches its last frame; it then
//   holds its last pose.
// A handler may play another movement, stop, or remove the armature from its parent.
class ArmatureAnimation {
public:
    using MovementEventCallback =
        std::function<void(Armature*, MovementEventType, const std::string& movementID)>;

    explicit ArmatureAnimation(Armature& armature) : armature_(armature) {}
    ArmatureAnimation(const ArmatureAnimation&) = delete;
    ArmatureAnimation& operator=(const ArmatureAnimation&) = delete;

    // durationTo: frames of cross-fade from the current pose; -1 takes the movement's
    // own. loop: -1 the movement's own setting, 0 plays once, anything else loops. An
    // unknown name is logged once and changes nothing.
    void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    // The index-th movement in file order; out of range is logged and ignored.
    void playWithIndex(int index, int durationTo = -1, int loop = -1);
    // Ends the movement where it is, with no event; the pose stays.
    void stop();
    void pause();
    void resume();

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // A movement that does not loop reached its end (and stays on its last pose).
    bool isComplete() const { return complete_; }
    // The movement playing or last played; "" before any and after stop().
    const std::string& getCurrentMovementID() const { return movementID_; }
    // Position within the movement, in frames.
    float getCurrentFrame() const { return frame_; }
    int getMovementCount() const;
    std::vector<std::string> getMovementNames() const;
    void setSpeedScale(float scale);
    float getSpeedScale() const { return speedScale_; }

    void setMovementEventCallFunc(MovementEventCallback callback) {
        callback_ = std::move(callback);
    }

    // Advances by dt seconds; the armature calls it once a frame.
    void update(float dt);

private:
    // False when the handler started something else, so the caller must stop.
    bool fire(MovementEventType type, std::uint64_t generation);
    void applyPose();

    Armature& armature_;
    const MovementData* movement_ = nullptr;
    std::string movementID_;
    float frame_ = 0.0f;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool complete_ = false;
    bool startPending_ = false;
    float speedScale_ = 1.0f;
    std::vector<BonePose> blendFrom_;
    float blendFrames_ = 0.0f;
    float blendElapsed_ = 0.0f;
    std::uint64_t generation_ = 0;
    MovementEventCallback callback_;
};

// A skeletal animation as a node: bones with pictures, posed by the movements of its
// data. The armature's origin is its position (its content size is zero); every bone
// draws its current picture centred on the bone, in bone z order (file order among equal
// z), between the armature's negative-z and other children.
//
// An armature whose data is not loaded is still made, empty (draws nothing, plays
// nothing), after one log line, so callers never hold a null node.
class Armature : public Node {
public:
    static Armature* create(const std::string& name);

    ArmatureAnimation* getAnimation() { return animation_.get(); }
    const std::string& getArmatureName() const { return name_; }
    // nullptr for an empty armature.
    const ArmatureData* getArmatureData() const { return data_.get(); }

    std::size_t getBoneCount() const { return bones_.size(); }
    // The bone's current pose (relative to its parent bone), or nullptr for no such bone.
    const BonePose* getBonePose(const std::string& boneName) const;
    // Bone space to armature space.
    AffineTransform getBoneTransform(const std::string& boneName) const;
    // The opacity the bone draws with (its own times its ancestors'), 0..255.
    float getBoneDisplayedOpacity(const std::string& boneName) const;
    // The picture the bone shows now, or nullptr.
    Sprite* getBoneDisplay(const std::string& boneName) const;

    void onEnter() override;
    void update(float dt) override;
    void draw(Canvas& canvas, const DrawState& state) override;

    Armature();
    ~Armature() override;

private:
    friend class ArmatureAnimation;
    struct Bone {
        BonePose pose;
        AffineTransform world;
        float opacity = 255.0f;
        std::vector<RefPtr<Sprite>> displays;
    };

    bool initWithData(const std::string& name, std::shared_ptr<const ArmatureData> data);
    void setPoses(const std::vector<BonePose>& poses);
    std::vector<BonePose> currentPoses() const;
    int findBone(const std::string& boneName) const;

    std::string name_;
    std::shared_ptr<const ArmatureData> data_;
    std::vector<Bone> bones_;
    std::vector<int> drawOrder_;
    std::unique_ptr<ArmatureAnimation> animation_;
};

}  // namespace engine
