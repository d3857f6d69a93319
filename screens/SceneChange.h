#pragma once

#include "engine/core/Scene.h"

namespace screens {

// Replaces the running scene with `next` through the one-second fade through white. The
// opener's scene takes no second tap while it leaves; when there is no next scene the
// opener stays usable and false is returned.
bool replaceSceneFrom(engine::Node* opener, engine::Scene* next);

}  // namespace screens
