#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace monkey {

// How often each screen, panel and message of the game, each form of the host and the
// purchase confirm form came up on the running scene: each time one appears that was not
// there at the last look counts once.
class ScreenCoverage {
public:
    // Looks at the running scene now.
    void look();

    // Every kind the game has, with its count (zero for those never seen), then the host's
    // forms, the purchase form, and any other layer found standing on a scene.
    std::vector<std::pair<std::string, long>> table() const;
    long seen(const std::string& name) const;
    // The game's screens and panels, the host's forms and the purchase form never seen.
    std::vector<std::string> missing() const;

private:
    std::map<std::string, long> seen_;
    std::set<std::pair<std::string, const void*>> present_;
};

}  // namespace monkey
