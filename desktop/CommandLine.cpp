/*
 * Turns the program's arguments into one options record or one error message, and holds the help
 * text that describes them. The parser walks the arguments once from left to right, checking each
 * value as it is read. Rules that involve several options wait until the walk is over, so the
 * order of the arguments does not matter to them. The first fault ends the parse, and the
 * half-filled options are dropped with it. Renderer names are spelled in a single function, which
 * the lookup by name searches.
 */
#include "desktop/CommandLine.h"

#include <charconv>
#include <string_view>

#include "engine/draw/Image.h"

namespace desktop {
namespace {

// Succeeds only when the whole text is one decimal number that fits an int: "12a" stops at the a
// and fails, as do an empty text, a leading space and a plus sign. A minus sign is accepted, so
// callers check the range themselves. After a failure value may already be changed, as "12a"
// leaves 12 in it.
bool parseInt(std::string_view text, int& value) {
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// "1080x2340", within the frame limits.
bool parseFrame(std::string_view text, int& width, int& height) {
    // Splits at the first lower-case x. In "1x2x3" the second part is "2x3", which parseInt
    // refuses because it does not end after the 2.
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    // The sides are checked before the area, and widening one factor to long long keeps the
    // product from overflowing int. Width and height may be written even when the result is false.
    return parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
           static_cast<long long>(width) * height <= kMaxFramePixels;
}

}  // namespace

// Compares against nameOf, so the spelling lives in one place and is case-sensitive. A new
// renderer must be added to this list as well as to the switch there, or its name will not be
// recognised.
std::optional<RendererChoice> rendererChoiceNamed(std::string_view name) {
    for (const RendererChoice choice :
         {RendererChoice::Automatic, RendererChoice::Software, RendererChoice::Gpu}) {
        if (name == nameOf(choice)) {
            return choice;
        }
    }
    return std::nullopt;
}

const char* nameOf(RendererChoice choice) {
    switch (choice) {
        case RendererChoice::Automatic:
            return "auto";
        case RendererChoice::Software:
            return "software";
        case RendererChoice::Gpu:
            return "gpu";
    }
    // Reached only by a value that matches no case; the function must still return a string then.
    return "auto";
}

// An option given twice keeps its last value. Help only sets a flag and the walk goes on, so
// "--help --bogus" still ends in an error.
ParseResult parseCommandLine(int argc, const char* const argv[]) {
    Options options;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves the loop's own index on, so the value is not read again as an option. The next
        // argument is taken as it stands, even with leading dashes: "--level -3" gets as far as
        // the range check and fails there.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--adverts") {
            options.adverts = true;
        } else if (arg == "--offscreen") {
            options.offscreen = true;
        } else if (arg == "--fullscreen") {
            options.fullScreen = true;
        } else if (arg == "--screen") {
            auto v = value();
            if (!v || !parseFrame(*v, options.frameWidth, options.frameHeight)) {
                return fail("--screen needs a frame size like 1080x2340, each side at most " +
                            std::to_string(kMaxFrameSide) + " and at most " +
                            std::to_string(kMaxFramePixels) + " pixels in all");
            }
            // Records that a size was asked for, which the replay check below needs to know
            // whatever the numbers are.
            options.frameGiven = true;
        } else if (arg == "--lang") {
            auto v = value();
            if (!v || (*v != "en" && *v != "zh")) {
                return fail("--lang needs en or zh");
            }
            options.language = std::string(*v);
        } else if (arg == "--data-dir") {
            auto v = value();
            // An empty folder is refused here, since the replay check reads an empty dataDir as an
            // option that was not given.
            if (!v || v->empty()) {
                return fail("--data-dir needs a folder");
            }
            options.dataDir = std::string(*v);
        } else if (arg == "--assets") {
            auto v = value();
            if (!v || v->empty()) {
                return fail("--assets needs a folder");
            }
            options.assetDir = std::string(*v);
        } else if (arg == "--frames") {
            auto v = value();
            // Zero is accepted at this point; it is refused after the loop only if a screenshot is
            // wanted too.
            if (!v || !parseInt(*v, options.frames) || options.frames < 0) {
                return fail("--frames needs a number of frames, 0 or more");
            }
        } else if (arg == "--screenshot") {
            auto v = value();
            if (!v || v->empty()) {
                return fail("--screenshot needs a file name ending in .png, .jpg or .jpeg");
            }
            if (!engine::imageFormatForName(*v)) {
                return fail("--screenshot " + std::string(*v) +
                            ": the name must end in .png, .jpg or .jpeg");
            }
            options.screenshot = std::string(*v);
        } else if (arg == "--level") {
            auto v = value();
            // Parsed into a local first, so options.level is set only by a valid number.
            int level = 0;
            if (!v || !parseInt(*v, level) || level < 1) {
                return fail("--level needs a level number, 1 or more");
            }
            options.level = level;
        } else if (arg == "--stage") {
            auto v = value();
            int stage = 0;
            if (!v || !parseInt(*v, stage) || stage < 1) {
                return fail("--stage needs a stage number, 1 or more");
            }
            options.stage = stage;
        } else if (arg == "--seed") {
            auto v = value();
            unsigned seed = 0;
            const auto* end = v ? v->data() + v->size() : nullptr;
            // Without a value this is a zeroed result, which looks like success with a matching
            // end pointer, so the test for a missing value below must stay. Reading into an
            // unsigned refuses a minus sign.
            const auto read = v ? std::from_chars(v->data(), end, seed) : std::from_chars_result{};
            if (!v || v->empty() || read.ec != std::errc() || read.ptr != end) {
                return fail("--seed needs a whole number, 0 or more");
            }
            options.seed = seed;
        } else if (arg == "--record" || arg == "--replay") {
            // Both options need just a file name; arg then picks the field to fill and the name
            // shown in the message.
            auto v = value();
            if (!v || v->empty()) {
                return fail(std::string(arg) + " needs a file");
            }
            (arg == "--record" ? options.record : options.replay) = std::string(*v);
        } else if (arg == "--renderer") {
            auto v = value();
            // A missing value and an unknown name both end as an empty choice, so one test covers
            // them.
            const auto choice = v ? rendererChoiceNamed(*v) : std::nullopt;
            if (!choice) {
                return fail("--renderer needs auto, software or gpu");
            }
            options.renderer = *choice;
            options.rendererGiven = true;
        } else {
            return fail("unknown option " + std::string(arg));
        }
    }
    if (!options.replay.empty()) {
        // The recording says what the run started from; anything else would not replay it.
        if (!options.record.empty()) {
            return fail("--replay and --record cannot be used together");
        }
        // Options that do not change what the recording fixes, such as --frames, --screenshot,
        // --offscreen and --renderer, may still accompany a replay.
        if (options.frameGiven || !options.language.empty() || !options.dataDir.empty() ||
            options.level || options.stage || options.seed || options.adverts) {
            return fail(
                "--replay takes the screen, language, player's data, level, stage, seed and "
                "adverts from the recording: leave out --screen, --lang, --data-dir, --level, "
                "--stage, --seed and --adverts");
        }
    }
    // Checked after the loop, so "--stage 3 --level 2" passes just as "--level 2 --stage 3" does.
    if (options.stage && !options.level && options.replay.empty()) {
        return fail("--stage needs --level: the stage is one of that level's");
    }
    if (options.frames == 0 && !options.screenshot.empty()) {
        // No frame would be drawn, so the file would be a blank picture.
        return fail("--screenshot needs --frames 1 or more");
    }
    return ParseResult{options, {}};
}

