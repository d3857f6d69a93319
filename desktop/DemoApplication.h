#pragma once

#include "engine/core/Application.h"

namespace desktop {

// A small scene of the engine's own, shown until the game's screens take over: a pile of
// tiles that fly off when tapped, a title in two scripts, and a gentle idle animation.
class DemoApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace desktop
