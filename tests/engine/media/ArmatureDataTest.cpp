/*
 * Checks how armature data is evaluated and read: easing curves, interpolation between keyframes,
 * and the parsing of good and bad JSON files. The pure functions are tested first, from tables of
 * inputs and expected values. One valid document is then parsed and its bones, tracks and
 * filled-in values are inspected. The rejection tests build text through nested helpers, keys into
 * a track and a track into an armature, write it to the scratch folder and load it through the
 * shared manager. They judge the outcome by the return value, the captured log and what the
 * manager holds afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/ArmatureData.h"
#include "engine/media/ArmatureDataManager.h"
#include "tests/engine/media/ArmatureTestFixture.h"

namespace {

using engine::BonePose;
using engine::Easing;
using engine::KeyFrame;

// ---- Easing and track evaluation ------------------------------------------------------------

struct EasingCase {
    Easing easing;
    float t;
    float expected;
};

TEST(ArmatureEasingTest, ShapesProgressAndKeepsTheEnds) {
    // The last two rows go outside 0..1 and expect the nearest end, so progress has to be clamped
    // before a curve is applied. Unclamped, squaring -1 would give 1 instead of 0.
    const EasingCase cases[] = {
        {Easing::Linear, 0.25f, 0.25f},       {Easing::Step, 0.99f, 0.0f},
        {Easing::Step, 1.0f, 1.0f},           {Easing::EaseIn, 0.5f, 0.25f},
        {Easing::EaseOut, 0.5f, 0.75f},       {Easing::EaseInOut, 0.25f, 0.125f},
        {Easing::EaseInOut, 0.75f, 0.875f},   {Easing::SineIn, 0.5f, 0.29289322f},
        {Easing::SineOut, 0.5f, 0.70710677f}, {Easing::SineInOut, 0.5f, 0.5f},
        {Easing::EaseIn, -1.0f, 0.0f},        {Easing::EaseOut, 2.0f, 1.0f},
    };
    for (const EasingCase& c : cases) {
        // A tolerance is needed because the sine results are rounded decimals; the easing number
        // in the message tells which row failed, as the loop goes on after a mismatch.
        EXPECT_NEAR(engine::applyEasing(c.easing, c.t), c.expected, 1e-5f)
            << "easing " << static_cast<int>(c.easing) << " at " << c.t;
    }
    // Only the presence of a result is checked here, not which easing a name maps to. The parsing
    // test further down ties "sineOut" to its value.
    for (const char* name :
         {"linear", "step", "easeIn", "easeOut", "easeInOut", "sineIn", "sineOut", "sineInOut"}) {
        EXPECT_TRUE(engine::easingFromName(name).has_value()) << name;
    }
    // An unknown name yields an empty optional rather than a default curve, which lets the file
    // reader reject the keyframe that used it.
    EXPECT_FALSE(engine::easingFromName("bounce").has_value());
}

// Pose fields that are not parameters keep their defaults. The easing belongs to the stretch that
// starts at this key, so the one given to the last key of a track has nothing to shape.
KeyFrame key(int frame, float x, float rotation, int display, Easing easing = Easing::Linear) {
    KeyFrame k;
    k.frame = frame;
    k.pose.x = x;
    k.pose.rotation = rotation;
    k.pose.display = display;
    k.easing = easing;
    return k;
}

struct TrackCase {
    float frame;
    float x;
    float rotation;
    int display;
};

// The sampled frames cover the places where behaviour changes: before the first key, exactly on a
// key, between two keys, and after the last. The display index is not interpolated; it stays that
// of the earlier key until the next key is reached.
TEST(ArmatureTrackTest, InterpolatesBetweenNeighboursAndHoldsOutside) {
    // x: 10 -> 30 linear over 5..15, then held with a step to 100 at 20, then eased in.
    const std::vector<KeyFrame> track = {key(5, 10.0f, 0.0f, 0), key(15, 30.0f, 90.0f, 1),
                                         key(20, 100.0f, 90.0f, 2, Easing::EaseIn),
                                         key(30, 200.0f, 450.0f, 0)};
    // Worked examples: frame 17.5 is half-way from 15 to 20, so x = 30 + 0.5 * 70 = 65. Frame 25
    // is half-way from 20 to 30, but that stretch eases in, so progress is 0.25, giving x = 100 +
    // 0.25 * 100 = 125 and rotation = 90 + 0.25 * 360 = 180.
    const TrackCase cases[] = {
        {0.0f, 10.0f, 0.0f, 0},  // before the first keyframe: the first one holds
        {5.0f, 10.0f, 0.0f, 0},     {10.0f, 20.0f, 45.0f, 0},  // half-way, old picture
        {14.5f, 29.0f, 85.5f, 0},   {15.0f, 30.0f, 90.0f, 1},  // the picture switches on the key
        {17.5f, 65.0f, 90.0f, 1},    // linear again (the easing is the earlier key's)
        {25.0f, 125.0f, 180.0f, 2},  // ease-in: a quarter of the way at half time
        {30.0f, 200.0f, 450.0f, 0},  // rotation beyond a full turn is kept, not wrapped
        {45.0f, 200.0f, 450.0f, 0},  // after the last: the last holds
    };
    for (const TrackCase& c : cases) {
        const BonePose pose = engine::evaluateTrack(track, c.frame);
        EXPECT_NEAR(pose.x, c.x, 1e-4f) << "frame " << c.frame;
        // Rotation gets a looser tolerance than x because its values are larger and float rounding
        // grows with them.
        EXPECT_NEAR(pose.rotation, c.rotation, 1e-3f) << "frame " << c.frame;
        EXPECT_EQ(pose.display, c.display) << "frame " << c.frame;
    }
}

TEST(ArmatureTrackTest, StepEasingHoldsUntilTheNextKeyframe) {
    const std::vector<KeyFrame> track = {key(0, 0.0f, 0.0f, 0, Easing::Step), key(10, 50.0f, 0, 1)};
    // Progress is 0.99 here, which a step turns into 0, so x is still that of the first key. At
    // frame 10 the second key itself applies and x jumps to 50 with no value in between.
    EXPECT_FLOAT_EQ(engine::evaluateTrack(track, 9.9f).x, 0.0f);
    EXPECT_FLOAT_EQ(engine::evaluateTrack(track, 10.0f).x, 50.0f);
}

// ---- Reading files ----------------------------------------------------------------------------

const char* const kValidFile = R"({
  "format": "orchard-armature-1",
  "atlases": ["sheet.plist"],
  "armatures": [{
    "name": "hero",
    "frameRate": 30,
    "bones": [
      {"name": "arm", "parent": "body", "z": 2, "x": 10, "rotation": 45,
       "displays": [{"frame": "arm.png", "x": 4}, {"file": "arm2.png"}]},
      {"name": "body", "opacity": 200, "displays": [{"frame": "body.png"}]},
      {"name": "empty"}
    ],
    "movements": [
      {"name": "wave", "duration": 20, "loop": true, "blend": 4,
       "bones": {"arm": [{"frame": 0, "rotation": 0},
                         {"frame": 10, "y": 5, "easing": "sineOut"},
                         {"frame": 20, "rotation": 90, "display": 1}]}},
      {"name": "idle", "duration": 1, "bones": {}}
    ]
  }]
})";

TEST(ArmatureFileTest, ReadsBonesMovementsAndFillsLeftOutValues) {
    std::string error;
    // The second argument is a label for the data and for messages; the text comes from the
    // constant, so no file has to exist on disk for this test.
    const auto file = engine::parseArmatureFile(kValidFile, "hero.ExportJson", error);
    ASSERT_TRUE(file.has_value()) << error;
    // The fatal form is used for sizes because the lines after it index into the vector and would
    // read past its end if the count were wrong.
    ASSERT_EQ(file->armatures.size(), 1u);
    const engine::ArmatureData& hero = file->armatures[0];
    EXPECT_EQ(hero.name, "hero");
    EXPECT_EQ(hero.file, "hero.ExportJson");
    EXPECT_FLOAT_EQ(hero.frameRate, 30.0f);
    // The atlas list stands at the root of the file, yet it is expected on the armature, so an
    // armature can be used without going back to its file.
    EXPECT_EQ(hero.atlases, std::vector<std::string>{"sheet.plist"});
    ASSERT_EQ(hero.bones.size(), 3u);
    // Parents are stored as indices into the bones vector, with -1 for a bone that has none. "arm"
    // is bone 0 and names "body", which is bone 1, so names can only be resolved once the whole
    // list is known.
    EXPECT_EQ(hero.bones[0].parent, 1);  // a parent may come later in the file
    EXPECT_EQ(hero.bones[1].parent, -1);
    EXPECT_EQ(hero.bones[0].z, 2);
    EXPECT_FLOAT_EQ(hero.bones[0].rest.x, 10.0f);
    EXPECT_FLOAT_EQ(hero.bones[0].rest.rotation, 45.0f);
    // The file gives no display for this bone, so the first picture is the default; the bone
    // without pictures gets -1 because index 0 would point at nothing.
    EXPECT_EQ(hero.bones[0].rest.display, 0);
    EXPECT_EQ(hero.bones[2].rest.display, -1);  // no pictures: shows nothing
    EXPECT_FLOAT_EQ(hero.bones[1].rest.opacity, 200.0f);
    ASSERT_EQ(hero.bones[0].displays.size(), 2u);
    EXPECT_EQ(hero.bones[0].displays[0].frame, "arm.png");
    EXPECT_FLOAT_EQ(hero.bones[0].displays[0].x, 4.0f);
    EXPECT_EQ(hero.bones[0].displays[1].file, "arm2.png");
    // Parents before children.
    EXPECT_EQ(hero.parentsFirst, (std::vector<int>{1, 0, 2}));

    ASSERT_EQ(hero.movements.size(), 2u);
    const engine::MovementData& wave = hero.movements[0];
    EXPECT_EQ(wave.name, "wave");
    EXPECT_EQ(wave.duration, 20);
    EXPECT_TRUE(wave.loop);
    EXPECT_EQ(wave.blendFrames, 4);
    // Tracks are looked up by bone index, not name: 0 is "arm". Each key is stored as a complete
    // pose, so evaluation needs no knowledge of which values the file left out.
    const auto& track = wave.tracks.at(0);
    ASSERT_EQ(track.size(), 3u);
    // The second key keeps the first one's rotation and the rest pose's x.
    EXPECT_FLOAT_EQ(track[1].pose.rotation, 0.0f);
    // No key of this track mentions x, so the 10 comes from the rest pose. Rotation differs: the
    // first key sets it to 0, and the second inherits that 0 rather than the rest pose's 45.
    EXPECT_FLOAT_EQ(track[1].pose.x, 10.0f);
    EXPECT_FLOAT_EQ(track[1].pose.y, 5.0f);
    EXPECT_EQ(track[1].easing, Easing::SineOut);
    // The third keeps the second one's y.
    EXPECT_FLOAT_EQ(track[2].pose.y, 5.0f);
    EXPECT_EQ(track[2].pose.display, 1);
    EXPECT_FALSE(hero.movements[1].loop);
    // The addresses are compared, so the lookup has to return the stored movement itself and not a
    // copy. An unknown name gives null, which callers must check for.
    EXPECT_EQ(hero.findMovement("idle"), &hero.movements[1]);
    EXPECT_EQ(hero.findMovement("run"), nullptr);
    // A bone without a track keeps its rest pose.
    EXPECT_EQ(hero.poseAt(wave, 1, 7.0f), hero.bones[1].rest);
}

// Both arguments are raw JSON arrays pasted in unchecked, which lets a case inject a fault at a
// known place. The armature is named "a" and is the first in its file, so expected messages begin
// with armatures[0].
std::string oneArmature(const std::string& bones, const std::string& movements) {
    return R"({"format": "orchard-armature-1", "armatures": [{"name": "a", "bones": )" + bones +
           R"(, "movements": )" + movements + "}]}";
}

// The root has exactly one picture, so 0 is its only picture index and a keyframe asking for
// display 3 is out of range.
const std::string kTwoBones =
    R"([{"name": "root", "displays": [{"frame": "r.png"}]}, {"name": "tip", "parent": "root"}])";

// The track goes to bone "root" of the first movement, which fixes the path in the expected
// messages. With the default duration of 10, a key at frame 11 lies past the end.
std::string oneTrack(const std::string& keys, int duration = 10) {
    return oneArmature(kTwoBones, R"([{"name": "m", "duration": )" + std::to_string(duration) +
                                      R"(, "bones": {"root": )" + keys + "}}]");
}

struct BadFile {
    const char* what;
    std::string text;
    // Matched as a substring, so a case may give the full path with its reason, or only the part
    // that matters. The two-bone cycle gives just the reason, leaving open which of the bones is
    // blamed.
    std::string field;  // expected in the log line
};

class ArmatureBadFileTest : public media_test::MediaTest {};

TEST_F(ArmatureBadFileTest, EachFaultIsRejectedWithOneLineNamingFileAndField) {
    // Each text is meant to carry a single fault, with the rest valid, so the one log line can
    // only be about that fault. When a field is added to the format, its wrong type and wrong
    // range belong in this table.
    const BadFile cases[] = {
        {"not JSON", "{\"format\": ", "not JSON"},
        {"trailing text", std::string(kValidFile) + " {}", "not JSON"},
        {"root not an object", "[1, 2]", "root: must be an object"},
        {"wrong format", R"({"format": "orchard-atlas-1", "armatures": []})", "root.format"},
        {"no format", R"({"armatures": []})", "root.format: missing"},
        {"unknown root field", R"({"format": "orchard-armature-1", "armature": []})",
         "root.armature: unknown field"},
        {"no armatures", R"({"format": "orchard-armature-1"})", "root.armatures: missing"},
        {"armatures not an array", R"({"format": "orchard-armature-1", "armatures": {}})",
         "root.armatures: must be an array"},
        {"atlas not a string",
         R"({"format": "orchard-armature-1", "atlases": [3], "armatures": []})", "root.atlases[0]"},
        {"missing bones",
         R"({"format": "orchard-armature-1", "armatures": [{"name": "a", "movements": []}]})",
         "armatures[0].bones: missing"},
        {"no bone at all", oneArmature("[]", "[]"), "armatures[0].bones: must not be empty"},
        {"bone name a number", oneArmature(R"([{"name": 5}])", "[]"),
         "armatures[0].bones[0].name: must be a string"},
        {"bone without name", oneArmature(R"([{"z": 1}])", "[]"),
         "armatures[0].bones[0].name: missing"},
        {"two bones of one name", oneArmature(R"([{"name": "b"}, {"name": "b"}])", "[]"),
         "armatures[0].bones[1].name"},
        {"unknown parent",
         oneArmature(R"([{"name": "b"}, {"name": "c", "parent": "ghost"}])", "[]"),
         "armatures[0].bones[1].parent: no bone named \"ghost\""},
        {"parents in a cycle",
         oneArmature(
             R"([{"name": "r"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}])",
             "[]"),
         "is its own ancestor"},
        {"own parent", oneArmature(R"([{"name": "a", "parent": "a"}])", "[]"),
         "armatures[0].bones[0].parent: bone \"a\" is its own ancestor"},
        {"position a string", oneArmature(R"([{"name": "a", "x": "left"}])", "[]"),
         "armatures[0].bones[0].x: must be a number"},
        {"opacity too high", oneArmature(R"([{"name": "a", "opacity": 300}])", "[]"),
         "armatures[0].bones[0].opacity"},
        {"z not whole", oneArmature(R"([{"name": "a", "z": 1.5}])", "[]"),
         "armatures[0].bones[0].z: must be an integer"},
        {"display with frame and file",
         oneArmature(R"([{"name": "a", "displays": [{"frame": "x.png", "file": "y.png"}]}])", "[]"),
         "armatures[0].bones[0].displays[0]: needs exactly one"},
        {"display index past the pictures",
         oneArmature(R"([{"name": "a", "display": 1, "displays": [{"frame": "x.png"}]}])", "[]"),
         "armatures[0].bones[0].display"},
        {"frame rate zero",
         R"({"format": "orchard-armature-1", "armatures": [{"name": "a", "frameRate": 0, "bones": [{"name": "b"}], "movements": []}]})",
         "armatures[0].frameRate"},
        {"movement without duration", oneArmature(kTwoBones, R"([{"name": "m", "bones": {}}])"),
         "armatures[0].movements[0].duration: missing"},
        {"movement of no frames",
         oneArmature(kTwoBones, R"([{"name": "m", "duration": 0, "bones": {}}])"),
         "armatures[0].movements[0].duration"},
        {"loop not a flag",
         oneArmature(kTwoBones, R"([{"name": "m", "duration": 5, "loop": "yes", "bones": {}}])"),
         "armatures[0].movements[0].loop: must be true or false"},
        {"two movements of one name",
         oneArmature(
             kTwoBones,
             R"([{"name": "m", "duration": 5, "bones": {}}, {"name": "m", "duration": 5, "bones": {}}])"),
         "armatures[0].movements[1].name"},
        {"movement without tracks", oneArmature(kTwoBones, R"([{"name": "m", "duration": 5}])"),
         "armatures[0].movements[0].bones: missing"},
        {"track of an unknown bone",
         oneArmature(kTwoBones,
                     R"([{"name": "m", "duration": 5, "bones": {"leg": [{"frame": 0}]}}])"),
         "armatures[0].movements[0].bones.leg: no bone named \"leg\""},
        {"track not an array", oneTrack(R"({"frame": 0})"),
         "armatures[0].movements[0].bones.root: must be a non-empty array"},
        {"empty track", oneTrack("[]"), "armatures[0].movements[0].bones.root"},
        {"keyframe without frame", oneTrack(R"([{"x": 1}])"),
         "armatures[0].movements[0].bones.root[0].frame: missing"},
        {"keyframe past the end", oneTrack(R"([{"frame": 11}])"),
         "armatures[0].movements[0].bones.root[0].frame"},
        {"keyframes out of order", oneTrack(R"([{"frame": 5}, {"frame": 5}])"),
         "armatures[0].movements[0].bones.root[1].frame: must be later"},
        {"keyframe value of the wrong type", oneTrack(R"([{"frame": 0, "rotation": "fast"}])"),
         "armatures[0].movements[0].bones.root[0].rotation: must be a number"},
        {"keyframe picture out of range", oneTrack(R"([{"frame": 0, "display": 3}])"),
         "armatures[0].movements[0].bones.root[0].display"},
        {"unknown easing", oneTrack(R"([{"frame": 0, "easing": "bounce"}])"),
         "armatures[0].movements[0].bones.root[0].easing: unknown easing \"bounce\""},
        {"unknown keyframe field", oneTrack(R"([{"frame": 0, "alpha": 3}])"),
         "armatures[0].movements[0].bones.root[0].alpha: unknown field"},
    };
    int index = 0;
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per case keeps the cases independent: the manager tracks files by name, so
        // reusing one could let an earlier result answer for a later text.
        const std::string name = "bad" + std::to_string(index++) + ".ExportJson";
        writeFile(name, c.text);
        // The log collects lines for the whole test; without clearing it, the count of one below
        // would fail from the second case on.
        logLines().clear();
        EXPECT_FALSE(engine::armatureData().addArmatureFileInfo(name));
        EXPECT_FALSE(engine::armatureData().isFileLoaded(name));
        // This assertion is fatal because the next lines read the first entry. It also ends the
        // whole loop, so cases after a wrong line count are not run.
        ASSERT_EQ(logLines().size(), 1u);
        // Searching with the quotes included makes sure the whole file name is reported and not
        // merely a longer name containing it.
        EXPECT_NE(logLines()[0].find("\"" + name + "\""), std::string::npos) << logLines()[0];
        EXPECT_NE(logLines()[0].find(c.field), std::string::npos) << logLines()[0];
    }
    // Nothing of a rejected file is kept.
    EXPECT_EQ(engine::armatureData().getArmatureData("a"), nullptr);
}

TEST_F(ArmatureBadFileTest, MissingFileIsOneLineAndLoadingAgainAfterAFixWorks) {
    EXPECT_FALSE(engine::armatureData().addArmatureFileInfo("later.ExportJson"));
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("later.ExportJson"), std::string::npos);
    // The same name now has valid content. The second load succeeds only if the earlier failure
    // was not remembered against that name.
    writeFile("later.ExportJson", oneArmature(kTwoBones, "[]"));
    EXPECT_TRUE(engine::armatureData().addArmatureFileInfo("later.ExportJson"));
    EXPECT_NE(engine::armatureData().getArmatureData("a"), nullptr);
}

TEST_F(ArmatureBadFileTest, LoadedFileIsNotReadAgainAndRemovalForgetsItsArmatures) {
    writeFile("a.ExportJson", oneArmature(kTwoBones, "[]"));
    ASSERT_TRUE(engine::armatureData().addArmatureFileInfo("a.ExportJson"));
    // The returned handle shares ownership of the data, which is what allows it to be read after
    // the removal at the end of this test.
    const auto first = engine::armatureData().getArmatureData("a");
    // Even a broken file on disk now does not replace what was loaded.
    writeFile("a.ExportJson", "broken");
    EXPECT_TRUE(engine::armatureData().addArmatureFileInfo("a.ExportJson"));
    // Equality of the handles shows that it is the same object and not an equal one parsed afresh.
    EXPECT_EQ(engine::armatureData().getArmatureData("a"), first);
    // Reading the broken text would have logged a line, so an empty log confirms that the second
    // request was answered from memory.
    EXPECT_TRUE(logLines().empty());

    // Removal goes by file name, while lookup goes by armature name, so the manager has to know
    // which armatures each file brought in.
    engine::armatureData().removeArmatureFileInfo("a.ExportJson");
    EXPECT_FALSE(engine::armatureData().isFileLoaded("a.ExportJson"));
    EXPECT_EQ(engine::armatureData().getArmatureData("a"), nullptr);
    // Whoever still holds the data keeps it.
    EXPECT_EQ(first->bones.size(), 2u);
}

}  // namespace
