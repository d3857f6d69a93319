// The share picture: a promotional card with the score for a Chinese-language host, a
// snapshot of the screen for the others, written to the writable folder.
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/LabelAtlas.h"
#include "engine/draw/RenderTexture.h"
#include "engine/draw/Sprite.h"
#include "engine/store/FileLookup.h"
#include "platform/GlobalPlatform.h"
#include "state/GameManage.h"

namespace {

constexpr char kTag[] = "state";
constexpr char kCardPicture[] = "erweima.jpg";
constexpr char kDigits[] = "yx_FSnumber.png";
constexpr int kDigitWidth = 39;
constexpr int kDigitHeight = 52;
constexpr float kScoreScale = 0.8f;
constexpr float kScoreX = 240.0f;
constexpr float kScoreY = 665.0f;
constexpr int kCardWidth = 480;
constexpr int kCardHeight = 704;

// The card: the picture from its lower left corner, the score over its top.
engine::RenderTexture* drawCard() {
    const std::int32_t score =
        GameManage::TotalScore != 0 ? GameManage::TotalScore : GameManage::getHighScore();
    engine::RenderTexture* target = engine::RenderTexture::create(kCardWidth, kCardHeight);
    engine::Sprite* picture = engine::Sprite::create(kCardPicture);
    if (target == nullptr || picture == nullptr) {
        return nullptr;
    }
    if (engine::LabelAtlas* label = engine::LabelAtlas::create(std::to_string(score), kDigits,
                                                               kDigitWidth, kDigitHeight, "0")) {
        label->setScale(kScoreScale);
        label->setPosition(kScoreX, kScoreY);
        picture->addChild(label);
    }
    const engine::Size size = picture->getContentSize();
    picture->setPosition(size.width / 2, size.height / 2);
    target->beginWithClear(0, 0, 0, 0);
    target->drawNode(picture);
    target->end();
    return target;
}

engine::RenderTexture* drawScreen() {
    const engine::Size window = engine::director().getWinSize();
    engine::RenderTexture* target = engine::RenderTexture::create(
        static_cast<int>(std::trunc(window.width)), static_cast<int>(std::trunc(window.height)));
    if (target == nullptr) {
        return nullptr;
    }
    target->beginWithClear(0, 0, 0, 0);
    target->drawScene();
    target->end();
    return target;
}

}  // namespace

void GameManage::saveScreenshot(const std::string& name,
                                std::function<void(const std::string& path)> callback) {
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    engine::ImageFormat format = engine::ImageFormat::PNG;
    if (extension == ".jpg") {
        format = engine::ImageFormat::JPEG;
    } else if (extension != ".png") {
        engine::log(engine::LogLevel::Warning, kTag,
                    "share picture \"" + name + "\" not drawn: only .png and .jpg are written");
        return;
    }
    // A target that cannot be made or written has said so in the log; the caller still
    // hears back, as it would after a failed write.
    if (engine::RenderTexture* target = GlobalPlatform::isZh() ? drawCard() : drawScreen()) {
        target->saveToFile(name, format, true);
    }
    // The scheduler takes nodes only, and the player state is none; after the next frame
    // is drawn is the same moment.
    engine::director().runAfterDraw(
        [path = engine::files().writableFolder() + name, callback = std::move(callback)] {
            if (callback) {
                callback(path);
            }
        });
}
