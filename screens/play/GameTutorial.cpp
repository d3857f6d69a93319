// What the level-1 tutorial says beside its hand, and how the hand answers a tap the
// tutorial does not take: a newcomer sees at once which tile to tap and that the other
// taps were heard.
#include <algorithm>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "platform/GlobalPlatform.h"
#include "screens/play/Game.h"

namespace {

constexpr const char* kLineFont = "DejaVu Sans";
constexpr float kLineFontSize = 34.0f;
constexpr float kLinePadding = 16.0f;
constexpr float kEdgeMargin = 12.0f;
// Between the board and the line.
constexpr float kLineGap = 18.0f;
constexpr engine::Color4B kLineBacking{32, 42, 54, 200};
constexpr int kPulseTag = 0x9a1d;
constexpr float kPulseScale = 1.35f;
constexpr float kPulseSeconds = 0.14f;

}  // namespace

const char* Game::hintLineText() {
    return GlobalPlatform::isZh() ? "点一下手指着的牌" : "Tap the tile the hand points to";
}

void Game::pulseHintHand() {
    if (!hintHand || hintHand->getActionByTag(kPulseTag) != nullptr) {
        return;
    }
    engine::Action* pulse =
        engine::Sequence::create(engine::ScaleTo::create(kPulseSeconds, kPulseScale),
                                 engine::ScaleTo::create(kPulseSeconds, 1.0f),
                                 engine::ScaleTo::create(kPulseSeconds, kPulseScale),
                                 engine::ScaleTo::create(kPulseSeconds, 1.0f));
    pulse->setTag(kPulseTag);
    hintHand->runAction(pulse);
}

void Game::keepHintLine() {
    const engine::Sprite* tile =
        hintHand && hintStep != 0 ? tileSprite(hintStep == 1 ? hintFirst : hintSecond) : nullptr;
    if (tile == nullptr) {
        if (hintLine_) {
            hintLine_->removeFromParent();
            hintLine_.reset();
        }
        return;
    }
    if (!hintLine_) {
        engine::Label* text =
            engine::Label::createWithSystemFont(hintLineText(), kLineFont, kLineFontSize);
        if (text == nullptr) {
            return;
        }
        text->setTextColor({255, 255, 255, 255});
        text->enableShadow({0, 0, 0, 200}, {2, -2}, 0);
        const engine::Size size = text->getContentSize();
        auto* backing = engine::LayerColor::create(kLineBacking, size.width + 2 * kLinePadding,
                                                   size.height + kLinePadding);
        text->setPosition(backing->getContentSize().width / 2,
                          backing->getContentSize().height / 2);
        backing->addChild(text);
        backing->setName(kHintLineName);
        hintLine_ = backing;
        // Under the hand, whose finger may reach over it.
        addChild(backing, kHintHandZOrder - 1);
    }
    // Beside the board on the side of the tile the hand points to (below it when the tile
    // lies in the lower half), so that it hides no tile, kept on the screen.
    const engine::Size visible = engine::director().getVisibleSize();
    const engine::Size line = hintLine_->getContentSize();
    float top = tile->getPositionY();
    float bottom = top;
    for (int i = 0; i < cellCount(); ++i) {
        if (const engine::Sprite* other = tileSprite(i)) {
            const float half = other->getContentSize().height * other->getScaleY() / 2;
            top = std::max(top, other->getPositionY() + half);
            bottom = std::min(bottom, other->getPositionY() - half);
        }
    }
    const bool below = tile->getPositionY() < (top + bottom) / 2;
    const float x = std::clamp(tile->getPositionX() - line.width / 2, kEdgeMargin,
                               std::max(kEdgeMargin, visible.width - line.width - kEdgeMargin));
    const float y = below ? std::max(kEdgeMargin, bottom - kLineGap - line.height)
                          : std::min(top + kLineGap, visible.height - line.height - kEdgeMargin);
    hintLine_->setPosition(x, y);
}
