/*
 * Advances the current movement of an armature and turns its data into posed, drawn bones. Each
 * node update goes to the animation, which moves a float frame position, samples a pose for each
 * bone, cross-fades from the poses captured at play time, and hands the set back to the armature.
 * The armature composes transforms and opacities from parents to children, and draw reads the
 * results. The armature shares ownership of its data, which keeps the animation's raw movement
 * pointer valid. play and stop raise a generation counter, by which update notices that an event
 * handler changed the movement under it.
 */
#include "engine/media/Armature.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/media/ArmatureDataManager.h"

namespace engine {

namespace {

constexpr const char* kTag = "armature";
// Frame counts are sums of float steps; a hair's breadth short of the end is the end.
constexpr float kFrameEpsilon = 1e-3f;
// Loop ends one step may report: a long stall must not call the handler for every loop.
constexpr int kMostLoopEvents = 100;

// Scale applies before rotation, and the bone's offset is added last. With rotation 90 and both
// scales 1, radians is -pi/2, cosR 0 and sinR -1, so the bone's x axis turns to (0, -1), pointing
// down.
AffineTransform poseTransform(const BonePose& pose) {
    // Clockwise degrees, as for nodes: negative in a y-up frame.
    const float radians = -pose.rotation * std::numbers::pi_v<float> / 180.0f;
    const float cosR = std::cos(radians);
    const float sinR = std::sin(radians);
    return {cosR * pose.scaleX,
            sinR * pose.scaleX,
            -sinR * pose.scaleY,
            cosR * pose.scaleY,
            pose.x,
            pose.y};
}

}  // namespace

const char* toString(MovementEventType type) {
    switch (type) {
        case MovementEventType::Start:
            return "Start";
        case MovementEventType::Complete:
            return "Complete";
        case MovementEventType::LoopComplete:
            return "LoopComplete";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

// ---- ArmatureAnimation ----------------------------------------------------------------------

void ArmatureAnimation::play(const std::string& movementName, int durationTo, int loop) {
    const ArmatureData* data = armature_.getArmatureData();
    if (data == nullptr) {
        return;  // an empty armature; its creation was logged
    }
    const MovementData* movement = data->findMovement(movementName);
    if (movement == nullptr) {
        log(LogLevel::Error, kTag,
            "armature \"" + data->name + "\" has no movement \"" + movementName + "\"");
        return;
    }
    // A negative durationTo takes the blend length stored with the movement, while 0 switches at
    // once.
    const int blend = durationTo < 0 ? movement->blendFrames : durationTo;
    blendFrames_ = static_cast<float>(blend);
    blendElapsed_ = 0.0f;
    if (blend > 0) {
        // Must be captured before applyPose below overwrites the bones. During an unfinished fade
        // this takes the already mixed pose, so the new movement sets out from what is on screen.
        blendFrom_ = armature_.currentPoses();
    } else {
        blendFrom_.clear();
    }
    movement_ = movement;
    movementID_ = movement->name;
    loop_ = loop < 0 ? movement->loop : loop > 0;
    frame_ = 0.0f;
    playing_ = true;
    paused_ = false;
    complete_ = false;
    // A flag rather than a count: playing twice before the next update sends one Start, for the
    // newer movement.
    startPending_ = true;
    // An update still on the stack, whose handler called play, finds its saved number out of date
    // and quits, even when the same movement was restarted.
    ++generation_;
    // Poses the bones without waiting for an update. With a blend the weight is still 0 here, so
    // the captured pose stays.
    applyPose();
}

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    const ArmatureData* data = armature_.getArmatureData();
    if (data == nullptr) {
        return;
    }
    if (index < 0 || index >= static_cast<int>(data->movements.size())) {
        log(LogLevel::Error, kTag,
            "armature \"" + data->name + "\" has no movement number " + std::to_string(index));
        return;
    }
    play(data->movements[static_cast<std::size_t>(index)].name, durationTo, loop);
}

// With movement_ null, update and applyPose return early. frame_ keeps its last value.
void ArmatureAnimation::stop() {
    playing_ = false;
    paused_ = false;
    complete_ = false;
    startPending_ = false;
    movement_ = nullptr;
    movementID_.clear();
    blendFrom_.clear();
    ++generation_;
}

void ArmatureAnimation::pause() {
    if (playing_) {
        paused_ = true;
    }
}

void ArmatureAnimation::resume() {
    paused_ = false;
}

int ArmatureAnimation::getMovementCount() const {
    const ArmatureData* data = armature_.getArmatureData();
    return data == nullptr ? 0 : static_cast<int>(data->movements.size());
}

std::vector<std::string> ArmatureAnimation::getMovementNames() const {
    std::vector<std::string> names;
    if (const ArmatureData* data = armature_.getArmatureData()) {
        for (const MovementData& movement : data->movements) {
            names.push_back(movement.name);
        }
    }
    return names;
}

// Negative, infinite and NaN scales are dropped and the old one stays. Zero is accepted: the
// movement then stands still but still counts as playing.
void ArmatureAnimation::setSpeedScale(float scale) {
    if (std::isfinite(scale) && scale >= 0.0f) {
        speedScale_ = scale;
    }
}

bool ArmatureAnimation::fire(MovementEventType type, std::uint64_t generation) {
    if (callback_) {
        // Copies: the handler may replace the handler or the movement.
        const MovementEventCallback callback = callback_;
        const std::string movementID = movementID_;
        callback(&armature_, type, movementID);
    }
    // The caller passes the number it saved before its first event, so a change made in an earlier
    // handler counts too. Pausing does not change it.
    return generation == generation_;
}

// The order is pending Start, then time, then pose, then end events, so handlers of the end events
// already see the bones at the new frame.
void ArmatureAnimation::update(float dt) {
    if (!playing_ || paused_ || movement_ == nullptr) {
        return;
    }
    // A handler may take the armature's last reference away.
    const RefPtr<Armature> keepAlive(&armature_);
    const std::uint64_t generation = generation_;
    if (startPending_) {
        // Cleared before the handler runs, so that a play inside the handler can set it again for
        // its own Start.
        startPending_ = false;
        if (!fire(MovementEventType::Start, generation)) {
            return;
        }
    }
    // Converts seconds to frames: 0.5 s at frame rate 24 and speed 2 gives 24 frames. A negative
    // dt counts as zero.
    const float advance = std::max(0.0f, dt) * armature_.getArmatureData()->frameRate * speedScale_;
    const auto duration = static_cast<float>(movement_->duration);
    // The fade runs in the same scaled frames as the movement, so a higher speed also shortens the
    // fade.
    blendElapsed_ += advance;
    frame_ += advance;
    if (!loop_) {
        if (frame_ + kFrameEpsilon < duration) {
            applyPose();
            return;
        }
        frame_ = duration;
        // State is settled before the event goes out; written afterwards, it would undo a play
        // made by the handler.
        playing_ = false;
        complete_ = true;
        applyPose();
        fire(MovementEventType::Complete, generation);
        return;
    }
    // Whole loops are counted at once: a stalled frame or a huge speed can pass the end
    // more often than a float frame count can be stepped back one loop at a time.
    const float passed = std::floor((frame_ + kFrameEpsilon) / duration);
    int wraps = 0;
    if (passed >= 1.0f) {
        // With duration 10 and frame_ 25.5, passed is 2 and the remainder 5.5. An infinite
        // position has no remainder, so it restarts at 0.
        frame_ = std::isfinite(frame_) ? std::fmod(frame_, duration) : 0.0f;
        // At frame_ 9.9995 of 10 the epsilon counts a loop, yet fmod leaves 9.9995. Without this
        // reset the next step would count the same end again.
        if (frame_ + kFrameEpsilon >= duration) {
            frame_ = 0.0f;
        }
        // The comparison comes before the cast because converting a float too large for int is
        // undefined.
        wraps = passed < static_cast<float>(kMostLoopEvents) ? static_cast<int>(passed)
                                                             : kMostLoopEvents;
    }
    applyPose();
    for (int i = 0; i < wraps; ++i) {
        if (!fire(MovementEventType::LoopComplete, generation)) {
            return;
        }
    }
}

void ArmatureAnimation::applyPose() {
    const ArmatureData* data = armature_.getArmatureData();
    if (data == nullptr || movement_ == nullptr) {
        return;
    }
    std::vector<BonePose> poses(data->bones.size());
    // The second test also guards the division below: elapsed is at least 0, so blendFrames_ must
    // be above 0 here.
    const bool blending = !blendFrom_.empty() && blendElapsed_ < blendFrames_;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        poses[i] = data->poseAt(*movement_, static_cast<int>(i), frame_);
        if (blending) {
            poses[i] = blendPoses(blendFrom_[i], poses[i], blendElapsed_ / blendFrames_);
        }
    }
    if (!blending) {
        blendFrom_.clear();
    }
    armature_.setPoses(poses);
}

// ---- Armature -------------------------------------------------------------------------------

Armature::Armature() : animation_(std::make_unique<ArmatureAnimation>(*this)) {}

Armature::~Armature() = default;

Armature* Armature::create(const std::string& name) {
    std::shared_ptr<const ArmatureData> data = armatureData().getArmatureData(name);
    if (!data) {
        log(LogLevel::Error, kTag,
            "no loaded armature file holds armature \"" + name + "\"; it stays empty");
    }
    return createInitialised<Armature>(
        [&](Armature& armature) { return armature.initWithData(name, std::move(data)); });
}

bool Armature::initWithData(const std::string& name, std::shared_ptr<const ArmatureData> data) {
    if (!init()) {
        return false;
    }
    name_ = name;
    data_ = std::move(data);
    // The bone and draw lists stay empty, so draw has nothing to loop over and setPoses returns
    // early.
    if (!data_) {
        return true;
    }
    // Atlases go in before the sprites below look up their frames by name.
    for (const std::string& atlas : data_->atlases) {
        if (!spriteFrames().isSpriteFramesWithFileLoaded(atlas)) {
            spriteFrames().addSpriteFramesWithFile(atlas);
        }
    }
    bones_.resize(data_->bones.size());
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        for (const DisplayData& display : data_->bones[i].displays) {
            Sprite* sprite = display.frame.empty()
                                 ? Sprite::create(display.file)
                                 : Sprite::createWithSpriteFrameName(display.frame);
            // A blank sprite keeps the slot filled, because poses pick pictures by their position
            // in this list.
            if (sprite == nullptr) {
                sprite = Sprite::create();
            }
            sprite->setPosition(display.x, display.y);
            sprite->setRotation(display.rotation);
            sprite->setScale(display.scaleX, display.scaleY);
            bones_[i].displays.emplace_back(sprite);
        }
        drawOrder_.push_back(static_cast<int>(i));
    }
    // Lower z draws first. Bones with z 0, -1, 0 are drawn in the order 1, 0, 2.
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                     [&](int a, int b) { return data_->bones[a].z < data_->bones[b].z; });
    std::vector<BonePose> rest;
    for (const BoneData& bone : data_->bones) {
        rest.push_back(bone.rest);
    }
    // The rest pose gives the bones valid transforms before any movement is played.
    setPoses(rest);
    return true;
}

