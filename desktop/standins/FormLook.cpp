#include "desktop/standins/FormLook.h"

#include <algorithm>
#include <array>

#include "engine/core/Scene.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/Texture.h"

namespace desktop::formlook {
namespace {

constexpr char kCardPicture[] = "HS_card.png";
constexpr float kCardCap = 64.0f;
constexpr char kGoPicture[] = "HS_button_go.png";
constexpr char kStopPicture[] = "HS_button_stop.png";
constexpr char kQuietPicture[] = "HS_button_quiet.png";
constexpr float kButtonCap = 36.0f;

constexpr engine::Color4B kCardColour{255, 248, 226, 255};
constexpr engine::Color4B kGoColour{86, 158, 62, 255};
constexpr engine::Color4B kStopColour{214, 72, 52, 255};
constexpr engine::Color4B kQuietColour{204, 150, 92, 255};

// The picture stretched to `size` with its corners (`cap` pixels of each edge) kept as
// drawn: nine parts, the middle ones stretched. False when the picture is missing.
bool addStretched(engine::Node* parent, const std::string& file, engine::Vec2 centre,
                  engine::Size size, float cap, int z) {
    // Three columns and three rows need at least 3 pixels each way; a smaller picture counts as
    // missing and the caller draws its box.
    engine::Texture* texture = engine::textures().addImage(file);
    if (texture == nullptr || texture->getPixelsWide() < 3 || texture->getPixelsHigh() < 3) {
        return false;
    }
    const float w = static_cast<float>(texture->getPixelsWide());
    const float h = static_cast<float>(texture->getPixelsHigh());
    // The same cap is used on the picture and on the target, so corners are cropped rather than
    // scaled when space is short. A face 84 high with cap 36 keeps 36 at each end and stretches
    // the middle over the remaining 12.
    const float capX = std::min({cap, w / 2 - 1, size.width / 2});
    const float capY = std::min({cap, h / 2 - 1, size.height / 2});
    const std::array<float, 4> fromX{0, capX, w - capX, w};
    const std::array<float, 4> fromY{0, capY, h - capY, h};  // from the picture's top
    const std::array<float, 4> toX{0, capX, size.width - capX, size.width};
    const std::array<float, 4> toY{0, capY, size.height - capY, size.height};  // from the top
    auto* holder = engine::Node::create();
    holder->setPosition(centre.x - size.width / 2, centre.y - size.height / 2);
    parent->addChild(holder, z);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            const float partW = fromX[i + 1] - fromX[i];
            const float partH = fromY[j + 1] - fromY[j];
            // A target no larger than its two corners has a middle of zero width or height, which
            // needs no sprite.
            if (partW <= 0 || partH <= 0 || toX[i + 1] <= toX[i] || toY[j + 1] <= toY[j]) {
                continue;
            }
            engine::Sprite* part =
                engine::Sprite::createWithTexture(texture, {fromX[i], fromY[j], partW, partH});
            part->setAnchorPoint({0.0f, 0.0f});
            // Rows are counted from the top but positions from the bottom, so a part sits at its
            // lower edge: with height 84 and cap 36 the top row starts at 48 and the bottom row at
            // 0.
            part->setPosition(toX[i], size.height - toY[j + 1]);
            part->setScaleX((toX[i + 1] - toX[i]) / partW);
            part->setScaleY((toY[j + 1] - toY[j]) / partH);
            holder->addChild(part);
        }
    }
    return true;
}

void addBox(engine::Node* parent, engine::Color4B colour, engine::Vec2 centre, engine::Size size,
            int z) {
    auto* box = engine::LayerColor::create(colour, size.width, size.height);
    box->setPosition(centre.x - size.width / 2, centre.y - size.height / 2);
    parent->addChild(box, z);
}

}  // namespace

void addCard(engine::Node* parent, engine::Vec2 centre, engine::Size size, int z) {
    if (!addStretched(parent, kCardPicture, centre, size, kCardCap, z)) {
        addBox(parent, kCardColour, centre, size, z);
    }
}

void addButtonFace(engine::Node* parent, ButtonLook look, engine::Vec2 centre, engine::Size size,
                   int z) {
    const char* picture = look == ButtonLook::Go     ? kGoPicture
                          : look == ButtonLook::Stop ? kStopPicture
                                                     : kQuietPicture;
    const engine::Color4B colour = look == ButtonLook::Go     ? kGoColour
                                   : look == ButtonLook::Stop ? kStopColour
                                                              : kQuietColour;
    if (!addStretched(parent, picture, centre, size, kButtonCap, z)) {
        addBox(parent, colour, centre, size, z);
    }
}

// The label goes in at z 1, above cards and faces at their default 0. The result is null when no
// label could be made, so callers check it before use.
engine::Label* addLabel(engine::Node* parent, const std::string& words, float size,
                        engine::Color4B colour, engine::Vec2 at, float wrapWidth) {
    engine::Label* label = engine::Label::createWithSystemFont(
        words, kFont, size, engine::Size(wrapWidth, 0.0f),
        wrapWidth > 0.0f ? engine::TextHAlignment::CENTER : engine::TextHAlignment::LEFT);
    if (label != nullptr) {
        label->setTextColor(colour);
        label->setPosition(at);
        parent->addChild(label, 1);
    }
    return label;
}

engine::Label* addLine(engine::Node* parent, const std::string& words, float size,
                       engine::Color4B colour, engine::Vec2 at, float maxWidth) {
    engine::Label* label = addLabel(parent, words, size, colour, at);
    if (label != nullptr) {
        const float width = label->getContentSize().width;
        if (width > maxWidth && width > 0.0f) {
            label->setScale(maxWidth / width);
        }
    }
    return label;
}

}  // namespace desktop::formlook
