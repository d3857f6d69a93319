#pragma once

#include <optional>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Ref.h"
#include "engine/ui/FocusRing.h"
#include "engine/ui/Widget.h"

namespace engine {
class Scene;
}

namespace engine::ui {

// Where a key sends the focus: on in reading order (Tab), back (Shift+Tab), or to the
// nearest widget in a direction.
enum class FocusMove { Next, Previous, Left, Right, Up, Down };

// The move a key stands for: Tab, Shift+Tab and the arrows; none for any other key.
std::optional<FocusMove> focusMoveOf(KeyCode key);

// Of the points, the one nearest `from` in the direction of an arrow move (one straight
// ahead preferred to one off to the side); -1 when none lies that way.
int nearestInDirection(Vec2 from, const std::vector<Vec2>& points, FocusMove move);

// A keyboard's focus over the widgets of one part of the tree (a screen, or the panel on
// top of it): a ring drawn around the focused widget, moved by keys, and a press that is a
// tap at the widget's centre through the dispatcher, so that it reaches exactly what a
// finger there would.
class KeyboardFocus {
public:
    KeyboardFocus();
    ~KeyboardFocus();
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    // The widgets under root a tap could reach now: touch-enabled, enabled, with a
    // call-back, shown all the way up and in the running scene; in reading order (rows from
    // the top, each from the left).
    static std::vector<Widget*> focusable(const Node* root);
    // The child of the scene drawn last that holds a focusable widget: the panel on top,
    // or the screen when no panel is open. nullptr when nothing can be focused.
    static Node* topmostScope(const Scene* scene);

    // Moves the focus within root (a first move focuses the first widget in reading order,
    // or the one nearest the side the arrow points from); false when no widget lies that
    // way, and nothing changes.
    bool move(const Node* root, FocusMove move);
    // Taps the focused widget; false when none under root is focused.
    bool press(const Node* root);
    // The focused widget while it is still focusable under root, else nullptr (and the
    // ring is taken away).
    Widget* focused(const Node* root);
    void clear();

    // Sends a whole tap (down and up) at a point of the scene to the listeners.
    static void tapAt(Vec2 worldPoint);

    static constexpr float kRingThickness = 5.0f;
    static constexpr float kRingMargin = 6.0f;
    static constexpr int kRingZOrder = 10000;

private:
    void focus(Widget* widget);

    Widget* focused_ = nullptr;  // only compared against the live focusable widgets
    RefPtr<FocusRing> ring_;
};

}  // namespace engine::ui
