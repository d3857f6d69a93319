/*
 * Checks how keyboard focus moves among buttons and how a press taps the focused one. The fixture
 * puts a fresh panel of buttons in the scene for each test, and each button's listener adds its
 * name to a shared list of taps. One focus object carries the focus from one move to the next, so
 * the order of moves within a test matters. The last test calls the free functions for direction
 * search and key mapping without moving any focus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Panel.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::KeyCode;
using engine::ui::Button;
using engine::ui::FocusMove;
using engine::ui::KeyboardFocus;
using engine::ui::Panel;

// A panel of six 100 x 50 buttons in two rows ("a b c" above "d e f"), each noting its
// taps, and a hidden one and a disabled one that no key may reach.
class KeyboardFocusTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePicture("normal.png", drawtest::solid(100, 50, {200, 60, 60, 255}).get());
        panel = makePanel();
        const char* names[] = {"a", "b", "c", "d", "e", "f"};
        // i % 3 picks the column and i / 3 the row, with y growing upwards: "e" is i = 4, so it
        // sits at x = 200 + 160 * 1 = 360 and y = 800 - 200 * 1 = 600.
        for (int i = 0; i < 6; ++i) {
            addButton(panel, names[i],
                      {200.0f + 160.0f * static_cast<float>(i % 3),
                       800.0f - 200.0f * static_cast<float>(i / 3)});
        }
        // Both stand straight below "e" at x = 360, so Down from "e" would land on one of them if
        // they were not passed over.
        addButton(panel, "hidden", {360, 400})->setVisible(false);
        addButton(panel, "disabled", {360, 300})->setEnabled(false);
        scene()->addChild(panel);
    }

    Panel* makePanel() {
        Panel* made = Panel::create();
        made->setContentSize({720, 1280});
        return made;
    }

    Button* addButton(Panel* parent, const std::string& name, engine::Vec2 at) {
        Button* button = Button::create("normal.png");
        button->setName(name);
        button->setPosition(at);
        // The name is captured by value because the listener outlives this call. Only Ended is
        // recorded, so a full tap adds one entry.
        button->addTouchEventListener(
            [this, name](engine::Ref*, engine::ui::Widget::TouchEventType type) {
                if (type == engine::ui::Widget::TouchEventType::Ended) {
                    tapped.push_back(name);
                }
            });
        parent->addChild(button);
        return button;
    }

    // Turns "no focus" into a printable name, so a failed expectation stays readable and null is
    // not dereferenced.
    std::string focusedName(const engine::Node* root) {
        const engine::ui::Widget* widget = focus.focused(root);
        return widget == nullptr ? "<none>" : widget->getName();
    }

    std::vector<std::string> names(const std::vector<engine::ui::Widget*>& widgets) {
        std::vector<std::string> out;
        for (const engine::ui::Widget* widget : widgets) {
            out.push_back(widget->getName());
        }
        return out;
    }

    Panel* panel = nullptr;
    KeyboardFocus focus;
    std::vector<std::string> tapped;
};

TEST_F(KeyboardFocusTest, OnlyWhatAFingerCouldTapIsFocusableInReadingOrder) {
    EXPECT_EQ(names(KeyboardFocus::focusable(panel)),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

TEST_F(KeyboardFocusTest, TabGoesRoundAndShiftTabBack) {
    std::vector<std::string> seen;
    // Seven moves over six buttons: the first takes "a", as nothing has focus yet, and the seventh
    // wraps from "f" to "a". Previous then wraps the other way.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(focus.move(panel, FocusMove::Next));
        seen.push_back(focusedName(panel));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "a"}));
    ASSERT_TRUE(focus.move(panel, FocusMove::Previous));
    EXPECT_EQ(focusedName(panel), "f");
}

TEST_F(KeyboardFocusTest, ArrowsGoToTheNearestButtonThatWayAndStopAtTheEdge) {
    struct Step {
        FocusMove move;
        bool moves;
        const char* then;
    };
    ASSERT_TRUE(focus.move(panel, FocusMove::Next));  // a
    // Each step starts where the one before ended. With nothing further that way, as for Down from
    // "e", the move returns false and the focus stays; arrows do not wrap as Next does.
    for (const Step& step : {Step{FocusMove::Right, true, "b"}, Step{FocusMove::Down, true, "e"},
                             Step{FocusMove::Down, false, "e"}, Step{FocusMove::Right, true, "f"},
                             Step{FocusMove::Right, false, "f"}, Step{FocusMove::Up, true, "c"},
                             Step{FocusMove::Left, true, "b"}, Step{FocusMove::Left, true, "a"},
                             Step{FocusMove::Left, false, "a"}}) {
        EXPECT_EQ(focus.move(panel, step.move), step.moves);
        EXPECT_EQ(focusedName(panel), step.then);
    }
}

TEST_F(KeyboardFocusTest, PressTapsTheFocusedButtonAndARingShowsOnIt) {
    EXPECT_FALSE(focus.press(panel)) << "nothing focused yet";
    focus.move(panel, FocusMove::Next);
    focus.move(panel, FocusMove::Next);
    engine::Node* b = engine::ui::findNodeByName(panel, "b");
    // Looks at direct children only, since the ring is added to the focused button itself.
    const auto ringsOn = [](const engine::Node* node) {
        int rings = 0;
        for (const engine::Node* child : node->getChildren()) {
            rings += dynamic_cast<const engine::ui::FocusRing*>(child) != nullptr ? 1 : 0;
        }
        return rings;
    };
    EXPECT_EQ(ringsOn(b), 1);
    EXPECT_EQ(ringsOn(engine::ui::findNodeByName(panel, "a")), 0) << "the ring moved on";
    EXPECT_TRUE(focus.press(panel));
    EXPECT_EQ(tapped, (std::vector<std::string>{"b"}));

    // A focused button that can no longer be tapped is no longer focused.
    dynamic_cast<engine::ui::Widget*>(b)->setEnabled(false);
    // The ring must be gone by the end of this call, and the list of taps still holds just the
    // earlier "b".
    EXPECT_FALSE(focus.press(panel));
    EXPECT_EQ(ringsOn(b), 0);
    EXPECT_EQ(tapped.size(), 1u);
}

TEST_F(KeyboardFocusTest, ThePanelOnTopIsTheScopeAndAPressNeverReachesTheOneBelow) {
    EXPECT_EQ(KeyboardFocus::topmostScope(scene()), panel);
    Panel* top = makePanel();
    top->setTouchEnabled(true);  // swallows every touch, as a modal panel does
    top->setSwallowTouches(true);
    addButton(top, "ok", {200, 800});  // right over "a"
    scene()->addChild(top);
    ASSERT_EQ(KeyboardFocus::topmostScope(scene()), top);
    ASSERT_TRUE(focus.move(top, FocusMove::Next));
    // "ok" and "a" share this spot, so a single recorded "ok" shows that the lower panel got
    // nothing.
    EXPECT_TRUE(focus.press(top));
    EXPECT_EQ(tapped, (std::vector<std::string>{"ok"}));
}

TEST_F(KeyboardFocusTest, TheNearestPointThatWayIsAheadBeforeAside) {
    // (50, 40) is nearer to the origin than (100, 0), about 64 against 100, yet Right picks index
    // 0 because it lies straight ahead. Up finds only (50, 40) above y = 0, and Down finds
    // nothing, which gives -1.
    const std::vector<engine::Vec2> points{{100, 0}, {50, 40}, {-100, 0}, {300, 0}};
    EXPECT_EQ(engine::ui::nearestInDirection({0, 0}, points, FocusMove::Right), 0);
    EXPECT_EQ(engine::ui::nearestInDirection({0, 0}, points, FocusMove::Left), 2);
    EXPECT_EQ(engine::ui::nearestInDirection({0, 0}, points, FocusMove::Up), 1);
    EXPECT_EQ(engine::ui::nearestInDirection({0, 0}, points, FocusMove::Down), -1);
    EXPECT_EQ(engine::ui::focusMoveOf(KeyCode::BackTab), FocusMove::Previous);
    EXPECT_FALSE(engine::ui::focusMoveOf(KeyCode::Return).has_value());
}

}  // namespace
