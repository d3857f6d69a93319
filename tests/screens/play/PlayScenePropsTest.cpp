// The props as the player pays for them, and the HUD counters they change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/Armature.h"
#include "screens/GameBuy.h"
#include "state/SettingsKeys.h"
#include "tests/screens/play/PlaySceneSupport.h"

namespace {

using scenetest::kEightFree;
using scenetest::kTwoCovered;
using scenetest::PlaySceneTest;

// One row of the table below: the counters set before a button is pressed, and what the press must
// leave behind. The sounds, the tile count and the pause state are not stored here, because the
// test works them out from these fields.
struct PropCase {
    const char* name;
    const char* button;
    int stock;
    int gold;
    bool removablePair;  // the board offers a free pair when the prop is pressed
    // What follows.
    int stockAfter;
    int goldAfter;
    // Counted in pairs, so the board loses twice this many tiles.
    int pairsRemoved;
    bool shopOpens;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes, so it has to stay in the same namespace as PropCase.
void PrintTo(const PropCase& c, std::ostream* out) {
    *out << c.name;
}

// Prices show as neighbouring rows on either side of a limit: with no stock, 55 gold buys a bomb
// and leaves 0, 60 leaves 5, and 54 buys nothing and opens the shop. The mirror turns at 30 and 29
// in the same way, the refresh at 45 and 44. A change of price has to move both rows of its pair.
const PropCase kProps[] = {
    {"BombFromStock", "_bomb", 2, 0, true, 1, 0, 2, false},
    {"BombBoughtAtItsPrice", "_bomb", 0, 60, true, 0, 5, 2, false},
    {"BombAtExactPrice", "_bomb", 0, 55, true, 0, 0, 2, false},
    {"BombShortOfGoldOpensShop", "_bomb", 0, 54, true, 0, 54, 0, true},
    {"BombTakesCoveredPairs", "_bomb", 1, 0, false, 0, 0, 2, false},
    {"MirrorFromStock", "_mirror", 2, 0, true, 1, 0, 1, false},
    {"MirrorBoughtAtItsPrice", "_mirror", 0, 30, true, 0, 0, 1, false},
    {"MirrorShortOfGoldOpensShop", "_mirror", 0, 29, true, 0, 29, 0, true},
    {"MirrorWithoutPairKeepsTheGold", "_mirror", 0, 30, false, 0, 0, 0, false},
    {"MirrorWithoutPairKeepsTheStock", "_mirror", 1, 0, false, 1, 0, 0, false},
    {"RefreshFromStock", "_refresh", 1, 0, true, 0, 0, 0, false},
    {"RefreshBoughtAtItsPrice", "_refresh", 0, 45, true, 0, 0, 0, false},
    {"RefreshShortOfGoldOpensShop", "_refresh", 0, 44, true, 0, 44, 0, true},
};

class Props : public PlaySceneTest, public ::testing::WithParamInterface<PropCase> {};

// The row's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Props, ::testing::ValuesIn(kProps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Props, TakeStockOrGoldOrOpenTheShop) {
    const PropCase& c = GetParam();
    if (c.removablePair) {
        playLevel({{"eight", kEightFree}});
        setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    } else {
        // Two pictures, each once on top and once underneath: no pair can be taken by hand.
        playLevel({{"covered", kTwoCovered}});
        // Cells 3 and 5 lie on top with pictures 1 and 2, which do not match. The bomb can still
        // take 3 with 2 and 5 with 0, which empties the board.
        setPictures({{0, 2}, {2, 1}, {3, 1}, {5, 2}});
        // A negative x from checkLink() means no free pair. Checking it first keeps a changed
        // layout from passing as a "no pair" row.
        ASSERT_LT(game->checkLink().x, 0.0f);
    }
    // Points at the static counter of the prop under test, so that one body can set it before the
    // press and read it after for all three props.
    int* stock = std::string(c.button) == "_bomb"     ? &GameManage::bombNum
                 : std::string(c.button) == "_mirror" ? &GameManage::mirrorNum
                                                      : &GameManage::refreshNum;
    *stock = c.stock;
    GameManage::Gold = c.gold;
    // The counters were written directly, after the scene was built, so the scene has to be told
    // to take them up before the button is pressed.
    game->refreshProps();
    const int tilesBefore = tilesOnBoard();
    // Drops whatever was played while the level was set up, so the counts below belong to this one
    // tap.
    sounds->clear();

    tapWidget(c.button);

