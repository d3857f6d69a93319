#pragma once

#include <cstdint>

// What the rest of the game may ask of the live play scene. The scene itself lives above
// this folder; callers that run later than the screen that asked (purchases, videos, the
// app's background moment) reach it through gEnv, never through a pointer of their own.
class PlaySceneLink {
public:
    // Redraws the prop stock, the badges and the gold, and stores them.
    virtual void refreshProps() = 0;
    // The board takes touches and the stage clock runs.
    virtual bool isBoardLive() const = 0;
    // Pauses the level behind a pause panel on the play scene's own scene.
    virtual void openPausePanel() = 0;

protected:
    ~PlaySceneLink() = default;
};

// The purchase wait overlay as the player state reaches it when a purchase result arrives.
class PurchaseOverlayLink {
public:
    // Tells the player the outcome over the panel the overlay covers, and takes the
    // overlay down.
    virtual void closeWithOutcome(bool success) = 0;
    // The purchase it waits for, as GameManage::startPurchase named it; 0 for none.
    std::uint64_t awaitedPurchase() const { return awaited_; }
    void waitFor(std::uint64_t purchase) { awaited_ = purchase; }

protected:
    ~PurchaseOverlayLink() = default;

private:
    std::uint64_t awaited_ = 0;
};

// The process-wide environment record.
struct GameEnvironment {
    // The live play scene, or nullptr; the scene clears it when it is destroyed.
    PlaySceneLink* currentGame = nullptr;
    // The app is in the background: nothing may restart the frame loop.
    bool inBackground = false;
};

extern GameEnvironment gEnv;
