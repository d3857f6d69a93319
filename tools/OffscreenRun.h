#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "engine/draw/Renderer.h"

// What the commands that draw the game offscreen into a picture share: reading their
// command lines, an emulated screen set up as launch sets it, and running frames on a
// manual clock.
namespace offscreen {

// What a command does with its command line first: "--help" alone prints `usage` and ends
// with 0; a line that `parse` refuses (it returns what is wrong) prints that and the usage
// on stderr and ends with 2. Nothing when the command goes on.
std::optional<int> answerCommandLine(const char* tool, const char* usage, int argc, char** argv,
                                     const std::function<std::string()>& parse);

// Walks "--name value" pairs, and the lone `flags` among them (given an empty value), to
// `take`, which returns what is wrong or nothing when it took them. What is wrong first:
// a name without its value, what `take` said, or a `required` name never taken; empty
// when all is well.
std::string walkOptions(
    int argc, char** argv, std::initializer_list<std::string_view> flags,
    std::initializer_list<std::string_view> required,
    const std::function<std::string(std::string_view name, std::string_view value)>& take);

// What `take` says of a pair it does not know or whose value it refuses.
std::string badOption(std::string_view name, std::string_view value);

// A whole decimal number, nothing before or after it.
bool parseInt(std::string_view text, int& value);

// "WxH" with each side from 1 to `maxSide` and W x H at most `maxPixels`.
bool parseSize(std::string_view text, int& width, int& height, int maxSide, long long maxPixels);

// The director on a manual clock, drawing into a `width` x `height` offscreen surface with
// the design resolution launch picks for that screen's shape; content from `assets` with the
// pictures of `languageFolder`; settings in memory only, so the player's stored data is
// neither read nor written. Check ready() before anything else.
class OffscreenRun {
public:
    // `tool` names the command in what it says on failure.
    OffscreenRun(std::string tool, const std::string& assets, const std::string& languageFolder,
                 int width, int height);
    ~OffscreenRun();
    OffscreenRun(const OffscreenRun&) = delete;
    OffscreenRun& operator=(const OffscreenRun&) = delete;

    // False when the offscreen surface could not be made (and said so on stderr).
    bool ready() const { return renderer_ != nullptr; }
    // The screen counts as tall, as the host would say.
    bool tall() const { return tall_; }
    engine::Renderer& renderer() { return *renderer_; }

    // Runs `frames` frames of 1/60 s each of the running scene; before the first of them,
    // the loop's first frame, which only reads the clock.
    void run(int frames);
    // Lets go of the surface and the scenes; also done at the end.
    void finish();

private:
    std::string tool_;
    engine::ManualClock clock_;
    std::unique_ptr<engine::Renderer> renderer_;
    bool tall_ = false;
    bool started_ = false;
};

}  // namespace offscreen
