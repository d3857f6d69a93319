#pragma once

#include <optional>

#include "engine/core/Application.h"

// The game's application object: launch, and the app's moves to the background and back.
class GameApplication : public engine::Application {
public:
    // What the first scene is: the main menu, or a level played at once (level designers
    // and bug reports). A deal seed makes the level's deal repeatable.
    struct LaunchChoice {
        std::optional<int> level = std::nullopt;
        std::optional<unsigned> seed = std::nullopt;
        std::optional<int> stage =
            std::nullopt;  // of the level, from 1: where its first play starts
    };

    GameApplication() = default;
    explicit GameApplication(LaunchChoice choice) : choice_(choice) {}
    ~GameApplication() override;

    void initSurfaceAttributes() override;
    // False only when a level or stage asked for on the command line does not exist.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void setResourceSearchPath();

private:
    LaunchChoice choice_;
};
