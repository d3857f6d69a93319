#pragma once

// Helpers shared by the action sources; not for use outside them.

#include <string_view>

#include "engine/core/Action.h"
#include "engine/core/Ref.h"

namespace engine::actions_detail {

inline constexpr std::string_view kTag = "actions";

void warn(std::string_view action, std::string_view problem);

// A duration that is negative or not a number becomes 0, with a log line.
float checkedDuration(std::string_view action, float duration);

// A private, unstarted copy of an action given to a wrapper or a group, so that the
// caller's object can be reused anywhere else.
template <class T>
RefPtr<T> privateCopy(const T& action) {
    return RefPtr<T>(dynamic_cast<T*>(action.clone()));
}

}  // namespace engine::actions_detail
