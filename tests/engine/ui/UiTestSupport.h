#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "engine/ui/Widget.h"
#include "tests/engine/draw/DrawTestSupport.h"

namespace uitest {

using engine::Vec2;
using TouchEventType = engine::ui::Widget::TouchEventType;

inline const char* nameOf(TouchEventType type) {
    switch (type) {
        case TouchEventType::Began:
            return "began";
        case TouchEventType::Moved:
            return "moved";
        case TouchEventType::Ended:
            return "ended";
        case TouchEventType::Canceled:
            return "canceled";
    }
    return "?";
}

// Records the touch events of widgets as "name.event".
class EventLog {
public:
    engine::ui::Widget::TouchCallback recorder() {
        return [this](engine::Ref* sender, TouchEventType type) {
            auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
            events.push_back((widget != nullptr ? widget->getName() : std::string("?")) + "." +
                             nameOf(type));
        };
    }
    void listen(engine::ui::Widget* widget) { widget->addTouchEventListener(recorder()); }

    std::vector<std::string> events;
};

// Scratch folder, empty caches and captured log (the draw fixture) with no frame target,
// so that frames step without drawing unless a test asks for a renderer.
class UiTest : public drawtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        engine::director().setFrameTarget(nullptr);
    }

    void drawFrames() { engine::director().setFrameTarget(renderer_.get()); }

    engine::EventDispatcher& input() { return engine::director().eventDispatcher(); }
    void press(Vec2 at) { input().touchBegan(1, at); }
    void drag(Vec2 to) { input().touchMoved(1, to); }
    void release(Vec2 at) { input().touchEnded(1, at); }
    void tap(Vec2 at) {
        press(at);
        release(at);
    }
    // A finger moving in `steps` equal moves from `from` to `to`, then lifted there.
    void swipe(Vec2 from, Vec2 to, int steps = 6) {
        press(from);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            drag(from + (to - from) * t);
        }
        release(to);
    }
    // Frames of exactly 1/60 s through the director.
    void stepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine::director().stepFrame(1.0f / 60.0f);
        }
    }
};

}  // namespace uitest
