// A sink is user code: it may log itself (a file sink reporting its own write failure) or
// swap the sink (a capture that ends itself). Neither may hang or lose a line.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace {

using Lines = std::vector<std::string>;

struct SinkCase {
    const char* label;
    // Done by the first sink from inside its first call; `second` records into its lines.
    std::function<void(const engine::LogSink& second)> fromInside;
    Lines firstSaw;
    Lines secondSaw;
    // Lines that went to standard error instead of a sink.
    Lines onStandardError;
};

void PrintTo(const SinkCase& c, std::ostream* os) {
    *os << c.label;
}

const SinkCase kSinkCases[] = {
    {"sink logs",
     [](const engine::LogSink&) { engine::log(engine::LogLevel::Warning, "sink", "nested"); },
     {"outer", "after"},
     {},
     {"[warning] sink: nested"}},
    {"sink replaces itself",
     [](const engine::LogSink& second) { engine::setLogSink(second); },
     {"outer"},
     {"after"},
     {}},
    {"sink removes itself",
     [](const engine::LogSink&) { engine::setLogSink({}); },
     {"outer"},
     {},
     {"[info] test: after"}},
};

class LogReentryTest : public ::testing::TestWithParam<SinkCase> {
protected:
    void TearDown() override { engine::setLogSink({}); }
};

TEST_P(LogReentryTest, SinkMayUseTheLogFromInside) {
    const SinkCase& param = GetParam();
    // On the heap, so a sink freed while it runs shows under the address sanitizer.
    auto first = std::make_shared<Lines>();
    auto second = std::make_shared<Lines>();
    const engine::LogSink secondSink = [second](engine::LogLevel, std::string_view,
                                                std::string_view text) {
        second->emplace_back(text);
    };
    engine::setLogSink(
        [first, &param, &secondSink](engine::LogLevel, std::string_view, std::string_view text) {
            if (first->empty()) {
                param.fromInside(secondSink);
            }
            first->emplace_back(text);
        });
    testing::internal::CaptureStderr();
    engine::log(engine::LogLevel::Info, "test", "outer");
    engine::log(engine::LogLevel::Info, "test", "after");
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(*first, param.firstSaw);
    EXPECT_EQ(*second, param.secondSaw);
    std::string expected;
    for (const std::string& line : param.onStandardError) {
        expected += line + "\n";
    }
    EXPECT_EQ(standardError, expected);
}

INSTANTIATE_TEST_SUITE_P(Sinks, LogReentryTest, ::testing::ValuesIn(kSinkCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.label)) {
                                 name += c == ' ' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
