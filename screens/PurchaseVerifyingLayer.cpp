/*
 * Covers the shop while a purchase is being checked, blocking touches and playing an animation
 * until an outcome or a timeout ends it. Entering the tree installs the touch listener and starts
 * the timer; closeWithOutcome() or giveUp() then leaves a message on the parent and removes the
 * overlay. GameManage::pPurchaseLayer is a plain pointer to the pending overlay, so each way out
 * clears it.
 */
#include "screens/PurchaseVerifyingLayer.h"

#include "engine/core/Director.h"
#include "engine/media/Armature.h"
#include "engine/media/ArmatureDataManager.h"
#include "platform/GlobalPlatform.h"
#include "screens/MoveTextLayer.h"
#include "screens/PanelLayout.h"
#include "state/GameManage.h"

namespace {

constexpr char kAnimationFile[] = "chongzhiyanzheng.ExportJson";
constexpr char kArmature[] = "chongzhiyanzheng";
constexpr char kChineseMovement[] = "chongzhi_zw";
constexpr char kEnglishMovement[] = "chongzhi_yw";
constexpr int kAnimationZOrder = 200;
constexpr char kGiveUpTask[] = "purchaseGiveUp";
constexpr std::uint8_t kVeilAlpha = 180;

}  // namespace

PurchaseVerifyingLayer* PurchaseVerifyingLayer::create() {
    return engine::createDefault<PurchaseVerifyingLayer>();
}

bool PurchaseVerifyingLayer::init() {
    const engine::Size visible = engine::director().getVisibleSize();
    return initWithColor(screens::veilColour(kVeilAlpha), visible.width, visible.height);
}

PurchaseVerifyingLayer::~PurchaseVerifyingLayer() {
    // Covers an overlay destroyed without leaving the tree through onExit(), which would otherwise
    // leave the shared pointer dangling.
    forgetIfPending();
}

void PurchaseVerifyingLayer::onEnter() {
    LayerColor::onEnter();
    // Made anew on each entry, because onExit() removes and drops it.
    listener_ = screens::swallowingListener();
    engine::director().eventDispatcher().addListener(listener_.get(), this);

    // The animation stays a child when the overlay leaves the tree, so entering again must not add
    // a second one.
    if (!built_) {
        built_ = true;
        engine::armatureData().addArmatureFileInfo(kAnimationFile);
        engine::Armature* animation = engine::Armature::create(kArmature);
        animation->getAnimation()->play(
            GlobalPlatform::isZh() ? kChineseMovement : kEnglishMovement, -1, -1);
        animation->setScale(1.0f);
        const engine::Size visible = engine::director().getVisibleSize();
        animation->setPosition(visible.width / 2, visible.height / 2);
        addChild(animation, kAnimationZOrder);
    }
    // Restarted on each entry, unlike the animation, so the full wait counts from the latest one.
    scheduleOnce([this](float) { giveUp(); }, kGiveUpSeconds, kGiveUpTask);
}

void PurchaseVerifyingLayer::onExit() {
    if (listener_) {
        engine::director().eventDispatcher().removeListener(listener_.get());
        listener_.reset();
    }
    forgetIfPending();
    LayerColor::onExit();
}

void PurchaseVerifyingLayer::forgetIfPending() {
    // Clears the pointer only if it still names this overlay; one registered since then keeps its
    // place. That also makes repeated calls harmless, as when closing is followed by onExit() and
    // the destructor.
    if (GameManage::pPurchaseLayer == this) {
        GameManage::pPurchaseLayer = nullptr;
    }
}

void PurchaseVerifyingLayer::closeWithOutcome(bool success) {
    // Removing the overlay may release it; hold it until its message is placed.
    const engine::RefPtr<PurchaseVerifyingLayer> keep(this);
    forgetIfPending();
    // The parent has to be read before removeFromParent(). The message is added to it rather than
    // to the overlay, so that it stays visible after the overlay has gone.
    if (engine::Node* shop = getParent()) {
        if (MoveTextLayer* message = MoveTextLayer::create()) {
            const bool zh = GlobalPlatform::isZh();
            message->SetString(success ? (zh ? "购买成功" : "Purchase Success")
                                       : (zh ? "购买失败" : "Purchase Fail"),
                               MoveTextLayer::MoveUp);
            // Seven tenths of the way up: y = 896 for a visible height of 1280.
            message->setPosition(0.0f, engine::director().getVisibleSize().height * 0.7f);
            shop->addChild(message, kMessageZOrder);
        }
    }
    removeFromParent();
}

// Ends the wait without claiming success or failure, since no outcome is known at that point. With
// the shared pointer cleared, a later result no longer finds this overlay through it.
void PurchaseVerifyingLayer::giveUp() {
    // Leaving the tree may release the last reference to this overlay.
    const engine::RefPtr<PurchaseVerifyingLayer> keep(this);
    forgetIfPending();
    if (engine::Node* shop = getParent()) {
        if (MoveTextLayer* message = MoveTextLayer::create()) {
            message->SetString(GlobalPlatform::isZh() ? "请稍后再试" : "Please try again later",
                               MoveTextLayer::MoveUp);
            message->setPosition(0.0f, engine::director().getVisibleSize().height * 0.7f);
            shop->addChild(message, kMessageZOrder);
        }
    }
    removeFromParent();
}
