/*
 * Lays out a text panel from top to bottom and turns taps back into choices. build moves y down
 * past the title, the lines and the choices, and keeps each choice's centre in positions_ under
 * the same index as in choices_. The touch listener looks a tap up among those centres and hands
 * the index to choose, which runs the action. The veil has to be initialised before build, which
 * takes all its measures from the content size.
 */
#include "screens/PlaceholderPanel.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/draw/Label.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"

namespace screens {
namespace {

constexpr char kFont[] = "Noto Sans CJK SC";
constexpr float kTitleSize = 56.0f;
constexpr float kLineSize = 34.0f;
constexpr float kChoiceSize = 44.0f;
constexpr float kChoicePitch = 110.0f;
// How far from a choice's centre a tap still takes it.
constexpr float kChoiceHalfWidth = 260.0f;
constexpr float kChoiceHalfHeight = 45.0f;
constexpr char kClickSound[] = "fk_button_tongyong.mp3";
// Wider than a choice's half width of 260, which leaves 50 units of card on either side of the
// bars.
constexpr float kCardHalfWidth = 310.0f;
constexpr float kCardMargin = 40.0f;

}  // namespace

PlaceholderPanel::~PlaceholderPanel() {
    // The listener's callback captures this, so it must leave the dispatcher before the panel is
    // gone. It is null when build never ran.
    if (listener_) {
        engine::director().eventDispatcher().removeListener(listener_.get());
    }
}

bool PlaceholderPanel::initVeil(std::uint8_t alpha) {
    const engine::Size visible = engine::director().getVisibleSize();
    if (!initWithColor({32, 42, 54, alpha}, visible.width, visible.height)) {
        return false;
    }
    // The veil is see-through; what stands on it is not.
    setCascadeOpacityEnabled(false);
    return true;
}

std::string PlaceholderPanel::inLanguage(const std::string& english, const std::string& chinese) {
    return GlobalPlatform::isZh() ? chinese : english;
}

void PlaceholderPanel::build(const std::string& title, const std::vector<std::string>& lines,
                             std::vector<Choice> choices) {
    choices_ = std::move(choices);
    const engine::Size size = getContentSize();
    float y = size.height * 0.72f;
    if (engine::Label* heading = engine::Label::createWithSystemFont(title, kFont, kTitleSize)) {
        heading->setPosition(size.width / 2, y);
        heading->setTextColor({255, 226, 150, 255});
        heading->enableShadow();
        addChild(heading);
    }
    y -= 100.0f;
    for (const std::string& line : lines) {
        if (engine::Label* text = engine::Label::createWithSystemFont(line, kFont, kLineSize)) {
            text->setPosition(size.width / 2, y);
            addChild(text);
        }
        // Moves down even when the label could not be made, so the rows below keep their places.
        y -= 60.0f;
    }
    y -= 50.0f;
    for (const Choice& choice : choices_) {
        auto* back = engine::LayerColor::create({84, 140, 60, 255}, 2 * kChoiceHalfWidth,
                                                2 * kChoiceHalfHeight);
        // The bar is placed by its lower left corner and the caption by its centre, hence the half
        // sizes taken off here only.
        back->setPosition(size.width / 2 - kChoiceHalfWidth, y - kChoiceHalfHeight);
        addChild(back);
        if (engine::Label* text =
                engine::Label::createWithSystemFont(choice.caption, kFont, kChoiceSize)) {
            text->setPosition(size.width / 2, y);
            addChild(text);
        }
        // Kept outside the label check: a choice without a caption still needs its entry, or the
        // later indexes would no longer match choices_.
        positions_.emplace_back(size.width / 2, y);
        y -= kChoicePitch;
    }
    // An opaque card under the contents, so that a panel over another reads on its own.
    const float top = size.height * 0.72f + kCardMargin + kTitleSize / 2;
    // After the loop y lies one pitch below the last choice, so the pitch is added back. With
    // height 1000, two lines and two choices, the choices stand at 450 and 340 and y ends at 230;
    // bottom is 230 + 110 - 45 - 40 = 255.
    const float bottom = y + kChoicePitch - kChoiceHalfHeight - kCardMargin;
    const float left = size.width / 2 - kCardHalfWidth;
    auto* rim =
        engine::LayerColor::create({232, 214, 170, 255}, 2 * kCardHalfWidth + 8, top - bottom + 8);
    rim->setPosition(left - 4, bottom - 4);
    // The rim is 8 units larger than the card and shifted by 4, so 4 units show on each side. The
    // negative orders put both under the contents, although they are added last.
    addChild(rim, -2);
    auto* card = engine::LayerColor::create({44, 56, 70, 255}, 2 * kCardHalfWidth, top - bottom);
    card->setPosition(left, bottom);
    addChild(card, -1);
    listener_ = engine::TouchListener::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [](engine::Touch*) { return true; };
    listener_->onTouchEnded = [this](engine::Touch* touch) {
        // positions_ is in the panel's own coordinates, so the tap is converted before it is
        // compared.
        const engine::Vec2 at = convertToNodeSpace(touch->getLocation());
        for (std::size_t i = 0; i < positions_.size(); ++i) {
            // The centres are 110 apart and a bar reaches 45 up and down, which leaves 20 units
            // between bars; a tap can match one choice at most.
            if (std::fabs(at.x - positions_[i].x) <= kChoiceHalfWidth &&
                std::fabs(at.y - positions_[i].y) <= kChoiceHalfHeight) {
                choose(i);
                // Nothing of the panel may be touched after choose, since the action may have
                // removed and released it.
                return;
            }
        }
    };
    engine::director().eventDispatcher().addListener(listener_.get(), this);
}

engine::Vec2 PlaceholderPanel::choicePosition(std::size_t index) const {
    return index < positions_.size() ? convertToWorldSpace(positions_[index]) : engine::Vec2();
}

void PlaceholderPanel::choose(std::size_t index) {
    if (index >= choices_.size()) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    // The action may remove the panel; keep it alive until the action is done.
    const engine::RefPtr<PlaceholderPanel> keep(this);
    // Run from a copy, so an action that changes choices_ does not destroy the function being
    // executed. The action must not be empty, as calling an empty std::function throws.
    const std::function<void()> action = choices_[index].action;
    action();
}

}  // namespace screens
