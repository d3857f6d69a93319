/*
 * Each look gathers what stands on the running scene as a set of name and node pairs and compares
 * it with the set kept from the look before. A pair that was not in that older set adds one to the
 * count of its name, so a panel that stays up over many looks counts once. The reports then join a
 * fixed list of known names with the counts, which is how a screen that never came up still gets a
 * row with zero.
 */
#include "tools/monkey/ScreenCoverage.h"

#include "desktop/standins/HostStandIn.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/core/Director.h"
#include "platform/HostCalls.h"
#include "platform/PurchaseService.h"
#include "screens/GameOverLayer.h"
#include "state/GameManage.h"
#include "tools/monkey/GameScreens.h"

namespace monkey {
namespace {

using HostForm = desktop::HostStandIn::Form;

// look() counts under these names and table() asks for them, so both must use the same text: a
// differing one would leave a row at zero and add a second row at the end.
constexpr const char* kWon = "GameOverLayer (won)";
constexpr const char* kLost = "GameOverLayer (lost)";
constexpr const char* kPurchaseForm = "purchase confirm form";

const std::vector<std::pair<HostForm, const char*>>& hostForms() {
    static const std::vector<std::pair<HostForm, const char*>> forms = {
        {HostForm::Video, "host: reward video"},        {HostForm::FullAdvert, "host: advert"},
        {HostForm::Leaderboards, "host: leaderboards"}, {HostForm::Share, "host: share sheet"},
        {HostForm::ExitDialog, "host: exit dialog"},
    };
    return forms;
}

}  // namespace

void ScreenCoverage::look() {
    std::set<std::pair<std::string, const void*>> now;
    const engine::Scene* scene = engine::director().getRunningScene();
    const auto* host = dynamic_cast<const desktop::HostStandIn*>(&platform::hostCalls());
    const auto* purchases =
        dynamic_cast<const desktop::PurchaseStandIn*>(&platform::purchaseService());
    const engine::Node* hostLayer = host != nullptr ? host->screenLayer() : nullptr;
    const engine::Node* confirm = purchases != nullptr ? purchases->confirmForm() : nullptr;
    if (scene != nullptr) {
        for (const FoundScreen& found : screensUnder(scene)) {
            now.insert({found.kind->name, found.node});
            // A game over layer enters twice, under its kind's name and as won or lost, so one
            // appearance raises two counts.
            if (dynamic_cast<const GameOverLayer*>(found.node) != nullptr) {
                now.insert({GameManage::isWin ? kWon : kLost, found.node});
            }
        }
        for (const engine::Node* child : scene->getChildren()) {
            // The host's layer and the confirm form are left out here because they are counted
            // below under names of their own.
            if (child != hostLayer && child != confirm && kindOf(*child) == nullptr) {
                now.insert({classNameOf(*child), child});
            }
        }
        if (hostLayer != nullptr && hostLayer->getScene() == scene) {
            // A form stays the same form while it moves from scene to scene.
            for (const auto& [form, name] : hostForms()) {
                if (host->form() == form) {
                    now.insert({name, nullptr});
                }
            }
        }
        if (confirm != nullptr && confirm->getScene() == scene) {
            now.insert({kPurchaseForm, confirm});
        }
    }
    for (const auto& item : now) {
        if (present_.count(item) == 0) {
            seen_[item.first] += 1;
        }
    }
    // Replaced even when no scene runs: the set is then empty, and whatever stands at the next
    // look counts as new.
    present_ = std::move(now);
}

std::vector<std::pair<std::string, long>> ScreenCoverage::table() const {
    std::vector<std::pair<std::string, long>> rows;
    std::set<std::string> listed;
    const auto add = [&](const std::string& name) {
        rows.emplace_back(name, seen(name));
        listed.insert(name);
    };
    for (const ScreenKind& kind : screenKinds()) {
        add(kind.name);
        if (std::string(kind.name) == "GameOverLayer") {
            add(kWon);
            add(kLost);
        }
    }
    for (const auto& [form, name] : hostForms()) {
        add(name);
    }
    add(kPurchaseForm);
    // What is left was counted at least once, so missing() never names these rows.
    for (const auto& [name, count] : seen_) {
        if (listed.count(name) == 0) {
            rows.emplace_back(name, count);
        }
    }
    return rows;
}

long ScreenCoverage::seen(const std::string& name) const {
    const auto found = seen_.find(name);
    return found == seen_.end() ? 0 : found->second;
}

std::vector<std::string> ScreenCoverage::missing() const {
    std::vector<std::string> names;
    for (const auto& [name, count] : table()) {
        if (count == 0) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace monkey
