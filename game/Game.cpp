// The play scene's layer.
#include "game/Game.h"

Game* Game::create() {
    return engine::createDefault<Game>();
}

bool Game::init() {
    return engine::Layer::init();
}
