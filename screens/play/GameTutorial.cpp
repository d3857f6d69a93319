// What the level-1 tutorial says beside its hand, and how the hand answers a tap the
// tutorial does not take: a newcomer sees at once which tile to tap and that the other
// taps were heard.
#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "engine/ui/Widget.h"
#include "platform/GlobalPlatform.h"
#include "screens/play/Game.h"

namespace {

constexpr const char* kLineFont = "DejaVu Sans";
constexpr float kLineFontSize = 34.0f;
constexpr float kLinePadding = 16.0f;
constexpr float kEdgeMargin = 12.0f;
// Between the board and the line; at the least, between the line and the board or a plank
// of the heads-up display.
constexpr float kLineGap = 18.0f;
constexpr float kPlankMargin = 1.0f;
constexpr engine::Color4B kLineBacking{32, 42, 54, 200};
constexpr int kPulseTag = 0x9a1d;
constexpr float kPulseScale = 1.35f;
constexpr float kPulseSeconds = 0.14f;

// The box the hand covers anywhere on its swing, pulsing.
engine::Rect handReach(const engine::Node& hand, const Game::HandSwing& swing) {
    const engine::Size size = hand.getContentSize();
    const float width = size.width * kPulseScale;
    const float height = size.height * kPulseScale;
    const engine::Vec2 anchor = hand.getAnchorPoint();
    const float left = std::min(swing.away.x, swing.near.x) - anchor.x * width;
    const float low = std::min(swing.away.y, swing.near.y) - anchor.y * height;
    return {left, low, std::fabs(swing.away.x - swing.near.x) + width,
            std::fabs(swing.away.y - swing.near.y) + height};
}

}  // namespace

std::optional<float> Game::plankEdge(const char* name, bool upper) const {
    const engine::Node* plank = gameLayout != nullptr
                                    ? engine::ui::findChildByName<engine::Node>(gameLayout, name)
                                    : nullptr;
    if (plank == nullptr) {
        return std::nullopt;
    }
    const engine::Size size = plank->getContentSize();
    const engine::Vec2 a = convertToNodeSpace(plank->convertToWorldSpace({0, 0}));
    const engine::Vec2 b =
        convertToNodeSpace(plank->convertToWorldSpace({size.width, size.height}));
    return upper ? std::max(a.y, b.y) : std::min(a.y, b.y);
}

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
    const auto onScreen = [&](float x) {
        return std::clamp(x, kEdgeMargin,
                          std::max(kEdgeMargin, visible.width - line.width - kEdgeMargin));
    };
    // Between the heads-up display's planks, closer to the board than the gap where there
    // is no more room (a short screen's board comes near them); a tile is never hidden.
    const float floor = plankEdge("Image_bottom", true).value_or(kEdgeMargin);
    const float ceiling = plankEdge("Image_top", false).value_or(visible.height - kEdgeMargin);
    const float low = std::min(bottom - kPlankMargin - line.height,
                               std::max(floor + kPlankMargin, bottom - kLineGap - line.height));
    const float high = std::max(top + kPlankMargin,
                                std::min(top + kLineGap, ceiling - kPlankMargin - line.height));
    const float nearSide = below ? low : high;
    const float centred = onScreen(tile->getPositionX() - line.width / 2);
    // Nor may the hand hide a word of it. The hand swings below and right of its tile, past
    // the board's edge from the bottom row: the line then moves beside the hand's whole
    // swing (at the size its pulse grows it to), or failing room there, to the board's
    // other side, where the hand never reaches.
    const engine::Rect reach = handReach(*hintHand, handSwingBeside(*tile));
    const engine::Vec2 places[] = {{centred, nearSide},
                                   {onScreen(reach.minX() - kLineGap - line.width), nearSide},
                                   {onScreen(reach.maxX() + kLineGap), nearSide},
                                   {centred, below ? high : low}};
    const auto clear = std::find_if(std::begin(places), std::end(places), [&](engine::Vec2 at) {
        return !engine::Rect(at.x, at.y, line.width, line.height).intersects(reach);
    });
    hintLine_->setPosition(clear == std::end(places) ? places[3] : *clear);
}
