#include "screens/ShareShot.h"

#include "engine/core/Log.h"
#include "engine/store/FileLookup.h"

namespace screens {

void saveShareShot(engine::Node& owner, const std::string& name,
                   std::function<void(const std::string& path)> done) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return;
    }
    const std::string extension = name.substr(dot);
    if (extension != ".png" && extension != ".jpg") {
        return;
    }
    const std::string path = engine::files().writableFolder() + name;
    engine::log(engine::LogLevel::Info, "screens", "share picture not drawn yet: " + path);
    owner.scheduleOnce(
        [path, done = std::move(done)](float) {
            if (done) {
                done(path);
            }
        },
        0.0f, "screenshot");
}

}  // namespace screens
