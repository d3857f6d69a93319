#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

namespace screens {

// The share picture of GameManage::saveScreenshot on behalf of `owner`: `done` gets the
// picture's path in the writable folder once the next frame is drawn, unless the owner
// has left its scene (its cleanup) by then.
void saveShareShot(engine::Node& owner, const std::string& name,
                   std::function<void(const std::string& path)> done);

}  // namespace screens
