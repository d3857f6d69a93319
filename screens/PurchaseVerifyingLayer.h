#pragma once

#include "engine/core/Events.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "state/GameEnvironment.h"

// The veil the shop lays over itself while a purchase is under way. It takes every touch
// and plays the waiting animation until the purchase result removes it. A store that never
// answers would hold the player here for good, so after kGiveUpSeconds on screen it tells
// the player to try again later and goes; a success that comes after that is still
// credited, without a message.
//
// While it exists GameManage::pPurchaseLayer may point at it; however it goes (the
// result, the time-out, its scene replaced, the game ending), it clears that pointer.
class PurchaseVerifyingLayer : public engine::LayerColor, public PurchaseOverlayLink {
public:
    static constexpr float kGiveUpSeconds = 30.0f;
    static constexpr int kMessageZOrder = 201;

    static PurchaseVerifyingLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void closeWithOutcome(bool success) override;

    PurchaseVerifyingLayer() = default;

protected:
    ~PurchaseVerifyingLayer() override;

private:
    void giveUp();
    void forgetIfPending();

    engine::RefPtr<engine::TouchListener> listener_;
    bool built_ = false;
};
