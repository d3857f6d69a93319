/*
 * Checks that loading one game mode's level catalogue after another leaves just the latest in
 * GameManage::levelJson, and that a mode without levels gives an empty array and one log line.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/LevelFiles.h"
#include "engine/core/Ref.h"
#include "state/GameManage.h"
#include "tests/board/BoardTestSupport.h"
#include "tests/board/LevelFolderFixture.h"

namespace {

using boardtest::LevelFileLookupTest;
using boardtest::LogCapture;

TEST_F(LevelFileLookupTest, GameModeCatalogueReplacesThePreviousOne) {
    GameManage::getInstance();  // set-up of the player state logs on its own
    struct Case {
        int mode;
        unsigned levels;
        const char* logged;  // "" for none
    };
    // Mode 1 returns after mode 2, so the sizes go 1, 0, 1, 0; levels that piled up or lingered
    // would show.
    const Case cases[] = {{1, 1, ""}, {2, 0, "llk_mode2.txt"}, {1, 1, ""}, {3, 0, "llk_mode3.txt"}};
    for (const Case& c : cases) {
        GameManage::gameMode = c.mode;
        LogCapture log;
        GameManage::loadLevelData();
        EXPECT_TRUE(GameManage::levelJson.isArray()) << c.mode;
        EXPECT_EQ(GameManage::levelJson.size(), c.levels) << c.mode;
        if (*c.logged == '\0') {
            EXPECT_TRUE(log.lines.empty()) << c.mode;
        } else {
            ASSERT_EQ(log.lines.size(), 1u) << c.mode;
            EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        }
    }
    // Mode 3 was loaded last, so the catalogue is empty here.
    EXPECT_EQ(stageLayoutName(GameManage::levelJson, 1, 0), "") << "no stage can be started";
    GameManage::resetForTests();
    engine::drainAutoreleasePool();
}

}  // namespace
