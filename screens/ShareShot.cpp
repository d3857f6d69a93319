/*
 * Asks for a screenshot and uses a scheduled task that does nothing as a mark on the owner, which
 * the callback checks before it reports the path.
 */
#include "screens/ShareShot.h"

#include "engine/core/Ref.h"
#include "state/GameManage.h"

namespace screens {

namespace {
// Stands for the owner's wish to hear back; its cleanup (leaving the scene) drops it.
constexpr char kPendingKey[] = "screenshot";
constexpr float kNeverDue = 1.0e9f;
}  // namespace

void saveShareShot(engine::Node& owner, const std::string& name,
                   std::function<void(const std::string& path)> done) {
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // Other endings get no mark, so done is not called for them.
    if (extension == ".png" || extension == ".jpg") {
        owner.schedule([](float) {}, kNeverDue, kPendingKey);
    }
    GameManage::saveScreenshot(name, [keep = engine::RefPtr<engine::Node>(&owner),
                                      done = std::move(done)](const std::string& path) {
        if (!keep->isScheduled(kPendingKey)) {
            return;
        }
        // Cleared before done runs, so that done may request another picture under the same key.
        keep->unschedule(kPendingKey);
        if (done) {
            done(path);
        }
    });
}

}  // namespace screens