    EXPECT_EQ(played("fk_button_tongyong.mp3"), 1);
    EXPECT_EQ(*stock, c.stockAfter);
    EXPECT_EQ(GameManage::Gold, c.goldAfter);
    // On the eight-tile board a bomb goes from 8 to 4 and a mirror from 8 to 6, while a refresh or
    // an opened shop leaves 8.
    EXPECT_EQ(tilesOnBoard(), tilesBefore - 2 * c.pairsRemoved);
    EXPECT_EQ(game->clearedPairs, c.pairsRemoved);
    EXPECT_EQ(panelsIn<GameBuy>(scene()).size(), c.shopOpens ? 1u : 0u);
    // GameState is false while the shop stands open and true otherwise.
    EXPECT_EQ(GameManage::GameState, !c.shopOpens);
    // What the player sees and what is stored follow the counters.
    EXPECT_EQ(labelText(game->goldLabel), std::to_string(GameManage::Gold));
    // The default of -1 makes a key that was never stored fail even in the rows that end with 0
    // gold.
    EXPECT_EQ(engine::settings().getInteger(settings_keys::kGold, -1), GameManage::Gold);
    // Each prop's own sound, once, when it is used; a mirror that finds no pair is silent.
    const std::string button = c.button;
    const char* own = button == "_bomb"     ? "link_bomb.mp3"
                      : button == "_mirror" ? "link_daoju_chazhao.mp3"
                                            : "link_daoju_shuaxin.mp3";
    const bool used = !c.shopOpens && (button != "_mirror" || c.pairsRemoved > 0);
    EXPECT_EQ(played(own), used ? 1 : 0) << own;
    if (c.shopOpens) {
        // The clock must stand still for three seconds behind the panel and run again once
        // continueGame() hands play back.
        const float before = game->timeLeft;
        runSeconds(3.0);
        EXPECT_FLOAT_EQ(game->timeLeft, before) << "the clock ran behind the shop";
        panelsIn<GameBuy>(scene()).front()->continueGame();
        EXPECT_TRUE(GameManage::GameState);
        runSeconds(1.0);
        EXPECT_LT(game->timeLeft, before);
    }
}

TEST_F(PlaySceneTest, MirrorScoresLikeAPairByHandComboIncluded) {
    playLevel({{"eight", kEightFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    tapCell(12);
    tapCell(14);
    GameManage::mirrorNum = 1;
    tapWidget("_mirror");
    // The pair taken by hand is worth 200. The mirror's pair is the second in the run, so it earns
    // 200 plus one combo step of 20, 420 in all.
    EXPECT_EQ(GameManage::TotalScore, 200 + 200 + 20);
    EXPECT_EQ(labelText(game->comboLabel), "1");
    // Cells 12 and 14 were used by hand so that the lowest matching pair, 0 and 2, is still there
    // for the mirror.
    EXPECT_EQ(game->mapNodes[0]->imgid, 0) << "the mirror did not take the first free pair";
    EXPECT_EQ(game->mapNodes[2]->imgid, 0);
}

// --- The selection through the props ---

int sparklesOn(const engine::Node* tile) {
    int sparkles = 0;
    for (const engine::Node* child : tile->getChildren()) {
        const auto* armature = dynamic_cast<const engine::Armature*>(child);
        // Adds 1 for a match and 0 otherwise; the null test comes first because most casts of
        // other children give null.
        sparkles += armature != nullptr && armature->getArmatureName() == "xuanzhong_1";
    }
    return sparkles;
}

TEST_F(PlaySceneTest, TheSelectionSparklesForAThirdOfASecondAndAgainAfterAReshuffle) {
    playLevel({{"eight", kEightFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    tapCell(8);
    EXPECT_EQ(sparklesOn(tile(8)), 1);
    // Together with the 0.1 s below this makes 0.35 s, so the two checks stand 0.05 s either side
    // of the 0.3 s limit.
    runSeconds(0.25);
    EXPECT_EQ(sparklesOn(tile(8)), 1) << "gone before 0.3 s";
    runSeconds(0.1);
    EXPECT_EQ(sparklesOn(tile(8)), 0) << "still there after 0.3 s";

    GameManage::refreshNum = 1;
    tapWidget("_refresh");
    // The reshuffle changes pictures, not cells, so the selection stays on cell 8 and its tile
    // must be marked afresh.
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(8)));
    EXPECT_TRUE(shows(tile(8), "icon_over.png"));
    EXPECT_EQ(sparklesOn(tile(8)), 1) << "the reshuffled selection is not marked again";
    runSeconds(0.35);
    EXPECT_EQ(sparklesOn(tile(8)), 0);
}

TEST_F(PlaySceneTest, TheMirrorLeavesTheSelectionForTheNextTap) {
    playLevel({{"eight", kEightFree}});
    setPictures({{0, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 3}, {10, 3}, {12, 4}, {14, 4}});
    tapCell(8);
    GameManage::mirrorNum = 1;
    tapWidget("_mirror");
    ASSERT_EQ(game->clearedPairs, 1);
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, game->PointFromIndex(8)));
    // Cell 10 carries the same picture as cell 8, so this single tap completes a pair. Had the
    // selection been lost, it would only select cell 10 and the count would stay at 1.
    tapCell(10);
    EXPECT_EQ(game->clearedPairs, 2) << "the tile selected before the mirror was forgotten";
}

// The bomb's forced removals end the selection, and the tiles they take (covered or
// selected) fly as free tiles do.
TEST_F(PlaySceneTest, ForcedRemovalsClearTheSelectionAndFlyWithTheFreeLook) {
    playLevel({{"covered", kTwoCovered}});
    setPictures({{0, 2}, {2, 1}, {3, 1}, {5, 2}});
    tapCell(3);
    ASSERT_TRUE(shows(tile(3), "icon_over.png"));
    ASSERT_TRUE(shows(tile(0), "icon_hui.png"));
    // The sprites are collected and held before the bomb goes off, because tile() no longer finds
    // a tile once it is flying.
    std::vector<engine::RefPtr<engine::Sprite>> taken;
    for (int cell : {0, 2, 3, 5}) {
        taken.emplace_back(tile(cell));
    }
    GameManage::bombNum = 1;
    tapWidget("_bomb");
    EXPECT_EQ(game->clearedPairs, 2);
    // This point far off the board is what selectedPoint holds when nothing is selected.
    EXPECT_TRUE(GameBoard::isSamePoints(game->selectedPoint, {-1000.0f, -1000.0f}));
    for (const auto& sprite : taken) {
        EXPECT_TRUE(shows(sprite.get(), "icon_ground.png"));
        const engine::Node* face = picture(sprite.get());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getColor(), engine::Color3B::WHITE);
    }
}

TEST_F(PlaySceneTest, PropsDoNothingButClickWhileTheBoardIsNotLive) {
    openLevel({{"eight", kEightFree}});
    GameManage::bombNum = 1;
    GameManage::mirrorNum = 1;
    GameManage::refreshNum = 1;
    // One second lies well inside the banner's 2.4 s.
    runSeconds(1.0);  // the banner is showing
    // The handlers are called directly, so it is their own check of the board that must hold the
    // props back, not the way a touch reaches the buttons.
    game->useBomb(nullptr, engine::ui::Widget::TouchEventType::Ended);
    game->useMirror(nullptr, engine::ui::Widget::TouchEventType::Ended);
    game->useRefresh(nullptr, engine::ui::Widget::TouchEventType::Ended);
    EXPECT_EQ(GameManage::bombNum, 1);
    EXPECT_EQ(GameManage::mirrorNum, 1);
    EXPECT_EQ(GameManage::refreshNum, 1);
    EXPECT_EQ(played("fk_button_tongyong.mp3"), 3);
}

TEST_F(PlaySceneTest, CountersAndBadgesFollowTheStockAndGoldFromOutside) {
    // Set before the scene is built, so the labels and badges must pick the values up at opening.
    GameManage::bombNum = 3;
    GameManage::mirrorNum = 0;
    GameManage::refreshNum = 12;
    GameManage::Gold = 77;
    playLevel({{"eight", kEightFree}});
    EXPECT_EQ(labelText(game->bombNumLabel), "3");
    EXPECT_EQ(labelText(game->mirrorNumLabel), "0");
    EXPECT_EQ(labelText(game->refreshNumLabel), "12");
    EXPECT_EQ(labelText(game->goldLabel), "77");
    // Each prop button has its own Image_20, so the search starts from that button. It is visible
    // for a stock of 3 or 12 and hidden for 0.
    const auto badge = [this](const char* button) {
        return engine::ui::findNodeByName(widget(button), "Image_20")->isVisible();
    };
    EXPECT_TRUE(badge("_bomb"));
    EXPECT_FALSE(badge("_mirror"));
    EXPECT_TRUE(badge("_refresh"));
    for (const char* price : {"_refreshMoney", "_bombMoney", "_mirrorMoney"}) {
        EXPECT_FALSE(labelText(dynamic_cast<engine::ui::TextAtlas*>(widget(price))).empty());
    }
    EXPECT_EQ(labelText(dynamic_cast<engine::ui::TextAtlas*>(widget("_bombMoney"))), "55");

    // A purchase that lands during play shows at once.
    GameManage::PayCallBack(1, true);
    EXPECT_EQ(labelText(game->goldLabel), std::to_string(GameManage::Gold));
    // Only a rise is required, so the size of the purchase can change without touching this test.
    EXPECT_GT(GameManage::Gold, 77);
}

}  // namespace
