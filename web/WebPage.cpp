/*
 * Carries calls from C++ into the page's JavaScript and notices changed files in the data folder.
 * The functions in page pass numbers and C strings to EM_JS stubs, which call methods on Module;
 * only the data folder and the recording are settled here, without JavaScript. DataWatch keeps a
 * text signature of the folder from one call to the next, and the main loop calls persist() when
 * it differs.
 */
#include "web/WebPage.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace web {
namespace {

// The page's JavaScript lives in pre.js (clang-format would mangle it here).
EM_JS(int, pageViewportWidth, (), { return Module.orchardViewport()[0]; });
EM_JS(int, pageViewportHeight, (), { return Module.orchardViewport()[1]; });
EM_JS(int, pageChinese, (), { return Module.orchardChinese ? 1 : 0; });
EM_JS(void, pagePersist, (), { Module.orchardPersist(); });
EM_JS(int, pagePersisted, (), { return Module.orchardPersisted() ? 1 : 0; });
// UTF8ToString makes a JavaScript string of the bytes, so the C pointer needs to live only for the
// call. The result is converted to an int: true arrives as 1, and a page function that returns
// nothing as 0, which openUrl() reports as false.
EM_JS(int, pageOpenUrl, (const char* url), { return Module.orchardOpen(UTF8ToString(url)); });
EM_JS(int, pageCopyText, (const char* text), { return Module.orchardCopy(UTF8ToString(text)); });
EM_JS(void, pageVideo, (int seconds, const char* title, const char* prompt, const char* close), {
    Module.orchardVideo(seconds, UTF8ToString(title), UTF8ToString(prompt), UTF8ToString(close));
});
EM_JS(void, pageConfirm,
      (const char* question, const char* note, const char* confirm, const char* decline), {
          Module.orchardConfirm(UTF8ToString(question), UTF8ToString(note), UTF8ToString(confirm),
                                UTF8ToString(decline));
      });
// The same page function shows and removes the form; null in place of the question removes it.
EM_JS(void, pageConfirmGone, (), { Module.orchardConfirm(null); });
EM_JS(void, pageShare,
      (const char* text, const char* picture, const char* both, const char* downloaded,
       const char* close),
      {
          Module.orchardShare(UTF8ToString(text), UTF8ToString(picture), UTF8ToString(both),
                              UTF8ToString(downloaded), UTF8ToString(close));
      });
EM_JS(void, pageStarted, (), { Module.orchardStarted(); });
EM_JS(void, pageEnded, (int code), { Module.orchardEnded(code); });

}  // namespace

namespace page {

int viewportPixelWidth() {
    return pageViewportWidth();
}

int viewportPixelHeight() {
    return pageViewportHeight();
}

std::string language() {
    return pageChinese() != 0 ? "zh" : "en";
}

std::string replayFile() {
    // pre.js writes the recording there before the program starts.
    constexpr const char* kReplay = "/replay/level.rec";
    std::error_code error;
    // With the error code a missing file gives false instead of an exception, and the empty string
    // then means no recording.
    return std::filesystem::is_regular_file(kReplay, error) ? kReplay : "";
}

const char* dataFolder() {
    return "/data";
}

void persist() {
    pagePersist();
}

bool persisted() {
    return pagePersisted() != 0;
}

bool openUrl(const std::string& url) {
    return pageOpenUrl(url.c_str()) != 0;
}

bool copyText(const std::string& text) {
    return pageCopyText(text.c_str()) != 0;
}

void showVideo(int secondsLeft, const VideoWords& words) {
    pageVideo(secondsLeft, words.title.c_str(), words.prompt.c_str(), words.close.c_str());
}

void showConfirm(const std::string& question, const std::string& note, const std::string& confirm,
                 const std::string& decline) {
    pageConfirm(question.c_str(), note.c_str(), confirm.c_str(), decline.c_str());
}

void hideConfirm() {
    pageConfirmGone();
}

void share(const std::string& text, const std::string& picture, const ShareWords& words) {
    pageShare(text.c_str(), picture.c_str(), words.downloadedAndCopied.c_str(),
              words.downloaded.c_str(), words.close.c_str());
}

void started() {
    pageStarted();
}

void ended(int code) {
    pageEnded(code);
}

}  // namespace page

// Asking also resets the answer: after true, the next call gives false unless the files changed
// again, so the caller must act on it at once. The first call compares with an empty signature,
// which is why main() makes one before the loop starts.
bool DataWatch::changed() {
    namespace fs = std::filesystem;
    std::string signature;
    std::error_code error;
    // Given the error code, a folder that cannot be opened lists as empty rather than throwing
    // here.
    for (const auto& entry : fs::directory_iterator(page::dataFolder(), error)) {
        // The page's file system tells write times in whole seconds, so a save of the same
        // size within a second of the last looks unchanged by size and time alone. Every
        // save replaces its file by a new one (written aside, renamed over), and the new
        // file has a number of its own.
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) != 0) {
            continue;
        }
        // A file a.dat with number 12, size 40 and time 1000 gives "a.dat:12:40:1000". Replaced
        // within the same second at the same size, it may give "a.dat:13:40:1000", which differs.
        // A deleted file shows too, as its line is gone.
        signature += entry.path().filename().string() + ':' +
                     std::to_string(static_cast<unsigned long long>(status.st_ino)) + ':' +
                     std::to_string(static_cast<long long>(status.st_size)) + ':' +
                     std::to_string(static_cast<long long>(status.st_mtime)) + '\n';
    }
    if (signature == signature_) {
        return false;
    }
    signature_ = std::move(signature);
    return true;
}

}  // namespace web
