#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

namespace screens {

// Stands in for the share picture until it is drawn: no file is written yet, the request
// is logged. As the real one will, it accepts only names ending in ".png" or ".jpg" and
// hands `done` the picture's path in the writable folder at the next scheduler update, as a
// task of `owner` (dropped if the owner leaves its scene first).
void saveShareShot(engine::Node& owner, const std::string& name,
                   std::function<void(const std::string& path)> done);

}  // namespace screens
