/*
 * Shows a line of red, shadowed text and starts two actions of equal length: the label's rise and
 * the removal of the whole layer.
 */
#include "screens/MoveTextLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/draw/Label.h"

namespace {

constexpr char kFont[] = "Helvetica";
constexpr float kFontSize = 80.0f;
constexpr float kRiseTo = 300.0f;

}  // namespace

MoveTextLayer* MoveTextLayer::create() {
    return engine::createDefault<MoveTextLayer>();
}

void MoveTextLayer::SetString(const std::string& newText, eMoveType type) {
    text = newText;
    moveType = type;
    engine::Label* label = engine::Label::createWithSystemFont(
        text, kFont, kFontSize, engine::Size(), engine::TextHAlignment::LEFT,
        engine::TextVAlignment::TOP);
    if (label == nullptr) {
        return;
    }
    addChild(label);
    label->setTextColor({255, 0, 0, 255});
    label->enableShadow({0, 0, 0, 255}, {2, -2}, 0);
    // Measured from the layer's left edge, so a layer placed at x = 0 shows its text in the middle
    // of the visible width.
    const float middle = engine::director().getVisibleSize().width / 2;
    label->setPosition(middle, 0.0f);

    // The delay runs on the layer, not on the label, so removing the layer takes its label along.
    runAction(engine::Sequence::create(engine::DelayTime::create(kShowSeconds),
                                       engine::RemoveSelf::create()));
    switch (moveType) {
        case MoveUp:
            label->runAction(engine::MoveTo::create(kShowSeconds, {middle, kRiseTo}));
            break;
    }
}
