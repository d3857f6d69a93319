// record-level: plays one level offscreen, tapping the first removable pair whenever the
// board is live, and writes the run as a desktop recording (what --replay plays back, in
// the desktop command or in the browser build), ending once the level's result shows.
#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/CommandLine.h"
#include "desktop/Recording.h"
#include "desktop/session/GameSession.h"
#include "screens/play/Game.h"

namespace {

constexpr long kTapEvery = 20;      // passes between taps: the pair's flight is over by then
constexpr long kAfterResult = 240;  // passes the result shows before the recording ends
// 18000 passes, the bound that stops a run whose level is never won.
constexpr long kLongestRun = 60 * 60 * 5;

// Plays the level through the session's script hook: eventsAt taps pairs and notes the pass of the
// win, and endsAfter uses that note to decide when the recording stops.
class PairTapper final : public desktop::InputScript {
public:
    void eventsAt(long pass, std::vector<desktop::InputEvent>& out) override {
        using Kind = desktop::InputEvent::Kind;
        Game* game = Game::running();
        if (game == nullptr) {
            return;
        }
        seenGame_ = true;
        // Nothing is tapped while the win is pending or the board is not live. Only the first pass
        // of the win is noted; renewing it on every pass would push the end of the recording ahead
        // forever.
        if (game->isWinPending() || !game->isBoardLive()) {
            if (game->isWinPending() && wonAt_ < 0) {
                wonAt_ = pass;
            }
            return;
        }
        if (pass % kTapEvery != 0) {
            return;
        }
        const GridPoint pair = game->checkLink();
        // A negative x means no pair can be removed now, so the search is repeated at the next
        // multiple of kTapEvery.
        if (pair.x < 0) {
            return;
        }
        // Both tiles are tapped in the same pass, each with a full down and up, so one finger id
        // is enough.
        for (const int index : {pair.x, pair.y}) {
            const engine::Node* tile = game->getChildByTag(index + Game::kTileTagBase);
            if (tile == nullptr) {
                return;
            }
            const engine::Vec2 at = tile->getParent()->convertToWorldSpace(tile->getPosition());
            out.push_back(desktop::InputEvent::touch(Kind::TouchBegan, 1, at));
            out.push_back(desktop::InputEvent::touch(Kind::TouchEnded, 1, at));
        }
    }
    bool endsAfter(long pass) const override {
        // Ends at the time limit, 240 passes after the win (a win at pass 1000 ends at 1240), or
        // when the play scene has come and gone, though not before pass 601.
        return pass >= kLongestRun || (wonAt_ >= 0 && pass >= wonAt_ + kAfterResult) ||
               (seenGame_ && Game::running() == nullptr && pass > 600);
    }
    bool won() const { return wonAt_ >= 0; }

private:
    // Negative until the win, since 0 is a valid pass number.
    long wonAt_ = -1;
    bool seenGame_ = false;
};

// The whole text must be a number: "12x", an empty text, "-1" and a value too large for unsigned
// all fail. Use `value` only when this returns true.
bool parseNumber(std::string_view text, unsigned& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string usage =
        "usage: record-level OUT.rec [--level N] [--seed S] [--screen WxH] [--lang en|zh]\n"
        "Plays level N (default 1) dealt from seed S (default 1) in a fresh data folder and\n"
        "records it to OUT.rec.\n";
    if (argc < 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    desktop::Options options;
    options.offscreen = true;
    options.assetDir = ORCHARD_ASSET_DIR;
    options.record = argv[1];
    options.level = 1;
    options.seed = 1;
    options.language = "en";
    // Options come in pairs after the output name. A lone last name is not read here but caught by
    // the parity check below: three arguments in all leave argv[2] without a value.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string value = argv[i + 1];
        unsigned number = 0;
        if (name == "--level" && parseNumber(value, number) && number > 0) {
            options.level = static_cast<int>(number);
        } else if (name == "--seed" && parseNumber(value, number)) {
            options.seed = number;
        } else if (name == "--lang" && (value == "en" || value == "zh")) {
            options.language = value;
        } else if (name == "--screen" &&
                   std::sscanf(value.c_str(), "%dx%d", &options.frameWidth, &options.frameHeight) ==
                       2 &&
                   options.frameWidth > 0 && options.frameHeight > 0) {
            options.frameGiven = true;
        } else {
            std::fprintf(stderr, "record-level: %s %s is not understood\n%s", argv[i],
                         value.c_str(), usage.c_str());
            return 2;
        }
    }
    if (argc % 2 != 0) {
        std::fprintf(stderr, "record-level: %s needs a value\n%s", argv[argc - 1], usage.c_str());
        return 2;
    }
    // A data folder of its own: the player's files are never touched.
    char folder[] = "/tmp/orchard-record-XXXXXX";
    // mkdtemp writes the final name over the X's, so `folder` has to be a writable array.
    if (::mkdtemp(folder) == nullptr) {
        std::perror("record-level: mkdtemp");
        return 1;
    }
    options.dataDir = folder;
    PairTapper tapper;
    desktop::SessionHooks hooks;
    // The hooks hold only a pointer, so the tapper must live until runGame returns; its result is
    // read after that.
    hooks.script = &tapper;
    const int code = desktop::runGame(options, hooks);
    std::error_code ignored;
    // Removed before the exit code is looked at, so a failed run leaves no folder either. An error
    // in the removal does not change the result.
    std::filesystem::remove_all(folder, ignored);
    if (code != 0) {
        return code;
    }
    // A session can end normally without a win, for example at the time limit; that still fails
    // the command.
    if (!tapper.won()) {
        std::fprintf(stderr, "record-level: the level was not won\n");
        return 1;
    }
    std::printf("record-level: level %d won and recorded in %s\n", *options.level, argv[1]);
    return 0;
}
