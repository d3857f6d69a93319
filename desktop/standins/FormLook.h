#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {
class Label;
}

namespace desktop::formlook {

// The stand-ins' forms (the host's sheets, the store's confirm form) drawn with the game's
// kit: cream cards in a green frame, the kit's buttons and its brown lettering, so they
// do not look pasted over the painted screens. The pictures are the kit's own
// (tools/make_ui.py); where one is missing a plain box of the same colour stands in.

inline constexpr char kFont[] = "Noto Sans CJK SC";
inline constexpr engine::Color4B kInk{92, 54, 24, 255};
inline constexpr engine::Color4B kQuietInk{138, 106, 72, 255};
inline constexpr engine::Color4B kAccentInk{44, 104, 48, 255};
inline constexpr engine::Color4B kLightInk{255, 248, 226, 255};
// What covers the game under a sheet, and under a video or advert.
inline constexpr engine::Color4B kVeil{32, 42, 54, 170};
inline constexpr engine::Color4B kCover{22, 34, 20, 240};

enum class ButtonLook { Go, Stop, Quiet };

// A card `size` units large centred at `centre`; the frame takes about 30 units inside
// each edge.
void addCard(engine::Node* parent, engine::Vec2 centre, engine::Size size, int z = 0);
// A button's face (its caption is a label on it), `size` units large.
void addButtonFace(engine::Node* parent, ButtonLook look, engine::Vec2 centre, engine::Size size,
                   int z = 0);
// A label of the forms' font, centred at `at`; wrapped at `wrapWidth` when it is positive.
engine::Label* addLabel(engine::Node* parent, const std::string& words, float size,
                        engine::Color4B colour, engine::Vec2 at, float wrapWidth = 0.0f);
// One line that is never broken: shrunk to `maxWidth` when it is wider (an address).
engine::Label* addLine(engine::Node* parent, const std::string& words, float size,
                       engine::Color4B colour, engine::Vec2 at, float maxWidth);

}  // namespace desktop::formlook
