#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// The engine's one log. Boundaries (files, settings, host, purchases) report here once,
// saying what was wrong and what happens instead.
void log(LogLevel level, std::string_view tag, std::string_view message);

// Tests capture the log by installing a sink; an empty function restores the default
// sink, which writes to standard error.
using LogSink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;
void setLogSink(LogSink sink);

}  // namespace engine
