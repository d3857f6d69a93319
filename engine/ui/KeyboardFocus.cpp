/*
 * Moves a focus ring between tappable widgets and turns a key press into a tap. The list of
 * candidates is rebuilt from the tree on each call, so widgets that were hidden, disabled or
 * removed drop out without having to report it. Tab moves step through that list in order and wrap
 * round; arrow moves score the widgets' centres by distance and stop at the edge. A press goes
 * through the event dispatcher at the widget's centre and does not call the widget directly.
 */
#include "engine/ui/KeyboardFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

namespace engine::ui {
namespace {

// The ring's colour: a warm light that reads on both light and dark pictures.
constexpr Color4B kRingColour{255, 214, 64, 255};
// Widgets whose centres lie this close in height read as one row.
constexpr float kRowTolerance = 12.0f;
// A widget off to the side counts this much more than one straight ahead.
constexpr float kSideWeight = 2.0f;

Vec2 centreOf(const Widget& widget) {
    const Size size = widget.getContentSize();
    return widget.convertToWorldSpace({size.width / 2, size.height / 2});
}

// The centre is tested against the clipping parent because that is the point press will tap; a
// widget scrolled mostly out of view is left out even if an edge still shows.
bool canBeTapped(const Widget& widget) {
    return widget.isTouchEnabled() && widget.isEnabled() && widget.hasTouchEventListener() &&
           widget.isRunning() && widget.isVisibleInTree() &&
           widget.isClippingParentContainsPoint(centreOf(widget));
}

// Gathers descendants only, not the node itself. The walk goes on below widgets that cannot be
// tapped, since their children may be, but a hidden node ends its whole branch.
void collect(const Node* node, std::vector<Widget*>& out) {
    if (!node->isVisible()) {
        return;
    }
    for (Node* child : node->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child);
            widget != nullptr && canBeTapped(*widget)) {
            out.push_back(widget);
        }
        collect(child, out);
    }
}

}  // namespace

std::optional<FocusMove> focusMoveOf(KeyCode key) {
    switch (key) {
        case KeyCode::Tab:
            return FocusMove::Next;
        case KeyCode::BackTab:
            return FocusMove::Previous;
        case KeyCode::Left:
            return FocusMove::Left;
        case KeyCode::Right:
            return FocusMove::Right;
        case KeyCode::Up:
            return FocusMove::Up;
        case KeyCode::Down:
            return FocusMove::Down;
        default:
            return std::nullopt;
    }
}

// Splits each offset into a distance ahead and a distance to the side, and keeps the lowest score.
// A point 100 ahead scores 100 and beats one 60 ahead and 30 aside, which scores 60 + 2 * 30 =
// 120. On a tie the earlier point stays.
int nearestInDirection(Vec2 from, const std::vector<Vec2>& points, FocusMove move) {
    int found = -1;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec2 d = points[i] - from;
        float ahead = 0.0f;
        float side = 0.0f;
        switch (move) {
            case FocusMove::Left:
                ahead = -d.x;
                side = d.y;
                break;
            case FocusMove::Right:
                ahead = d.x;
                side = d.y;
                break;
            case FocusMove::Up:
                ahead = d.y;
                side = d.x;
                break;
            case FocusMove::Down:
                ahead = -d.y;
                side = d.x;
                break;
            default:
                return -1;
        }
        // Points behind, level with the start or at most one unit ahead do not count as lying that
        // way.
        if (ahead <= 1.0f) {
            continue;
        }
        const float score = ahead + kSideWeight * std::fabs(side);
        if (score < best) {
            best = score;
            found = static_cast<int>(i);
        }
    }
    return found;
}

KeyboardFocus::KeyboardFocus() = default;

// The widget may outlive this object, so the ring is taken off it here.
KeyboardFocus::~KeyboardFocus() {
    clear();
}

std::vector<Widget*> KeyboardFocus::focusable(const Node* root) {
    std::vector<Widget*> found;
    if (root == nullptr) {
        return found;
    }
    // collect looks only at children, so the root is tested separately.
    if (auto* self = dynamic_cast<const Widget*>(root); self != nullptr && canBeTapped(*self)) {
        found.push_back(const_cast<Widget*>(self));
    }
    collect(root, found);
    std::stable_sort(found.begin(), found.end(), [](const Widget* a, const Widget* b) {
        const Vec2 pa = centreOf(*a);
        const Vec2 pb = centreOf(*b);
        if (std::fabs(pa.y - pb.y) > kRowTolerance) {
            return pa.y > pb.y;  // y grows upwards: the higher row first
        }
        return pa.x < pb.x;
    });
    return found;
}

