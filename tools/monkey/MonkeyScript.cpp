/*
 * Turns a seeded stream of random choices into passes of input for the running game. Each pass,
 * eventsAt hands over the front step of a queue; once the queue is empty and the budget of events
 * is not spent, planNext chooses one action and its planner queues that action's steps, an empty
 * step being a pass without input. Planners look at the live scene as they plan, so an action is
 * aimed at what is there after the one before has been played out. A tap on the first tile of a
 * removable pair leaves its partner's position behind for the next call of planNext. The helpers
 * at the top find what can be touched.
 */
#include "tools/monkey/MonkeyScript.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "desktop/standins/HostStandIn.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/core/Director.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Widget.h"
#include "platform/HostCalls.h"
#include "platform/PurchaseService.h"
#include "screens/ChooseLayer.h"
#include "screens/PurchaseVerifyingLayer.h"
#include "screens/play/Game.h"
#include "tools/monkey/GameScreens.h"

namespace monkey {
namespace {

using Kind = desktop::InputEvent::Kind;
using HostForm = desktop::HostStandIn::Form;
using HostChoice = desktop::HostStandIn::Choice;

// Turns the seconds of a long wait into passes: the default 10 to 45 seconds become 600 to 2700
// empty steps.
constexpr int kFramesPerSecond = 60;
// Half the exit dialog's quit button and a margin: random taps keep out of it.
constexpr float kQuitHalfWidth = 140.0f;
constexpr float kQuitHalfHeight = 60.0f;

// Null when the installed host calls are of another class, so callers check it or rely on a form
// having been found first.
desktop::HostStandIn* hostStandIn() {
    return dynamic_cast<desktop::HostStandIn*>(&platform::hostCalls());
}

desktop::PurchaseStandIn* purchaseStandIn() {
    return dynamic_cast<desktop::PurchaseStandIn*>(&platform::purchaseService());
}

// The host's form on the running scene, if one shows.
HostForm hostFormShown(const engine::Scene* scene) {
    const desktop::HostStandIn* host = hostStandIn();
    // A form whose layer is not on the given scene counts as none, so nobody aims at buttons
    // outside the scene being looked at.
    if (host == nullptr || host->screenLayer() == nullptr ||
        host->screenLayer()->getScene() != scene) {
        return HostForm::None;
    }
    return host->form();
}

// Half-open on both axes: with the origin at 0 and a width of 720, x = 0 is inside and x = 720 is
// not.
bool inVisibleArea(engine::Vec2 at) {
    const engine::Vec2 origin = engine::director().getVisibleOrigin();
    const engine::Size size = engine::director().getVisibleSize();
    return at.x >= origin.x && at.y >= origin.y && at.x < origin.x + size.width &&
           at.y < origin.y + size.height;
}

// Walks the tree depth first and collects the world centres of widgets that would take a touch. A
// hidden node cuts off its whole subtree, while a disabled widget is only left out itself: its
// children are still visited.
void touchableWidgets(const engine::Node& node, std::vector<engine::Vec2>& out) {
    if (!node.isVisible()) {
        return;
    }
    if (const auto* widget = dynamic_cast<const engine::ui::Widget*>(&node);
        widget != nullptr && widget->isTouchEnabled() && widget->isEnabled()) {
        const engine::Size size = widget->getContentSize();
        const engine::Vec2 centre = widget->convertToWorldSpace({size.width / 2, size.height / 2});
        // Both tests are needed: a widget scrolled out of its clipping parent can still have its
        // centre on the screen.
        if (inVisibleArea(centre) && widget->isClippingParentContainsPoint(centre)) {
            out.push_back(centre);
        }
    }
    for (const engine::Node* child : node.getChildren()) {
        touchableWidgets(*child, out);
    }
}

// Returns the first visible page view met depth first, a parent before its children, or null. As
// in touchableWidgets, nothing below a hidden node is considered.
const engine::ui::PageView* pageViewUnder(const engine::Node& node) {
    if (!node.isVisible()) {
        return nullptr;
    }
    if (const auto* view = dynamic_cast<const engine::ui::PageView*>(&node)) {
        return view;
    }
    for (const engine::Node* child : node.getChildren()) {
        if (const engine::ui::PageView* view = pageViewUnder(*child)) {
            return view;
        }
    }
    return nullptr;
}

// The centre of a cell's tile in the scene, if the tile is on the board.
std::optional<engine::Vec2> tileCentre(const Game& game, int cell) {
    // A tile is found by its tag, the cell index plus Game::kTileTagBase. Its position is relative
    // to its parent, so it is the parent that converts it to world space.
    const engine::Node* tile = game.getChildByTag(cell + Game::kTileTagBase);
    if (tile == nullptr || tile->getParent() == nullptr) {
        return std::nullopt;
    }
    return tile->getParent()->convertToWorldSpace(tile->getPosition());
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added without a name.
const char* nameOf(ActionKind kind) {
    switch (kind) {
        case ActionKind::AimedTap:
            return "aimed tap";
        case ActionKind::PairTap:
            return "pair tap";
        case ActionKind::DoubleTap:
            return "double tap";
        case ActionKind::RandomTap:
            return "random tap";
        case ActionKind::TwoFingers:
            return "two fingers";
        case ActionKind::Swipe:
            return "swipe";
        case ActionKind::BackKey:
            return "back key";
        case ActionKind::OtherKey:
            return "other key";
        case ActionKind::BackgroundPair:
            return "background and back";
        case ActionKind::Wait:
            return "wait";
        case ActionKind::LongWait:
            return "long wait";
    }
    return "?";
}

MonkeyScript::MonkeyScript(std::uint64_t seed, long events, MonkeyMix mix)
    : random_(seed), events_(std::max(0L, events)), mix_(mix) {
    // Zeroed before the sum is taken, so a mix that weighs only pair taps counts as empty. The
    // distribution in chooseKind needs at least one weight above zero, hence the fallback to
    // waiting.
    mix_.weights[static_cast<std::size_t>(ActionKind::PairTap)] = 0;
    if (std::accumulate(mix_.weights.begin(), mix_.weights.end(), 0) <= 0) {
        mix_.weights[static_cast<std::size_t>(ActionKind::Wait)] = 1;
    }
    // The minimum is settled first because the maximum is then raised to it: 0 and -5 become 1 and
    // 1. The draw in planNext needs its low bound to be no more than its high one.
    mix_.longWaitMinSeconds = std::max(1, mix_.longWaitMinSeconds);
    mix_.longWaitMaxSeconds = std::max(mix_.longWaitMinSeconds, mix_.longWaitMaxSeconds);
    // With no events asked for, the script has ended before its first pass.
    ended_ = events_ == 0;
}

// Sends at most one step a pass. The next action is planned only when the queue has run dry;
// planning further ahead would aim at a scene that the queued input is still going to change.
void MonkeyScript::eventsAt(long /*pass*/, std::vector<Event>& out) {
    if (steps_.empty() && begun_ < events_) {
        planNext();
    }
    if (!steps_.empty()) {
        for (const Event& event : steps_.front()) {
            out.push_back(event);
        }
        sent_ += static_cast<long>(steps_.front().size());
        steps_.pop_front();
    }
    // Worked out after the step is removed, so the last action is played to its end, trailing
    // pause included. A quick tap with a pause of 2 as the only event takes three passes, and
    // ended_ turns true on the third.
    ended_ = steps_.empty() && begun_ >= events_;
}

bool MonkeyScript::endsAfter(long /*pass*/) const {
    return ended_;
}

// Both bounds are included, and low must not exceed high. Every draw moves the one generator on,
// so adding, dropping or reordering a draw changes all that a seed plays afterwards.
int MonkeyScript::between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
}

engine::Vec2 MonkeyScript::randomPoint() {
    const engine::Vec2 origin = engine::director().getVisibleOrigin();
    const engine::Size size = engine::director().getVisibleSize();
    // The floor of 1 keeps the range valid even when the visible size is tiny or zero.
    std::uniform_real_distribution<float> x(0.0f, std::max(1.0f, size.width - 1.0f));
    std::uniform_real_distribution<float> y(0.0f, std::max(1.0f, size.height - 1.0f));
    const float px = x(random_);
    engine::Vec2 at{origin.x + px, origin.y + y(random_)};
    // A touch that ends on the exit dialog's quit button ends the run: anywhere but there.
    if (hostFormShown(engine::director().getRunningScene()) == HostForm::ExitDialog) {
        // A form other than None was found through hostStandIn(), so the pointer is not null here.
        if (const auto quit = hostStandIn()->choicePosition(HostChoice::Quit);
            quit && std::fabs(at.x - quit->x) <= kQuitHalfWidth &&
            std::fabs(at.y - quit->y) <= kQuitHalfHeight) {
            // Shifts the point by 120, twice the half height: one 10 above the button's centre
            // ends up 130 above it, outside the 60 kept free.
            at.y += 2 * kQuitHalfHeight;
        }
    }
    return at;
}

// Moves the point by up to `by` on each axis, so repeated taps on one button do not all land on
// the same spot.
engine::Vec2 MonkeyScript::jitter(engine::Vec2 at, float by) {
    std::uniform_real_distribution<float> offset(-by, by);
    const float dx = offset(random_);
    return {at.x + dx, at.y + offset(random_)};
}

// Runs once for each action, however many input events it queues: a double tap spends one event of
// the budget, and so does the second tap of a pair.
void MonkeyScript::count(ActionKind kind) {
    begun_ += 1;
    byKind_[static_cast<std::size_t>(kind)] += 1;
}

ActionKind MonkeyScript::chooseKind() {
    // The index drawn is cast straight to the kind, so the weights must stand in the order of the
    // enumerators. The default weights add up to 99, which gives an aimed tap 46 chances in 99.
    std::discrete_distribution<std::size_t> choose(mix_.weights.begin(), mix_.weights.end());
    return static_cast<ActionKind>(choose(random_));
}

void MonkeyScript::planNext() {
    if (pairPending_) {
        // Cleared before the roll, so a partner gets one chance only. If the roll fails, an
        // ordinary action is chosen in its place.
        pairPending_ = false;
        if (between(1, 100) <= mix_.pairFollowPercent) {
            count(ActionKind::PairTap);
            planTap(partner_);
            pause(between(0, 2));
            return;
        }
    }
    const ActionKind kind = chooseKind();
    count(kind);
    switch (kind) {
        case ActionKind::AimedTap:
        case ActionKind::PairTap:
            planAimedTap();
            break;
        case ActionKind::DoubleTap:
            doubleNext_ = true;
            planAimedTap();
            // planTap clears the flag when it uses it, but planAimedTap may wait without tapping.
            // Left set, the flag would double some later, unrelated tap.
            doubleNext_ = false;
            break;
        case ActionKind::RandomTap:
            planRandomTap();
            break;
        case ActionKind::TwoFingers:
            planTwoFingers();
            break;
        case ActionKind::Swipe:
            planSwipe();
            break;
        case ActionKind::BackKey:
            planKey(true);
            break;
        case ActionKind::OtherKey:
            planKey(false);
            break;
        case ActionKind::BackgroundPair:
            planBackground();
            break;
        case ActionKind::Wait:
            planWait(between(1, 30));
            // Waits return here because they are pauses already; the other kinds get 0 to 2 idle
            // passes after them.
            return;
        case ActionKind::LongWait:
            planWait(between(mix_.longWaitMinSeconds, mix_.longWaitMaxSeconds) * kFramesPerSecond);
            return;
    }
    pause(between(0, 2));
}

void MonkeyScript::pause(int passes) {
    for (int i = 0; i < passes; ++i) {
        steps_.emplace_back();
    }
}

void MonkeyScript::planWait(int passes) {
    pause(std::max(1, passes));
}

// Queues a touch down and up at one point. Six in ten do both in one pass; the rest let go 1 to 5
// passes later, as 0 to 4 empty steps lie between.
void MonkeyScript::planTap(engine::Vec2 at, int finger) {
    const Event down = Event::touch(Kind::TouchBegan, finger, at);
    const Event up = Event::touch(Kind::TouchEnded, finger, at);
    // Most taps are quick; some are held a few frames.
    if (between(1, 10) <= 6) {
        steps_.push_back({down, up});
    } else {
        steps_.push_back({down});
        pause(between(0, 4));
        steps_.push_back({up});
    }
    if (doubleNext_) {
        doubleNext_ = false;
        // Again at once: in the frame of the first tap's end, or the next.
        if (between(0, 1) == 0) {
            // The last step ends with the first tap's release, so appending here keeps the order
            // down, up, down, up within the pass.
            steps_.back().push_back(down);
            steps_.back().push_back(up);
        } else {
            steps_.push_back({down, up});
        }
    }
}

// Looks for a target from the front of the scene to the back: the host's form, the purchase form,
// a panel, the board, then plain widgets. The first that applies decides the tap, and each path
// plans one tap or one wait.
void MonkeyScript::planAimedTap() {
    const engine::Scene* scene = engine::director().getRunningScene();
    if (scene == nullptr) {
        aimless_ += 1;
        planWait(1);
        return;
    }
    // What the host shows takes every touch: only its buttons answer.
    const HostForm form = hostFormShown(scene);
    if (form != HostForm::None) {
        const desktop::HostStandIn* host = hostStandIn();
        // The exit dialog is answered with Stay and other forms with Close, so that the run goes
        // on.
        const auto at = host->choicePosition(form == HostForm::ExitDialog ? HostChoice::Stay
                                                                          : HostChoice::Close);
        if (at) {
            planTap(jitter(*at, 4.0f));
        } else {
            aimless_ += 1;
            planWait(1);
        }
        return;
    }
    // So does the purchase confirm form.
    if (const desktop::PurchaseStandIn* purchases = purchaseStandIn()) {
        const engine::Node* confirm = purchases->confirmForm();
        if (confirm != nullptr && confirm->getScene() == scene) {
            planTap(jitter(between(0, 1) == 0 ? purchases->confirmButtonPosition()
                                              : purchases->declineButtonPosition(),
                           4.0f));
            return;
        }
    }
    const std::vector<FoundScreen> found = screensUnder(scene);
    // Ends up at the last panel in the order screensUnder gives. It points into `found`, which
    // must therefore outlive it.
    const FoundScreen* top = nullptr;
    for (const FoundScreen& screen : found) {
        if (screen.kind->role == ScreenRole::Panel) {
            top = &screen;
        }
    }
    if (top != nullptr && dynamic_cast<const PurchaseVerifyingLayer*>(top->node) != nullptr) {
        // The wait overlay answers nothing until the store does.
        aimless_ += 1;
        planWait(between(1, 10));
        return;
    }
    std::vector<engine::Vec2> widgets;
    // With a panel up, only its own widgets are collected, so buttons behind it are not aimed at.
    touchableWidgets(top != nullptr ? *top->node : *scene, widgets);

    Game* game = currentPlayScene();
    if (top == nullptr && game != nullptr && game->getScene() == scene && game->isPlaying) {
        // Idleness is drawn once for each play scene and kept while that scene stays. Drawn at
        // every tap, it would never leave a level alone long enough for its clock to run out.
        if (game != level_) {
            level_ = game;
            idle_ = between(1, 100) <= mix_.idleLevelPercent;
        }
        const int pairs = idle_ ? 0 : mix_.pairPercent;
        const int tiles = idle_ ? mix_.idleFreeTilePercent : mix_.freeTilePercent;
        // One roll shares out the taps. By default 1 to 65 goes for a pair, 66 to 80 for a free
        // tile and the rest for buttons; on an idle level 1 to 85 is a free tile. When no pair is
        // found, a roll of 65 or less still passes the free tile test.
        const int roll = between(1, 100);
        // checkLink gives two cell indices as x and y, with a negative x for no pair. An idle
        // level skips the search.
        const GridPoint pair = pairs > 0 ? game->checkLink() : GridPoint{-1.0f, -1.0f};
        if (roll <= pairs && pair.x >= 0.0f) {
            const auto first = tileCentre(*game, static_cast<int>(pair.x));
            const auto second = tileCentre(*game, static_cast<int>(pair.y));
            if (first && second) {
                planTap(*first);
                pairPending_ = true;
                // The partner is kept as a world position, not as a cell, and planNext taps that
                // very point without jitter.
                partner_ = *second;
                return;
            }
        }
        if (roll <= pairs + tiles) {
            std::vector<engine::Vec2> free;
            for (int cell = 0; cell < game->cellCount(); ++cell) {
                if (game->mapNodes[static_cast<std::size_t>(cell)]->imgid != 0 &&
                    game->checkCanTouch(game->PointFromIndex(cell))) {
                    if (const auto at = tileCentre(*game, cell)) {
                        free.push_back(*at);
                    }
                }
            }
            if (!free.empty()) {
                planTap(
                    free[static_cast<std::size_t>(between(0, static_cast<int>(free.size()) - 1))]);
                return;
            }
        }
    }
    if (widgets.empty()) {
        // Counted as aimless although a tap follows, since that tap goes to a random point.
        aimless_ += 1;
        planRandomTap();
        return;
    }
    planTap(jitter(
        widgets[static_cast<std::size_t>(between(0, static_cast<int>(widgets.size()) - 1))], 4.0f));
}

void MonkeyScript::planRandomTap() {
    planTap(randomPoint());
}

void MonkeyScript::planTwoFingers() {
    const engine::Vec2 first = randomPoint();
    const engine::Vec2 second = randomPoint();
    // Each change of a finger has a pass of its own, so the gesture takes 4 to 6 passes with the
    // idle ones between.
    steps_.push_back({Event::touch(Kind::TouchBegan, 0, first)});
    steps_.push_back({Event::touch(Kind::TouchBegan, 1, second)});
    pause(between(0, 2));
    steps_.push_back({Event::touch(Kind::TouchEnded, 1, second)});
    steps_.push_back({Event::touch(Kind::TouchEnded, 0, first)});
}

void MonkeyScript::planSwipe() {
    const engine::Scene* scene = engine::director().getRunningScene();
    // These points serve any swipe that does not turn pages. Taking them from randomPoint is what
    // keeps the release off the quit button.
    engine::Vec2 from = randomPoint();
    engine::Vec2 to = randomPoint();
    // In the chooser most swipes turn its pages.
    const engine::ui::PageView* view = nullptr;
    if (scene != nullptr && hostFormShown(scene) == HostForm::None && between(1, 4) > 1) {
        const std::vector<FoundScreen> found = screensUnder(scene);
        const bool chooserOnly =
            firstPanel(found) == nullptr &&
            std::any_of(found.begin(), found.end(), [](const FoundScreen& screen) {
                return dynamic_cast<const ChooseLayer*>(screen.node) != nullptr;
            });
        if (chooserOnly) {
            view = pageViewUnder(*scene);
        }
    }
    if (view != nullptr) {
        const engine::Size size = view->getContentSize();
        const engine::Vec2 middle = view->convertToWorldSpace({size.width / 2, size.height / 2});
        const engine::Size visible = engine::director().getVisibleSize();
        // Keeps the swipe at least 10 inside the top and bottom of the visible area, even if the
        // view's middle lies beyond it.
        const float y = std::clamp(middle.y, engine::director().getVisibleOrigin().y + 10.0f,
                                   engine::director().getVisibleOrigin().y + visible.height - 10);
        // The reach is measured to each side of the centre: on a width of 720 it is 72 to 288, so
        // the finger travels 144 to 576.
        const float reach = visible.width * static_cast<float>(between(10, 40)) / 100.0f;
        const float sign = between(0, 1) == 0 ? -1.0f : 1.0f;
        const float centre = engine::director().getVisibleOrigin().x + visible.width / 2;
        from = {centre - sign * reach, y};
        to = {centre + sign * reach, y + static_cast<float>(between(-30, 30))};
    }
    steps_.push_back({Event::touch(Kind::TouchBegan, 0, from)});
    const int moves = between(3, 8);
    for (int i = 1; i <= moves; ++i) {
        // The last move has t = 1 and so arrives at `to`, where the finger is then lifted: four
        // moves stand at 0.25, 0.5, 0.75 and 1.
        const float t = static_cast<float>(i) / static_cast<float>(moves);
        steps_.push_back({Event::touch(Kind::TouchMoved, 0, from + (to - from) * t)});
    }
    steps_.push_back({Event::touch(Kind::TouchEnded, 0, to)});
}

void MonkeyScript::planKey(bool back) {
    if (back) {
        steps_.push_back({Event::keyReleased(engine::KeyCode::Back)});
        return;
    }
    // The window hands over no key the game has no name for, so neither does the monkey.
    static constexpr engine::KeyCode kOthers[] = {
        engine::KeyCode::Return, engine::KeyCode::Backspace, engine::KeyCode::Menu};
    engine::KeyCode key = kOthers[between(0, 2)];
    if (key == engine::KeyCode::Return &&
        hostFormShown(engine::director().getRunningScene()) == HostForm::ExitDialog) {
        key = engine::KeyCode::Menu;  // Return answers the exit dialog with quit
    }
    steps_.push_back({Event::keyReleased(key)});
}

void MonkeyScript::planBackground() {
    steps_.push_back({Event::moment(Kind::Background)});
    pause(between(0, 40));
    // Queued together with its Background, so the app is brought back 1 to 41 passes later before
    // another action is planned.
    steps_.push_back({Event::moment(Kind::Foreground)});
}

}  // namespace monkey