void Armature::setPoses(const std::vector<BonePose>& poses) {
    if (!data_ || poses.size() != bones_.size()) {
        return;
    }
    // Parents come first so that the parent's world and opacity below already belong to this set
    // of poses, not to the last one.
    for (int index : data_->parentsFirst) {
        Bone& bone = bones_[static_cast<std::size_t>(index)];
        bone.pose = poses[static_cast<std::size_t>(index)];
        const int parent = data_->bones[static_cast<std::size_t>(index)].parent;
        const AffineTransform local = poseTransform(bone.pose);
        const float ownOpacity = std::clamp(bone.pose.opacity, 0.0f, 255.0f);
        if (parent < 0) {
            bone.world = local;
            bone.opacity = ownOpacity;
        } else {
            const Bone& parentBone = bones_[static_cast<std::size_t>(parent)];
            bone.world = parentBone.world * local;
            // Half over half multiplies: 128 under a parent at 128 gives about 64.25. Staying in
            // float avoids rounding at each level of the skeleton.
            bone.opacity = ownOpacity * parentBone.opacity / 255.0f;
        }
    }
}

std::vector<BonePose> Armature::currentPoses() const {
    std::vector<BonePose> poses;
    poses.reserve(bones_.size());
    for (const Bone& bone : bones_) {
        poses.push_back(bone.pose);
    }
    return poses;
}

