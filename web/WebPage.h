#pragma once

#include <string>

namespace web {

// The page around the game: what it tells the program (the viewport, the browser's
// language) and what the program asks of it (storage, links, the clipboard, the end).
// The page's half is web/page/pre.js.
namespace page {

// The visible viewport in device pixels, portrait as the game wants it.
int viewportPixelWidth();
int viewportPixelHeight();
// "zh" when the browser's language is Chinese, else "en".
std::string language();
// A desktop recording the page was asked to replay, copied into the page's memory; empty
// when none.
std::string replayFile();
// The folder that the page keeps in the browser's storage (IndexedDB).
const char* dataFolder();
// Writes the data folder through to the browser's storage (in one transaction, so the
// gold and the purchases it records arrive together); later calls while one is under way
// are merged into one more.
void persist();
// Whether the browser's storage holds what was last persisted.
bool persisted();
// Opens the address in a new tab.
bool openUrl(const std::string& url);
// Puts the text on the clipboard.
bool copyText(const std::string& text);
// The reward video's overlay: shown, or its countdown moved on, with the whole seconds
// left; taken away with 0. Its close button reaches orchard_web_video_close().
struct VideoWords {
    std::string title;
    std::string prompt;
    std::string close;
};
void showVideo(int secondsLeft, const VideoWords& words);
// The store's confirm form as an overlay; its buttons reach orchard_web_store_answer().
void showConfirm(const std::string& question, const std::string& note, const std::string& confirm,
                 const std::string& decline);
void hideConfirm();
// Shares the text and the picture (a file of the data folder) through the browser's
// share sheet when it takes files; else downloads the picture, copies the text and says
// so in a note.
struct ShareWords {
    std::string downloadedAndCopied;
    std::string downloaded;
    std::string close;
};
void share(const std::string& text, const std::string& picture, const ShareWords& words);
// The game is running: the page listens for hiding, back and the second tab.
void started();
// The game ended with the code (the page says so, and the data is kept).
void ended(int code);

}  // namespace page

// Notices writes to the data folder between passes, so that each reaches the browser's
// storage in the pass it was made in.
class DataWatch {
public:
    // True when the folder's files differ from the last call.
    bool changed();

private:
    std::string signature_;
};

}  // namespace web
