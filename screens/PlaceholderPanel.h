#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Scene.h"

namespace screens {

// A plain modal panel standing in for a panel whose art and layout are still to come: a
// dark veil that takes every touch, a title, a few lines of text and a column of choices.
// It does what the real panel does with the game's state, nothing more.
class PlaceholderPanel : public engine::LayerColor {
public:
    struct Choice {
        std::string caption;
        std::function<void()> action;
    };

    // Builds the panel's contents; call once after creation.
    void build(const std::string& title, const std::vector<std::string>& lines,
               std::vector<Choice> choices);
    // The captions, top to bottom, and where each one can be tapped (tests and tools).
    const std::vector<Choice>& choices() const { return choices_; }
    engine::Vec2 choicePosition(std::size_t index) const;
    // Runs a choice as a tap on it would.
    void choose(std::size_t index);

    PlaceholderPanel() = default;

protected:
    ~PlaceholderPanel() override;
    // The full-window veil in the panels' colour.
    bool initVeil(std::uint8_t alpha);
    // Chinese text when the host speaks Chinese.
    static std::string inLanguage(const std::string& english, const std::string& chinese);

private:
    std::vector<Choice> choices_;
    std::vector<engine::Vec2> positions_;
    engine::RefPtr<engine::TouchListener> listener_;
};

}  // namespace screens
