#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/GameBoard.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/draw/Sprite.h"
#include "engine/media/Armature.h"
#include "engine/ui/FocusRing.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/Widget.h"
#include "screens/ScreenLayer.h"
#include "state/GameEnvironment.h"

// The play scene's layer: the board of GameBoard, drawn, with its heads-up display, the
// player's touches, the props and the stage clock. Every tile is a background sprite
// (child of this layer, tag = cell index + kTileTagBase) carrying its picture as a child
// with tag kPictureTag.
class Game : public screens::ScreenBase<engine::Layer>, public GameBoard, public PlaySceneLink {
public:
    static constexpr int kTileTagBase = 100;
    static constexpr int kPictureTag = 1000;
    static constexpr int kHintHandZOrder = 5000;
    static constexpr int kLayoutZOrder = 40;
    static constexpr int kBannerTag = 9999;
    static constexpr int kBannerZOrder = 9999;
    static constexpr int kCountdownZOrder = 1000;
    static constexpr int kFlyingZOrder = 6000;
    static constexpr int kTileRingZOrder = 5500;
    static constexpr int kPairScore = 200;
    static constexpr int kComboBonus = 20;
    static constexpr float kComboWindow = 1.8f;
    static constexpr float kLowTime = 5.0f;
    static constexpr float kDeadlockDelay = 0.3f;
    static constexpr float kWinWait = 2.0f;
    static constexpr float kWinBonusPerSecond = 100.0f;
    // Name of the blast the bomb shows where each tile it took lay.
    static constexpr const char* kBlastName = "bombBlast";
    // Name of the line shown beside the tutorial hand.
    static constexpr const char* kHintLineName = "hintLine";
    // Name of the text shown instead of a board when the stage cannot be loaded.
    static constexpr const char* kLoadFailureName = "stageLoadFailure";
    // Keys of the play scene's own scheduled tasks.
    static constexpr const char* kExitGameKey = "exitGame";

    // A new scene holding a new, initialised play layer; nullptr when the layer cannot be
    // made (the caller then keeps its scene).
    static engine::Scene* scene();
    static Game* create();
    // The play layer a scene holds, or nullptr (for a scene of another screen or none).
    static Game* inScene(const engine::Scene* scene);
    // The play layer of the running scene, or nullptr.
    static Game* running();
    bool init() override;

    // --- Board model ---

    // Builds the board of stage stageIndex of level GameManage::gameLevel from
    // GameManage::levelJson, for the director's visible size and the host's screen shape.
    // A stage that does not load leaves an empty board (isStageLoaded() false).
    void initData();
    using GameBoard::initData;
    bool isStageLoaded() const { return stageLoaded_; }
    // The layout of the stage built last; empty when it was not in the catalogue.
    const std::string& currentLayoutName() const { return layoutName_; }

    // The cell of the topmost tile drawn under a location of this layer, or (-1, -1).
    GridPoint pointOfView(engine::Vec2 location) const;

    // --- Stage setup ---

    // Builds the current stage and draws it: every tile lit or dimmed by whether it is
    // free, and on level 1 the hand pointing at the first removable pair. A stage that
    // cannot be loaded shows a message instead of a board.
    void GameLevelInit();
    // The frame name of the picture of a cell, or none for a cell without a tile. The
    // pictures 9 and 15 stand for families of looks; each call picks one at random.
    std::optional<std::string> imageFilename(int index) const;
    // The draw order of a tile: higher layers over lower, and within a layer the tiles
    // nearer to column 0 and row 0 over their neighbours.
    int tileZOrder(int code, int column, int row, int layer) const;
    // Sets the tutorial hand below and right of a cell's tile, moving towards it and back
    // for ever; nothing without a hand or a tile.
    void pointHintHandAt(int index);
    // The two ends of the tutorial hand's swing beside a tile: away from it, and nearest.
    struct HandSwing {
        engine::Vec2 away;
        engine::Vec2 near;
    };
    static HandSwing handSwingBeside(const engine::Node& tile);
    // What the line beside the tutorial hand says, in the host's language.
    static const char* hintLineText();
    // The hand's answer to a tap the tutorial does not take.
    void pulseHintHand();

    // --- Reshuffle ---

    // Deals the pictures on the board again until a pair can be removed (up to ten times),
    // redraws them, and removes a pair by force when none can be removed even then.
    void refreshAll();
    // Gives every tile a new picture sprite for its cell, faded in; the backgrounds stay.
    void redrawPictures();
    // Run a moment after each removal that leaves the stage going: a board without a
    // removable pair is reshuffled. Nothing once the stage is over.
    void checkDeadlock();

    // --- Layout and HUD ---

