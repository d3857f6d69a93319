// Any text as an armature file: the reader either gives armatures or one error line; what
// it gives is consistent (parents exist and come first, tracks name real bones) and every
// track can be evaluated anywhere, before, inside and after the movement.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/media/ArmatureData.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto file = engine::parseArmatureFile(text, "fuzz.ExportJson", error);
    require(file.has_value() == error.empty());
    if (!file) {
        return 0;
    }
    for (const engine::ArmatureData& armature : file->armatures) {
        const int bones = static_cast<int>(armature.bones.size());
        require(armature.parentsFirst.size() == armature.bones.size());
        std::vector<bool> placed(armature.bones.size(), false);
        for (int bone : armature.parentsFirst) {
            require(bone >= 0 && bone < bones && !placed[bone]);
            const int parent = armature.bones[bone].parent;
            require(parent == -1 || (parent >= 0 && parent < bones && placed[parent]));
            placed[bone] = true;
        }
        for (const engine::MovementData& movement : armature.movements) {
            require(armature.findMovement(movement.name) != nullptr);
            for (const auto& [bone, track] : movement.tracks) {
                require(bone >= 0 && bone < bones);
                const float duration = static_cast<float>(movement.duration);
                for (float frame :
                     {-1.0f, 0.0f, 0.5f, duration / 3.0f, duration, duration + 7.5f}) {
                    const engine::BonePose pose = armature.poseAt(movement, bone, frame);
                    const engine::BonePose blended =
                        engine::blendPoses(armature.bones[bone].rest, pose, 0.5f);
                    (void)blended;
                }
                (void)track;
            }
        }
    }
    return 0;
}
