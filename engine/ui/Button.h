#pragma once

#include <string>

#include "engine/draw/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A widget with three looks: normal, pressed (while the finger is on it) and disabled
// (while it is not bright, which includes while it is disabled). Without a pressed picture
// the normal one is shown darkened while pressed; without a disabled picture the normal
// one is shown dimmed. Takes the size of its normal picture unless given a size of its
// own. An optional title is drawn centred over the picture. Touches are on from creation.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "",
                          TextureResType type = TextureResType::File);
    bool init() override;

    // An empty name leaves that look without a picture of its own.
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureResType type = TextureResType::File);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::File);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::File);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::File);
    const Picture& getNormalPicture() const { return normal_; }
    const Picture& getPressedPicture() const { return pressed_; }
    const Picture& getDisabledPicture() const { return disabled_; }

    // The title appears with its first non-empty text.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& family);
    void setTitleFontSize(float size);
    void setTitleColor(Color3B color);
    // nullptr until a title is set.
    Label* getTitleLabel() const { return title_.get(); }

    // Hovered: the normal picture grown and lit while the pointer rests on the button.
    enum class Look { Normal, Hovered, Pressed, Disabled };
    // The look drawn now.
    Look getLook() const;

    void draw(Canvas& canvas, const DrawState& state) override;

    // How much a look without its own picture darkens the normal one (255 = not at all).
    static constexpr std::uint8_t kPressedShade = 200;
    static constexpr std::uint8_t kDimmedShade = 128;
    // The hovered look: the normal picture this much larger, and lit by adding it to
    // itself at this strength (0 to 255).
    static constexpr float kHoverScale = 1.06f;
    static constexpr std::uint8_t kHoverLight = 56;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget& source) override;
    Size getContentNaturalSize() const override { return normal_.size(); }

private:
    Label& titleLabel();

    RefPtr<Label> title_;
    Picture normal_;
    Picture pressed_;
    Picture disabled_;
};

}  // namespace engine::ui