Node* KeyboardFocus::topmostScope(const Scene* scene) {
    if (scene == nullptr) {
        return nullptr;
    }
    const std::vector<Node*>& children = scene->getChildren();
    // Goes from the last child back, so the topmost comes first; a panel with nothing to focus is
    // passed over for the one beneath it.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->isVisible() && !focusable(*it).empty()) {
            return *it;
        }
    }
    return nullptr;
}

Widget* KeyboardFocus::focused(const Node* root) {
    if (focused_ == nullptr) {
        return nullptr;
    }
    // The stored pointer may belong to a widget already destroyed, so it is only compared with the
    // live ones and is not dereferenced until it has been found among them.
    const std::vector<Widget*> live = focusable(root);
    if (std::find(live.begin(), live.end(), focused_) == live.end()) {
        clear();
        return nullptr;
    }
    return focused_;
}

bool KeyboardFocus::move(const Node* root, FocusMove move) {
    const std::vector<Widget*> live = focusable(root);
    if (live.empty()) {
        return false;
    }
    Widget* current = focused(root);
    Widget* target = nullptr;
    if (move == FocusMove::Next || move == FocusMove::Previous) {
        if (current == nullptr) {
            target = move == FocusMove::Next ? live.front() : live.back();
        } else {
            const auto at = std::find(live.begin(), live.end(), current) - live.begin();
            const auto count = static_cast<std::ptrdiff_t>(live.size());
            // Going back is written as count - 1 steps forward to keep the remainder from turning
            // negative: with three widgets, Previous from index 0 gives (0 + 2) % 3 = 2, the last.
            const std::ptrdiff_t step = move == FocusMove::Next ? 1 : count - 1;
            target = live[static_cast<std::size_t>((at + step) % count)];
        }
    } else {
        // From the focused widget, or, with none yet, from the edge the arrow points away
        // from, so that the first press lands on the widget nearest that edge.
        Vec2 from;
        if (current != nullptr) {
            from = centreOf(*current);
        } else {
            const Size win = director().getWinSize();
            // The other axis stays at the middle of the window, so among widgets about equally
            // near the edge the more central one wins.
            from = {win.width / 2, win.height / 2};
            const float far = 1.0e6f;
            switch (move) {
                case FocusMove::Left:
                    from.x = far;
                    break;
                case FocusMove::Right:
                    // Right starts far off to the left, so every widget lies ahead: with centres
                    // at x 100 and 300 on one height, the one at 100 is nearer and is chosen.
                    from.x = -far;
                    break;
                case FocusMove::Up:
                    from.y = -far;
                    break;
                default:
                    from.y = far;
                    break;
            }
        }
        // The two lists are filled in step, so an index found among the centres also picks the
        // widget.
        std::vector<Vec2> centres;
        std::vector<Widget*> others;
        for (Widget* widget : live) {
            if (widget != current) {
                centres.push_back(centreOf(*widget));
                others.push_back(widget);
            }
        }
        const int nearest = nearestInDirection(from, centres, move);
        target = nearest < 0 ? nullptr : others[static_cast<std::size_t>(nearest)];
    }
    if (target == nullptr) {
        return false;
    }
    focus(target);
    return true;
}

// True means a focused widget was found; tapAt may still drop the tap while a finger is down.
bool KeyboardFocus::press(const Node* root) {
    Widget* widget = focused(root);
    if (widget == nullptr) {
        return false;
    }
    // The tap can run the widget's call-back, which may change the tree, so the widget is not used
    // after this.
    tapAt(centreOf(*widget));
    return true;
}

void KeyboardFocus::tapAt(Vec2 worldPoint) {
    EventDispatcher& events = director().eventDispatcher();
    if (events.hasActiveTouch()) {
        return;  // a finger is down: a second touch would be dropped anyway
    }
    // A finger of its own, so that no real touch is taken for this one.
    constexpr int kKeyFinger = 1 << 20;
    events.touchBegan(kKeyFinger, worldPoint);
    events.touchEnded(kKeyFinger, worldPoint);
}

// Clearing first removes the old ring, so only one is shown. As a child of the widget the new ring
// moves with it, but its size is taken once, here.
void KeyboardFocus::focus(Widget* widget) {
    clear();
    focused_ = widget;
    ring_ = FocusRing::create(kRingColour, kRingThickness);
    ring_->surround(*widget, true, kRingMargin);
    widget->addChild(ring_.get(), kRingZOrder);
}

// Works through the ring alone and leaves the focused widget untouched, as that pointer may be
// stale by now. Calling it with nothing focused does no harm.
void KeyboardFocus::clear() {
    if (ring_) {
        ring_->removeFromParent();
        ring_.reset();
    }
    focused_ = nullptr;
}

}  // namespace engine::ui