    void initSound();
    void initView();
    // The banner of stage stageIndex sliding across, then the stage itself.
    void showStage();
    // Plays stage `index` (from 0) of the level first instead of its first stage, its banner
    // showing that stage (level designers); only while the first banner still runs.
    void startAtStage(int index);
    void refreshProps() override;
    bool isBoardLive() const override { return isPlaying; }
    void openPausePanel() override;
    void enterPause(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void enterBuy(engine::Ref* sender, engine::ui::Widget::TouchEventType type);

    // --- Touch selection and pair clearing ---

    // The touch-began handler: true when the touch selected a tile or removed a pair.
    bool onBoardTouchBegan(engine::Touch* touch);
    void setFruitSelected(int index);
    void setFruitUnSelected(int index);
    void showComboEffect(GridPoint point);
    // Either sprite may be missing (already flying); the other still flies.
    void showTwoCrush(engine::Sprite* first, engine::Sprite* second);
    void strictClearTwo();
    void animationEvent(engine::Armature* armature, engine::MovementEventType type,
                        const std::string& movementID);

    // --- Props ---

    void useBomb(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void useMirror(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void useRefresh(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // Pays a prop's price (1 refresh, 2 bomb, 3 mirror) from the gold; otherwise pauses the
    // level, opens the shop and answers false.
    bool CheckEnoughGold(int kind);
    static int propPrice(int kind);
    void bombFruit(GridPoint point);

    // --- Keyboard ---

    // In play the arrows move a ring over the free tiles, Enter or Space taps the ringed
    // tile, R, B and M use the props, P and the back key pause; with a panel over the
    // board, the back key presses its close button and Tab, the arrows and Enter its others.
    void onKeyReleased(engine::KeyCode key);
    // Rings the free tile nearest in the arrow's direction (with none ringed, the one
    // nearest the middle); false when none lies that way.
    bool moveTileFocus(engine::ui::FocusMove move);
    // The cell the ring is on, or -1.
    int focusedTile() const { return focusedTile_; }
    // The free tiles, by cell index.
    std::vector<int> freeTiles() const;

    // --- Clock, win and loss ---

    void update(float dt) override;
    void showTime();
    void showCountdown();
    void hideCountdown();
    void checkWin();
    void showWin();
    void exitGame(float elapsed);
    void gameOver();
    // A won level is waiting for its star rating.
    bool isWinPending() const { return winPending_; }

    // The tutorial hand, or none.
    engine::RefPtr<engine::Sprite> hintHand;

    engine::ui::Widget* gameLayout = nullptr;
    engine::ui::LoadingBar* timeBar = nullptr;
    engine::ui::TextAtlas* levelLabel = nullptr;
    engine::ui::TextAtlas* scoreLabel = nullptr;
    engine::ui::TextAtlas* comboLabel = nullptr;
    engine::ui::TextAtlas* refreshNumLabel = nullptr;
    engine::ui::TextAtlas* mirrorNumLabel = nullptr;
    engine::ui::TextAtlas* bombNumLabel = nullptr;
    engine::ui::TextAtlas* goldLabel = nullptr;
    engine::Node* countdownNode = nullptr;

    // Public so that creation helpers can build it; use create().
    Game();

protected:
    ~Game() override;

private:
    // A picture sprite for the cell, placed on a background of the given size and tinted
    // by whether the tile is free; nullptr when the cell has no picture.
    engine::Sprite* makePicture(int index, engine::Size background, bool free) const;
    void drawTiles();
    void showHintHand();
    void showLoadFailure();
    engine::Sprite* tileSprite(int index) const;
    // Gives a tile the free or not-free look.
    void setTileLook(engine::Sprite* tile, bool free) const;
    // Removes the tutorial hand when a removal outside the tutorial took one of its tiles.
    void dropHintIfTaken(int first, int second);
    void showBurst(engine::Vec2 at);
    void showBlast(engine::Vec2 at);
    void showScore();
    void bindButton(const std::string& name,
                    void (Game::*handler)(engine::Ref*, engine::ui::Widget::TouchEventType));
    void placeBars();
    // Stops everything of this scene's own: its clock, tasks, actions and touches. A win
    // still waiting for its rating is recorded at once, without a panel.
    void onLeave() override;
    void recordWin();
    void listenToKeys();
    void ringTile(int index);
    // Keeps the ring on a tile of the board: a ringed tile that went moves it to the
    // nearest free one.
    void keepTileFocus();
    // Shows the tutorial's line beside the board, on the side of the tile the hand points
    // to, while the hand shows, and takes it away with the hand.
    void keepHintLine();
    // The upper or lower edge of a plank of the heads-up display, in this layer's space;
    // nothing without the plank.
    std::optional<float> plankEdge(const char* name, bool upper) const;

    bool stageLoaded_ = false;
    int stageLevel_ = 0;  // the level the stage was built for
    std::string layoutName_;
    int sceneLevel_ = 0;  // the level this scene plays
    bool winPending_ = false;
    int finalScore_ = 0;  // the score of a won level, bonus included
    engine::RefPtr<engine::TouchListener> boardListener_;
    engine::RefPtr<engine::KeyListener> keyListener_;
    engine::RefPtr<engine::ui::FocusRing> tileRing_;
    int focusedTile_ = -1;
    engine::Vec2 focusPoint_;
    engine::RefPtr<engine::Node> hintLine_;
};
