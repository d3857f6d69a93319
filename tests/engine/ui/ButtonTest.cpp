/*
 * Drives a Button with simulated touches and pointer moves and checks the events it reports, the
 * look it claims and the colours drawn. The fixture gives the normal, pressed and disabled looks
 * solid red, green and blue pictures, so one pixel tells which of them is showing. Input is sent
 * to the scene's dispatcher and not to the button itself, so stacking order, visibility, pausing
 * and swallowing take part in the result. Handlers append to one shared log with entries such as
 * button.began, so the order between listeners can be checked as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Vec2;
using engine::ui::Button;
using engine::ui::Panel;
using engine::ui::TextureResType;
using Strings = std::vector<std::string>;

using drawtest::kBlue;
using drawtest::kGreen;
using drawtest::kRed;
constexpr Vec2 kOn{360, 640};
// To the right of the button, 90 beyond its edge at x 410 and level with its centre, so only x
// decides that it misses.
constexpr Vec2 kOff{500, 640};
constexpr Vec2 kEdge{410, 665};  // the corner counts as on the button

// A 100 × 50 button centred at (360, 640) on a full-screen panel: it covers x 310..410
// and y 615..665.
class ButtonTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePicture("normal.png", drawtest::solid(100, 50, kRed).get());
        writePicture("pressed.png", drawtest::solid(100, 50, kGreen).get());
        writePicture("disabled.png", drawtest::solid(100, 50, kBlue).get());
        panel = Panel::create();
        panel->setName("panel");
        panel->setContentSize({720, 1280});
        button = Button::create("normal.png", "pressed.png", "disabled.png");
        button->setName("button");
        button->setPosition(360, 640);
        panel->addChild(button);
        scene()->addChild(panel);
        log.listen(button);
    }

    // A plain listener under everything, to see which touches get through.
    void addListenerBelow() {
        below = engine::Node::create();
        // The negative order puts this node under the panel, so its listener is offered a touch
        // after the button and sees only what the button lets through.
        scene()->addChild(below, -10);
        auto* listener = engine::TouchListener::create();
        listener->onTouchBegan = [this](engine::Touch*) {
            log.events.push_back("below.began");
            // Returning true claims the touch, but no other handler is set, so this listener adds
            // a single entry per touch and never an ended one.
            return true;
        };
        input().addListener(listener, below);
    }

    Panel* panel = nullptr;
    Button* button = nullptr;
    engine::Node* below = nullptr;
    uitest::EventLog log;
};

TEST_F(ButtonTest, TakesTheSizeOfItsNormalPicture) {
    EXPECT_EQ(button->getContentSize(), engine::Size(100, 50));
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_TRUE(logLines_.empty());
}

enum class Op { Press, Drag, Release, Cancel };
struct Step {
    Op op;
    Vec2 at;
};
struct TouchCase {
    const char* name;
    std::vector<Step> steps;
    // The complete log expected, in order; an empty list means the button has to stay silent.
    Strings events;
};

class ButtonTouchTest : public ButtonTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(ButtonTouchTest, ReportsTheEventsOfTheTouch) {
    for (const Step& step : GetParam().steps) {
        switch (step.op) {
            case Op::Press:
                press(step.at);
                break;
            case Op::Drag:
                drag(step.at);
                break;
            case Op::Release:
                release(step.at);
                break;
            case Op::Cancel:
                // The id 1 has to be the one press uses for its finger; a cancel for another id
                // would not concern the touch the button holds.
                input().touchCancelled(1, step.at);
                break;
        }
    }
    EXPECT_EQ(log.events, GetParam().events);
    // However the touch finished, no case may leave the button highlighted.
    EXPECT_FALSE(button->isHighlighted());
}

// Where the finger lifts decides between ended and canceled, not where it has been: leaving and
// coming back ends, while lifting outside cancels even without a move in between. Moves are
// reported off the button too, as long as the touch began on it. A touch that began outside never
// becomes the button's, even when it slides onto it and lifts there.
INSTANTIATE_TEST_SUITE_P(
    Touches, ButtonTouchTest,
    ::testing::Values(
        TouchCase{
            "TapEnds", {{Op::Press, kOn}, {Op::Release, kOn}}, {"button.began", "button.ended"}},
        TouchCase{"TapOnTheEdgeEnds",
                  {{Op::Press, kEdge}, {Op::Release, kEdge}},
                  {"button.began", "button.ended"}},
        TouchCase{"MovingOnTheButtonThenLiftingEnds",
                  {{Op::Press, kOn}, {Op::Drag, {380, 650}}, {Op::Release, {380, 650}}},
                  {"button.began", "button.moved", "button.ended"}},
        TouchCase{"LeavingTheButtonAndLiftingElsewhereCancels",
                  {{Op::Press, kOn}, {Op::Drag, kOff}, {Op::Release, kOff}},
                  {"button.began", "button.moved", "button.canceled"}},
        TouchCase{"LiftedOutsideWithoutAMoveCancels",
                  {{Op::Press, kOn}, {Op::Release, kOff}},
                  {"button.began", "button.canceled"}},
        TouchCase{"ComingBackBeforeLiftingEnds",
                  {{Op::Press, kOn}, {Op::Drag, kOff}, {Op::Drag, kOn}, {Op::Release, kOn}},
                  {"button.began", "button.moved", "button.moved", "button.ended"}},
        TouchCase{"ATouchCancelledByTheShellCancels",
                  {{Op::Press, kOn}, {Op::Cancel, kOn}},
                  {"button.began", "button.canceled"}},
        TouchCase{"ATouchStartingOutsideIsNotTheButtons",
                  {{Op::Press, kOff}, {Op::Drag, kOn}, {Op::Release, kOn}},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, IsPressedExactlyWhileTheFingerIsOnIt) {
    EXPECT_EQ(button->getLook(), Button::Look::Normal);
    press(kOn);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getLook(), Button::Look::Pressed);
    // The touch still belongs to the button here, yet the look drops to normal; dragging back
    // brings the pressed look again without a new press.
    drag(kOff);
    EXPECT_EQ(button->getLook(), Button::Look::Normal);
    drag(kOn);
    EXPECT_EQ(button->getLook(), Button::Look::Pressed);
    release(kOn);
    EXPECT_EQ(button->getLook(), Button::Look::Normal);
}

TEST_F(ButtonTest, LightsUpWhileThePointerRestsOnItAndNothingAboveTakesThePoint) {
    input().pointerMoved(kOn);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->getLook(), Button::Look::Hovered);
    input().pointerMoved(kOff);
    EXPECT_EQ(button->getLook(), Button::Look::Normal);
    input().pointerMoved(kEdge);
    EXPECT_EQ(button->getLook(), Button::Look::Hovered);
    press(kOn);
    EXPECT_EQ(button->getLook(), Button::Look::Pressed) << "pressed wins over hovered";
    release(kOn);

    button->setEnabled(false);
    input().pointerMoved(kOn);
    EXPECT_EQ(button->getLook(), Button::Look::Disabled);
    EXPECT_FALSE(button->isHovered());
    // Enabled again so that the veil is the only possible reason for the missing hover below.
    button->setEnabled(true);

    // A modal veil over it takes the point, as it takes touches.
    auto* veil = engine::LayerColor::create({0, 0, 0, 128});
    scene()->addChild(veil, 100);
    auto* swallow = engine::TouchListener::create();
    // The veil has to swallow for this check: a listener that lets touches through would not take
    // the point from the button.
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](engine::Touch*) { return true; };
    input().addListener(swallow, veil);
    input().pointerMoved(kOn);
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(button->getLook(), Button::Look::Normal);
}

TEST_F(ButtonTest, TheHoveredLookIsTheNormalPictureGrownALittle) {
    drawFrames();
    // Just right of the button's own edge (x 410), within 6 % more.
    input().pointerMoved(kOn);
    EXPECT_EQ(at(frame(), 360, 640), kRed);
    // Grown by 6 %, the 100 wide picture reaches 360 + 53 = 413, so x 411.5 lies between the plain
    // edge at 410 and the grown one and is red only while hovered.
    EXPECT_EQ(at(frame(), 411.5f, 640), kRed);
    input().pointerMoved(kOff);
    EXPECT_NE(at(frame(), 411.5f, 640), kRed);
    EXPECT_EQ(at(frame(), 360, 640), kRed);
}

TEST_F(ButtonTest, TheSenderIsTheButton) {
    engine::Ref* sender = nullptr;
    button->addTouchEventListener(
        [&](engine::Ref* from, uitest::TouchEventType) { sender = from; });
    tap(kOn);
    EXPECT_EQ(sender, button);
}

TEST_F(ButtonTest, ADisabledButtonGetsNothingAndLetsTheTouchThrough) {
    addListenerBelow();
    button->setEnabled(false);
    EXPECT_FALSE(button->isBright());
    EXPECT_EQ(button->getLook(), Button::Look::Disabled);
    tap(kOn);
    // The disabled button neither reports nor swallows the touch. Once it is enabled again, the
    // same tap no longer reaches the listener below.
    EXPECT_EQ(log.events, Strings{"below.began"});
    EXPECT_FALSE(button->isHighlighted());

    log.events.clear();
    button->setEnabled(true);
    EXPECT_TRUE(button->isBright());
    tap(kOn);
    EXPECT_EQ(log.events, (Strings{"button.began", "button.ended"}));
}

TEST_F(ButtonTest, DisabledWhileHeldItIsCancelledNotEnded) {
    press(kOn);
    button->setEnabled(false);
    // The finger lifts on the button, which would normally give ended. Being disabled in between
    // turns that into one canceled, so a handler that saw began still gets a closing event.
    release(kOn);
    EXPECT_EQ(log.events, (Strings{"button.began", "button.canceled"}));
}

TEST_F(ButtonTest, WithTouchesOffItGetsNothingButAsADimmedButtonItStillWorks) {
    button->setTouchEnabled(false);
    tap(kOn);
    EXPECT_TRUE(log.events.empty());

    button->setTouchEnabled(true);
    // Bright governs only the look and touch-enabled only the events; setEnabled changes both, as
    // the disabled test above shows.
    button->setBright(false);
    EXPECT_EQ(button->getLook(), Button::Look::Disabled);
    tap(kOn);
    EXPECT_EQ(log.events, (Strings{"button.began", "button.ended"}));
}

TEST_F(ButtonTest, AHiddenButtonOrOneUnderAHiddenParentGetsNothing) {
    button->setVisible(false);
    tap(kOn);
    // Shown again so that the second tap is stopped by the hidden parent alone.
    button->setVisible(true);
    panel->setVisible(false);
    tap(kOn);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ButtonTest, PausedListenersOfAnAncestorGetNothingUntilResumed) {
    // The pause is asked for the panel, but the listener that has to fall silent is that of the
    // button, its child.
    input().pauseListenersForTarget(panel, true);
    tap(kOn);
    EXPECT_TRUE(log.events.empty());
    input().resumeListenersForTarget(panel, true);
    tap(kOn);
    EXPECT_EQ(log.events, (Strings{"button.began", "button.ended"}));
}

TEST_F(ButtonTest, PausedWhileHeldItIsCancelledNotEnded) {
    // A stage banner pauses the whole screen while a finger may rest on a button.
    press(kOn);
    input().pauseListenersForTarget(panel, true);
    // The lift must not count as a click although it is on the button. The pause also must not
    // swallow the closing event, or a handler would be left with a began that never finishes.
    release(kOn);
    EXPECT_EQ(log.events, (Strings{"button.began", "button.canceled"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonTest, APauseAskedBeforeTheButtonEntersTheSceneHolds) {
    // Screens build their layout and pause it before their scene runs.
    auto* layer = Panel::create();
    auto* late = Button::create("normal.png");
    late->setName("late");
    late->setPosition(100, 100);
    log.listen(late);
    layer->addChild(late);
    // The button is already a child of the layer but neither is in the scene yet, so the pause has
    // to be remembered until they enter it two lines before the tap.
    input().pauseListenersForTarget(layer, true);
    scene()->addChild(layer, 5);
    tap({100, 100});
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ButtonTest, TouchesOffAndOnAgainKeepsAPause) {
    input().pauseListenersForTarget(panel, true);
    // Switching touches off and on must not bring the listener back unpaused; the pause lasts
    // until it is resumed by its own call.
    button->setTouchEnabled(false);
    button->setTouchEnabled(true);
    tap(kOn);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ButtonTest, SwallowsTheTouchUnlessToldNotTo) {
    addListenerBelow();
    tap(kOn);
    EXPECT_EQ(log.events, (Strings{"button.began", "button.ended"}));
    log.events.clear();
    button->setSwallowTouches(false);
    tap(kOn);
    // The button lies on top, so its began comes first and the touch then travels on. The release
    // happens after both, which puts ended last.
    EXPECT_EQ(log.events, (Strings{"button.began", "below.began", "button.ended"}));
}

TEST_F(ButtonTest, TheTopmostOfTwoOverlappingButtonsTakesTheTouch) {
    auto* top = Button::create("normal.png");
    top->setName("top");
    top->setPosition(400, 640);
    log.listen(top);
    panel->addChild(top);
    // The first button covers x 310..410 and this one 350..450, so x 390 is on both. Both are
    // added to the panel with the same order, and the later child lies on top.
    tap({390, 640});  // on both
    EXPECT_EQ(log.events, (Strings{"top.began", "top.ended"}));
}

TEST_F(ButtonTest, AHandlerMayRemoveTheButtonsPanel) {
    // Panels close themselves from their buttons' handlers.
    button->addTouchEventListener([this](engine::Ref*, uitest::TouchEventType type) {
        // The expected log holds no entries with the "button." prefix, so this handler takes the
        // place of the one SetUp attached rather than joining it.
        log.events.push_back(uitest::nameOf(type));
        if (type == uitest::TouchEventType::Ended) {
            panel->removeFromParent();
        }
    });
    tap(kOn);
    // Objects released by the removal go when the pool is drained, so the second tap runs without
    // the panel. The fixture's panel and button pointers may dangle from here on and must not be
    // used.
    engine::drainAutoreleasePool();
    tap(kOn);
    EXPECT_EQ(log.events, (Strings{"began", "ended"}));
}

TEST_F(ButtonTest, HitsFollowScaleAndRotation) {
    button->setScale(2.0f);  // now x 260..460, y 590..690
    // x 455 is outside the unscaled edge at 410 but inside the doubled one at 460; x 465 below is
    // just past it.
    EXPECT_TRUE(button->hitTest({455, 685}));
    EXPECT_FALSE(button->hitTest({465, 640}));
    button->setScale(1.0f);
    button->setRotation(90.0f);  // now 50 wide and 100 high
    // This point is 45 above the centre: outside the half height of 25 before the turn, inside the
    // 50 after it. The next is 40 to the side, inside the old half width of 50 but outside the new
    // 25.
    EXPECT_TRUE(button->hitTest({360, 685}));
    EXPECT_FALSE(button->hitTest({400, 640}));
}

// Panels pop in from scale 0. A button squashed to nothing covers no point, not even one
// that lies inside its own rectangle when read as a point of its own space (the screen's
// lower-left corner), and nonsense placement covers none either.
TEST_F(ButtonTest, AButtonSquashedToNothingOrPlacedAtNonsenseIsNotHit) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(Button&, Panel&)> place;
    };
    const Case cases[] = {
        {"panel at scale 0", [](Button&, Panel& p) { p.setScale(0.0f); }},
        {"button at scale 0", [](Button& b, Panel&) { b.setScale(0.0f); }},
        {"button squashed flat", [](Button& b, Panel&) { b.setScale(1.0f, 0.0f); }},
        {"position not a number", [](Button& b, Panel&) { b.setPosition(kNaN, kNaN); }},
        {"scale not a number", [](Button& b, Panel&) { b.setScale(kNaN); }},
        {"infinite scale", [](Button& b, Panel&) { b.setScale(kInf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same good placement, since the one before leaves a zero, a
        // NaN or an infinity behind.
        log.events.clear();
        // Centred here, the button covers x 0..100 and y 0..50, the same numbers as its own
        // rectangle in local space. A hit test that fell back to the untransformed point when the
        // transform cannot be inverted would wrongly accept (10, 10).
        button->setPosition(50, 25);
        button->setScale(1.0f);
        panel->setScale(1.0f);
        c.place(*button, *panel);
        for (const Vec2 at : {Vec2(50, 25), Vec2(10, 10), kOn}) {
            EXPECT_FALSE(button->hitTest(at)) << at.x << ", " << at.y;
            // Tapped as well as asked directly, so that the way through the dispatcher is held to
            // the same answer.
            tap(at);
        }
        EXPECT_TRUE(log.events.empty());
    }
}

TEST_F(ButtonTest, LoadsItsPicturesFromFramesToo) {
    writeFile("buttons.plist",
              R"({"format": "orchard-atlas-1", "texture": "normal.png", "frames": {
                   "small.png": {"x": 0, "y": 0, "width": 40, "height": 30}}})");
    ASSERT_TRUE(engine::spriteFrames().addSpriteFramesWithFile("buttons.plist"));
    // small.png is a frame name from the atlas and not a file; the texture behind it is
    // normal.png. The size therefore becomes the frame's 40 by 30 and not the 100 by 50 of the
    // whole picture.
    button->loadTextures("small.png", "", "", TextureResType::Frame);
    EXPECT_EQ(button->getContentSize(), engine::Size(40, 30));
    EXPECT_TRUE(button->getPressedPicture().empty());
    EXPECT_EQ(button->getNormalPicture().rect(), engine::Rect(0, 0, 40, 30));
}

TEST_F(ButtonTest, AMissingPictureLeavesTheLookEmptyWithOneLogLine) {
    button->loadTextureNormal("absent.png");
    EXPECT_TRUE(button->getNormalPicture().empty());
    // The size follows the missing picture down to zero instead of staying at the earlier 100 by
    // 50, so the button no longer covers any area.
    EXPECT_EQ(button->getContentSize(), engine::Size(0, 0));
    EXPECT_EQ(logLinesContaining("absent.png"), 1u);
}

// ---- Drawn ------------------------------------------------------------------------------

TEST_F(ButtonTest, ThePressedPictureShowsWhileHeld) {
    drawFrames();
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), kRed, 2);
    press(kOn);
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), kGreen, 2);
    drag(kOff);
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), kRed, 2);
    drag(kOn);
    release(kOn);
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), kRed, 2);
    // x 300 is 10 left of the button's edge, where only the black background may show.
    EXPECT_COLOUR_NEAR(at(frame(), 300, 640), engine::Color4B(0, 0, 0, 255), 2);
}

TEST_F(ButtonTest, LooksWithoutTheirOwnPictureShadeTheNormalOne) {
    drawFrames();
    // The empty names drop the pressed and disabled pictures loaded in SetUp, which leaves shading
    // as the only way to show those looks.
    button->loadTextures("normal.png", "", "");
    press(kOn);
    // The normal picture is pure red, so the shade appears unchanged in the red channel and the
    // other two stay at 0.
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), engine::Color4B(Button::kPressedShade, 0, 0, 255), 2);
    release(kOn);
    button->setBright(false);
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), engine::Color4B(Button::kDimmedShade, 0, 0, 255), 2);
    button->loadTextureDisabled("disabled.png");
    // A disabled picture of its own replaces the shading: the blue comes out at full strength, not
    // dimmed.
    EXPECT_COLOUR_NEAR(at(frame(), 360, 640), kBlue, 2);
}

TEST_F(ButtonTest, AButtonGivenASizeStretchesItsPicture) {
    drawFrames();
    // Turned off before the size is set, so that the button keeps the given size and not that of
    // its picture.
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize({200, 50});  // x 260..460
    // x 270 and 450 lie outside the unstretched span of 310..410 but inside 260..460, so both are
    // red only if the picture fills the new width.
    EXPECT_COLOUR_NEAR(at(frame(), 270, 640), kRed, 2);
    EXPECT_COLOUR_NEAR(at(frame(), 450, 640), kRed, 2);
    EXPECT_TRUE(button->hitTest({455, 640}));
}

}  // namespace
