/*
 * Passes the engine's key releases to a screen's callback through a listener that the layer keeps
 * a reference to and unregisters from the dispatcher when it is destroyed.
 */
#include "screens/ScreenLayer.h"

#include <utility>

#include "engine/core/Director.h"

namespace screens {

ScreenLayer::~ScreenLayer() {
    if (keyListener_) {
        engine::director().eventDispatcher().removeListener(keyListener_.get());
    }
}

void ScreenLayer::listenForKeys(std::function<void(engine::KeyCode)> onReleased) {
    keyListener_ = engine::KeyListener::create();
    keyListener_->onKeyReleased = std::move(onReleased);
    engine::director().eventDispatcher().addListener(keyListener_.get(), this);
}

}  // namespace screens
