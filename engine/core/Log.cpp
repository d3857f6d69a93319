#include "engine/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace engine {
namespace {

struct LogState {
    // The background loader logs too, so the sink is guarded; holding the lock through the
    // call also means a sink that was replaced is no longer running once setLogSink returns.
    std::mutex mutex;
    // Shared, so a sink that replaces itself stays alive until its call returns.
    std::shared_ptr<const LogSink> sink;
};

LogState& state() {
    // Never destroyed: destructors that run at exit may still log.
    static LogState* const logState = new LogState();
    return *logState;
}

// Set while this thread runs the sink, and so holds the lock.
thread_local bool tInSink = false;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void writeToStandardError(LogLevel level, std::string_view tag, std::string_view message) {
    std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(level), static_cast<int>(tag.size()),
                 tag.data(), static_cast<int>(message.size()), message.data());
}

class InSink {
public:
    InSink() { tInSink = true; }
    ~InSink() { tInSink = false; }
    InSink(const InSink&) = delete;
    InSink& operator=(const InSink&) = delete;
};

}  // namespace

void log(LogLevel level, std::string_view tag, std::string_view message) {
    if (tInSink) {
        // The sink itself logs. Its lock is this thread's already, and handing the line to the
        // sink again could recurse without end, so the line goes to standard error.
        writeToStandardError(level, tag, message);
        return;
    }
    // Let go of after the lock: a replaced sink's captures may log as they are destroyed.
    std::shared_ptr<const LogSink> sink;
    std::lock_guard lock(state().mutex);
    sink = state().sink;
    if (!sink) {
        writeToStandardError(level, tag, message);
        return;
    }
    const InSink inSink;
    (*sink)(level, tag, message);
}

void setLogSink(LogSink sink) {
    std::shared_ptr<const LogSink> replacement;
    if (sink) {
        replacement = std::make_shared<const LogSink>(std::move(sink));
    }
    if (tInSink) {
        // Called by the running sink, which holds the lock on this thread.
        state().sink.swap(replacement);
        return;
    }
    std::lock_guard lock(state().mutex);
    state().sink.swap(replacement);
}

}  // namespace engine