std::string usage(const std::string& program) {
    // The two limits come from the constants parseFrame checks, but the 2160x3840 after them is
    // plain text and must be edited by hand if the pixel limit changes.
    return "Usage: " + program +
           " [options]\n"
           "Plays Orchard Tiles in a window.\n\n"
           "  --screen WxH        emulate a phone frame of W x H pixels (e.g. 1080x2340); each\n"
           "                      side at most " +
           std::to_string(kMaxFrameSide) + ", W x H at most " + std::to_string(kMaxFramePixels) +
           " (2160x3840)\n"
           "  --lang en|zh        the host's language (default: from the locale)\n"
           "  --data-dir DIR      where the player's progress is kept, created if missing\n"
           "                      (default: $XDG_DATA_HOME/orchard-tiles)\n"
           "  --assets DIR        the game's content folder (default: the shipped one)\n"
           "  --offscreen         draw without a window (automation); without it a display\n"
           "                      is needed (DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER)\n"
           "  --fullscreen        start full screen (F11 switches; the window's size, place\n"
           "                      and full screen are remembered in the data folder)\n"
           "  --frames N          run N frames, then exit\n"
           "  --screenshot FILE   save the last frame on exit: PNG for .png, JPEG for .jpg or\n"
           "                      .jpeg (needs --frames 1 or more when --frames is given)\n"
           "  --renderer KIND     auto, software or gpu (default: $ORCHARD_RENDERER, else\n"
           "                      auto: the GPU unless OpenGL would be drawn on the CPU)\n"
           "  --level N           play level N at once (level designers, bug reports)\n"
           "  --stage N           with --level: start at its stage N (default 1)\n"
           "  --seed N            deal with seed N, so the same arguments give the same game\n"
           "                      (default: the clock)\n"
           "  --record FILE       write what is played to FILE (the start, every touch and\n"
           "                      key, pass by pass) for a bug report or a test\n"
           "  --replay FILE       play a recording back, with the screen, language, level,\n"
           "                      seed, date and player's data it started from (a copy: the\n"
           "                      player's own data is never touched); exits 3 when the end\n"
           "                      differs from the recorded one\n"
           "  --adverts           show the host's full-screen advert where the game asks\n"
           "                      for one (default: the request is only logged)\n"
           "  --help              show this text\n\n"
           "Relative paths are taken from the folder the game is started in. A folder or\n"
           "file that cannot be used ends the game at once with one line saying why.\n\n"
           "Mouse or touch is the finger; Escape or Backspace is the phone's back key, Return\n"
           "is return. A resized window keeps the frame's shape, with bars beside it.\n\n"
           "Keys: in play, the arrow keys move the ring to the nearest free tile that way,\n"
           "Enter or Space taps it, R refreshes, B drops a bomb, M uses the mirror, and P,\n"
           "Escape or Backspace pause (and continue on the pause panel). On the menus and\n"
           "panels Tab and the arrow keys move between the buttons and Enter presses one.\n"
           "The level chooser pages with the mouse wheel, Page Up and Page Down and the\n"
           "left and right arrow keys. F11 switches full screen.\n\n"
           "SIGTERM or SIGINT saves the player's progress and ends the game; a second one\n"
           "ends it at once.\n";
}

}  // namespace desktop