int Armature::findBone(const std::string& boneName) const {
    return data_ ? data_->boneIndex(boneName) : -1;
}

// Points into bones_, so the values change with later poses and the pointer must not outlive the
// armature.
const BonePose* Armature::getBonePose(const std::string& boneName) const {
    const int index = findBone(boneName);
    return index < 0 ? nullptr : &bones_[static_cast<std::size_t>(index)].pose;
}

AffineTransform Armature::getBoneTransform(const std::string& boneName) const {
    const int index = findBone(boneName);
    return index < 0 ? AffineTransform::identity() : bones_[static_cast<std::size_t>(index)].world;
}

float Armature::getBoneDisplayedOpacity(const std::string& boneName) const {
    const int index = findBone(boneName);
    return index < 0 ? 0.0f : bones_[static_cast<std::size_t>(index)].opacity;
}

Sprite* Armature::getBoneDisplay(const std::string& boneName) const {
    const int index = findBone(boneName);
    if (index < 0) {
        return nullptr;
    }
    const Bone& bone = bones_[static_cast<std::size_t>(index)];
    const int display = bone.pose.display;
    if (display < 0 || display >= static_cast<int>(bone.displays.size())) {
        return nullptr;
    }
    return bone.displays[static_cast<std::size_t>(display)].get();
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::update(float dt) {
    animation_->update(dt);
}

void Armature::draw(Canvas& canvas, const DrawState& state) {
    for (int index : drawOrder_) {
        const Bone& bone = bones_[static_cast<std::size_t>(index)];
        const int display = bone.pose.display;
        // Display -1 hides only this bone's own picture; its children keep the transforms setPoses
        // gave them and still draw.
        if (display < 0 || display >= static_cast<int>(bone.displays.size()) ||
            bone.opacity <= 0.0f) {
            continue;
        }
        DrawState boneState;
        boneState.world = state.world * bone.world;
        // Rounded to a byte only here: 128 from the node and 127.5 from the bone give 64.
        boneState.opacity = static_cast<std::uint8_t>(
            std::lround(static_cast<float>(state.opacity) * bone.opacity / 255.0f));
        boneState.color = state.color;
        bone.displays[static_cast<std::size_t>(display)]->visit(canvas, boneState);
    }
}

}  // namespace engine
