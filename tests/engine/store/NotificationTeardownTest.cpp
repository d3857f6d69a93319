// Dropping an observer destroys its handler, and with it whatever the handler kept alive:
// often a panel that stops observing in its destructor, re-entering the centre mid-prune.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/store/NotificationCenter.h"

namespace {

using engine::NotificationCenter;

// Observes while it exists and stops in its destructor, as screens do.
class Panel {
public:
    // Registers under its own address, so an entry lives as long as the panel does. The counter is
    // borrowed and must outlive the panel, because the destructor writes to it.
    Panel(NotificationCenter& centre, int* destroyed) : centre_(centre), destroyed_(destroyed) {
        centre_.addObserver(this, "refresh", [] {});
    }
    // When a handler holds the last reference to the panel, this runs while the centre is still
    // destroying that handler, so removeAllObservers() is entered from inside another removal.
    ~Panel() {
        centre_.removeAllObservers(this);
        ++*destroyed_;
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

private:
    NotificationCenter& centre_;
    int* destroyed_;
};

struct DropCase {
    const char* label;
    std::function<void(NotificationCenter&, const void* holder)> drop;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.label;
}

// Each entry reaches the same destruction by another route. The last one only posts: the handler
// under test removes itself, so it is dropped while the centre is delivering to it.
const DropCase kDropCases[] = {
    {"observer removed",
     [](NotificationCenter& n, const void* holder) { n.removeObserver(holder, "opened"); }},
    {"all of the holder removed",
     [](NotificationCenter& n, const void* holder) { n.removeAllObservers(holder); }},
    {"observer replaced",
     [](NotificationCenter& n, const void* holder) { n.addObserver(holder, "opened", [] {}); }},
    {"observer removes itself during a post",
     [](NotificationCenter& n, const void*) { n.post("opened"); }},
};

class NotificationTeardownTest : public ::testing::TestWithParam<DropCase> {
protected:
    NotificationCenter centre;
    int holder = 0;
    int survivor = 0;
    int panelDestroyed = 0;
    int survivorHeard = 0;
};

TEST_P(NotificationTeardownTest, PanelKeptByAHandlerStopsObservingSafely) {
    {
        // Listed first, so the pruning has observers to move past it.
        auto panel = std::make_shared<Panel>(centre, &panelDestroyed);
        // The handler captures the shared pointer by value. Once the block ends, that copy is the
        // panel's only owner, so dropping the handler destroys the panel.
        centre.addObserver(&holder, "opened",
                           [this, panel] { centre.removeObserver(&holder, "opened"); });
    }
    centre.addObserver(&survivor, "refresh", [this] { ++survivorHeard; });
    centre.addObserver(&survivor, "opened", [this] { ++survivorHeard; });
    ASSERT_EQ(panelDestroyed, 0);
    GetParam().drop(centre, &holder);
    EXPECT_EQ(panelDestroyed, 1);
    // The panel's own entry for this name is gone and the survivor's is untouched.
    EXPECT_EQ(centre.observerCount("refresh"), 1u);
    // The case that drops by posting may already have run the survivor's handler, so the count
    // restarts here and must reach 2, one for each post.
    survivorHeard = 0;
    centre.post("refresh");
    centre.post("opened");
    EXPECT_EQ(survivorHeard, 2);
}

INSTANTIATE_TEST_SUITE_P(Drops, NotificationTeardownTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the spaces of the labels are replaced.
                             std::string name;
                             for (const char c : std::string(info.param.label)) {
                                 name += c == ' ' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
